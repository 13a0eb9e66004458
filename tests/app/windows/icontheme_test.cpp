#include "app/windows/icontheme.h"

#include "support/tempfolder.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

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
        QIcon::setThemeName(name);
    }
    QStringList paths = QIcon::themeSearchPaths();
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
