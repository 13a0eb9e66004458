#include "app/windows/icontheme.h"

#include "support/tempfolder.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// A theme folder with an index and the given icons, 16 pixels, under root.
void makeTheme(const TempFolder &root, const std::string &name, const QStringList &icons)
{
    const std::string folder = root.file(name);
    std::filesystem::create_directories(folder + "/16x16/actions");
    root.write(name + "/index.theme", "[Icon Theme]\nName=" + name +
                                          "\nDirectories=16x16/actions\n\n[16x16/actions]\n"
                                          "Size=16\nType=Fixed\n");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (const QString &icon : icons)
        image.save(QString::fromStdString(folder + "/16x16/actions/") + icon + ".png");
}

// Restores the process's icon theme and search path at scope end.
struct ThemeScope
{
    ~ThemeScope()
    {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackSearchPaths(fallbackPaths);
        QIcon::setThemeName(name);
    }
    QStringList paths = QIcon::themeSearchPaths();
    QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QString name = QIcon::themeName();
};

} // namespace

// Regression: on a machine without a desktop Qt's theme was "hicolor", and the toolbars showed
// text only.
TEST(IconTheme, AThemeWithoutCommandIconsGivesWayToAnInstalledOne)
{
    ThemeScope restore;
    TempFolder root;
    makeTheme(root, "hicolor", {});
    makeTheme(root, "Bare", {QStringLiteral("edit-copy")});
    makeTheme(root, "Full", {QStringLiteral("document-open")});
    QIcon::setThemeSearchPaths({QString::fromStdString(root.path())});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    EXPECT_TRUE(chooseIconTheme({QStringLiteral("Missing"), QStringLiteral("Bare"),
                                 QStringLiteral("Full")}));
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("Full"));

    // A theme that has them stays, whatever the candidates.
    EXPECT_TRUE(chooseIconTheme({QStringLiteral("Bare")}));
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("Full"));

    // Without any, the old one stays.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    EXPECT_FALSE(chooseIconTheme({QStringLiteral("Bare")}));
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("hicolor"));
}

// A command's icon is looked up when first drawn; it must then answer as the theme's own icon
// does, and a name the theme lacks must read as null (a tool button then shows its text).
TEST(IconTheme, ALazyIconAnswersAsTheThemeIcon)
{
    ThemeScope restore;
    TempFolder root;
    makeTheme(root, "Full", {QStringLiteral("document-open")});
    QIcon::setThemeSearchPaths({QString::fromStdString(root.path())});
    QIcon::setThemeName(QStringLiteral("Full"));

    const QIcon lazy = lazyThemeIcon(QStringLiteral("document-open"));
    const QIcon theme = QIcon::fromTheme(QStringLiteral("document-open"));
    EXPECT_EQ(lazy.name(), QStringLiteral("document-open"));
    EXPECT_FALSE(lazy.isNull());
    EXPECT_EQ(lazy.availableSizes(), theme.availableSizes());
    EXPECT_EQ(lazy.actualSize(QSize(32, 32)), QSize(16, 16));
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        const QImage lazyImage = lazy.pixmap(QSize(16, 16), mode).toImage();
        EXPECT_EQ(lazyImage, theme.pixmap(QSize(16, 16), mode).toImage()) << mode;
        EXPECT_EQ(lazyImage.size(), QSize(16, 16));
    }
    const QIcon copy = lazy; // a copy shares the looked-up icon
    EXPECT_EQ(copy.pixmap(QSize(16, 16)).toImage(), theme.pixmap(QSize(16, 16)).toImage());

    const QIcon missing = lazyThemeIcon(QStringLiteral("no-such-icon"));
    EXPECT_TRUE(missing.isNull());
    EXPECT_TRUE(missing.pixmap(QSize(16, 16)).isNull());
}

namespace {

// Writes the theme folder's icon cache as the desktop's tool does.
bool writeIconCache(const std::string &folder)
{
    const std::string command =
        "gtk-update-icon-cache --force --quiet '" + folder + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

// A name the chosen theme lacks is answered from the themes' icon caches (Qt would read every
// theme's index down to "hicolor"); it must never hide an icon Qt would find.
TEST(IconTheme, AMissingIconIsToldFromTheCachesOnlyWhenNoThemeCanHaveIt)
{
    ThemeScope restore;
    TempFolder root;
    TempFolder unthemed;
    makeTheme(root, "hicolor", {QStringLiteral("in-hicolor")});
    makeTheme(root, "Parent", {QStringLiteral("in-parent")});
    makeTheme(root, "Full", {QStringLiteral("document-open"), QStringLiteral("edit-copy")});
    makeTheme(root, "Bare", {});
    root.write("Full/index.theme", "[Icon Theme]\nName=Full\nInherits=Parent\n"
                                   "Directories=16x16/actions\n\n[16x16/actions]\nSize=16\n"
                                   "Type=Fixed\nInherits=NotAGroupKey\n");
    for (const char *theme : {"hicolor", "Parent", "Full"})
        ASSERT_TRUE(writeIconCache(root.file(theme))) << "gtk-update-icon-cache";
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.save(QString::fromStdString(unthemed.file("unthemed-icon.png")));
    QIcon::setThemeSearchPaths({QString::fromStdString(root.path())});
    QIcon::setFallbackSearchPaths({QString::fromStdString(unthemed.path())});
    QIcon::setThemeName(QStringLiteral("Bare"));
    ASSERT_TRUE(chooseIconTheme({QStringLiteral("Full")}));
    // Read on another thread, as a start does.
    prepareThemeIconCaches();

    struct Case
    {
        const char *name;
        bool lacking;
    };
    // "edit-copy-special": Qt falls back to "edit-copy". "NotAGroupKey": an inherited theme
    // is named in the index's first group only.
    const Case cases[] = {
        {"document-open", false}, {"edit-copy-special", false}, {"in-parent", false},
        {"in-hicolor", false},    {"unthemed-icon", false},     {"no-such-icon", true},
        {"document-close", true}, {"NotAGroupKey", true},
    };
    for (const Case &entry : cases) {
        const QString name = QString::fromLatin1(entry.name);
        EXPECT_EQ(themeLacksIcon(name), entry.lacking) << entry.name;
        // Whatever the caches say, the icon answers as the theme's own.
        EXPECT_EQ(lazyThemeIcon(name).isNull(), QIcon::fromTheme(name).isNull()) << entry.name;
        EXPECT_EQ(lazyThemeIcon(name).isNull(), entry.lacking) << entry.name;
    }

    // A picture added after the cache was written: the cache is out of date, so the caches
    // tell nothing and Qt looks in the folders.
    makeTheme(root, "Parent", {QStringLiteral("in-parent"), QStringLiteral("added-later")});
    const std::string cache = root.file("Parent/icon-theme.cache");
    std::filesystem::last_write_time(
        cache, std::filesystem::last_write_time(root.file("Parent/16x16/actions")) -
                   std::chrono::seconds(5));
    // Another search path: Qt reads the themes again, and the caches are looked at again (also
    // those read on another thread for the path before).
    TempFolder elsewhere;
    prepareThemeIconCaches();
    QIcon::setThemeSearchPaths(
        {QString::fromStdString(root.path()), QString::fromStdString(elsewhere.path())});
    EXPECT_FALSE(themeLacksIcon(QStringLiteral("added-later")));
    EXPECT_FALSE(themeLacksIcon(QStringLiteral("no-such-icon")));
    EXPECT_FALSE(lazyThemeIcon(QStringLiteral("added-later")).isNull());

    // A theme folder without a cache tells nothing either.
    ASSERT_TRUE(writeIconCache(root.file("Parent")));
    QIcon::setThemeSearchPaths({QString::fromStdString(root.path())});
    EXPECT_TRUE(themeLacksIcon(QStringLiteral("no-such-icon")));
    std::filesystem::remove(root.file("hicolor/icon-theme.cache"));
    QIcon::setThemeSearchPaths(
        {QString::fromStdString(root.path()), QString::fromStdString(elsewhere.path())});
    EXPECT_FALSE(themeLacksIcon(QStringLiteral("no-such-icon")));

    // Nor does a damaged one (of another format, offsets past its end), and it breaks nothing.
    for (const std::string &damaged :
         {std::string("not a cache at all"), std::string("\x00\x01\x00\x00\xff\xff\xff\xf0"
                                                         "\x7f\xff\xff\xf0\x00\x00",
                                                         14)}) {
        root.write("hicolor/icon-theme.cache", damaged);
        QIcon::setThemeSearchPaths({QString::fromStdString(root.path())});
        EXPECT_FALSE(themeLacksIcon(QStringLiteral("no-such-icon")));
        EXPECT_TRUE(lazyThemeIcon(QStringLiteral("no-such-icon")).isNull());
        QIcon::setThemeSearchPaths(
            {QString::fromStdString(root.path()), QString::fromStdString(elsewhere.path())});
    }
}
