/*
 * Tells a freedesktop desktop which files the program can open, by generating a desktop entry and
 * a shared-mime-info package from one table of types and placing them under the user's data
 * folder. Installing refuses an unusable program path before it touches the disk, then writes the
 * package and after it the entry that refers to its types. Removing deletes the same two paths.
 * Both may then start the desktop's own cache tools, without waiting for them.
 */
#include "app/desktop/desktopintegration.h"

#include "app/services/desktoplauncher.h"
#include "app/settings/programfolders.h"
#include "app/qstringadapter.h"
#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Both files are found again by this name, so changing it would leave files installed earlier
// where removal no longer looks.
constexpr const char *kFileBaseName = "brindlecote-tessaline";

struct MimeType
{
    const char *name;
    const char *globs;   // ';'-separated
    const char *comment; // for the types this package defines; null for known ones
    const char *parent;  // sub-class of, for the types this package defines
};

// Every associated extension with its type; the last three types are not known to
// shared-mime-info and are defined here.
constexpr MimeType kMimeTypes[] = {
    {"text/html", "*.htm;*.html", nullptr, nullptr},
    {"application/xhtml+xml", "*.xht;*.xhtml", nullptr, nullptr},
    {"text/css", "*.css", nullptr, nullptr},
    {"application/smil+xml", "*.smi;*.smil", nullptr, nullptr},
    {"text/vnd.wap.wml", "*.wml", nullptr, nullptr},
    {"text/vnd.rn-realtext", "*.rt", nullptr, nullptr},
    {"text/plain", "*.txt", nullptr, nullptr},
    {"application/x-asp", "*.asp", nullptr, nullptr},
    {"application/x-php", "*.php4;*.php3;*.php", nullptr, nullptr},
    {"text/x-apache-htaccess", ".htaccess", "Web Server Config File", "text/plain"},
    {"text/x-coldfusion", "*.cfm;*.cfml", "Cold Fusion Document", "text/plain"},
    {"text/x-server-parsed-html", "*.shtml;*.shtm", "Server Parsed Hypertext Document",
     "text/html"},
};

QString dataFolder()
{
    return toQString(userApplicationDataFolder());
}

// One argument of an Exec key: quoted when it holds a reserved character, '%' doubled.
QString execArgument(const QString &argument)
{
    // '%' is not in this set, as doubling is what protects it: /opt/50% comes out unquoted as
    // /opt/50%%.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : argument)
        quote = quote || kReserved.contains(c);
    QString out;
    if (quote) {
        out += u'"';
        for (const QChar c : argument) {
            // Inside the quotes these four still have a meaning of their own and need a backslash.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    } else {
        out = argument;
    }
    out.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return out;
}

// A string value of a desktop entry escapes its backslashes once more.
QString entryValue(const QString &text)
{
    QString out = text;
    // Applied after execArgument, this doubles the backslashes put in there: /opt/a$b becomes
    // "/opt/a\$b" first and "/opt/a\\$b" here.
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return out;
}

QString xmlEscaped(const char *text)
{
    // Covers the double quote as well as the angle brackets and '&', so the result fits both
    // element text and the quoted attributes below.
    return QString::fromUtf8(text).toHtmlEscaped();
}

bool writeAtomically(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    AtomicFile file;
    if (!file.open(QFile::encodeName(path).toStdString(), AtomicFile::Mode::Replace))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write, as on a full disk, drops the new file, so the target keeps its old contents.
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file.stream()) !=
        static_cast<size_t>(bytes.size())) {
        file.discard();
        return false;
    }
    return file.commit();
}

bool removeFile(const QString &path)
{
    QFile file(path);
    // A file that is already gone counts as removed.
    return !file.exists() || file.remove();
}

// The desktop's caches follow the files when their tools are installed.
void updateDesktopCaches()
{
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mimeTool.isEmpty())
        (void)desktopLauncher().startDetached(mimeTool, {dataFolder() + QStringLiteral("/mime")});
    const QString desktopTool =
        QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktopTool.isEmpty())
        (void)desktopLauncher().startDetached(desktopTool,
                                              {dataFolder() + QStringLiteral("/applications")});
}

} // namespace

QString desktopEntryPath()
{
    return dataFolder() + QStringLiteral("/applications/") + QLatin1String(kFileBaseName) +
           QStringLiteral(".desktop");
}

QString mimePackagePath()
{
    return dataFolder() + QStringLiteral("/mime/packages/") + QLatin1String(kFileBaseName) +
           QStringLiteral(".xml");
}

QString desktopEntryText(const QString &program)
{
    if (!program.startsWith(u'/'))
        return {};
    for (const QChar c : program) {
        // A line break in the path would end the Exec line and let the rest be read as further
        // keys.
        if (c.category() == QChar::Other_Control)
            return {};
    }
    // The %f field codes are joined on afterwards, since execArgument would double their '%' and
    // turn them into plain text.
    const QString exec = entryValue(execArgument(program));
    QString mimeTypes;
    for (const MimeType &type : kMimeTypes)
        mimeTypes += QLatin1String(type.name) + u';';
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.5\n"
                          "Name=Tessaline Professional\n"
                          "GenericName=HTML Editor and Validator\n"
                          "Comment=Edit and validate HTML, XHTML and CSS documents\n") +
           QStringLiteral("Exec=") + exec + QStringLiteral(" %f\n") +
           QStringLiteral("Terminal=false\n"
                          "Categories=Development;WebDevelopment;TextEditor;\n") +
           QStringLiteral("MimeType=") + mimeTypes + u'\n' +
           QStringLiteral("Actions=Edit;Validate;\n"
                          "\n"
                          "[Desktop Action Edit]\n"
                          "Name=Edit with Tessaline Pro\n") +
           QStringLiteral("Exec=") + exec + QStringLiteral(" -o %f\n") +
           QStringLiteral("\n"
                          "[Desktop Action Validate]\n"
                          "Name=Validate with Tessaline Pro\n") +
           QStringLiteral("Exec=") + exec + QStringLiteral(" -v %f\n");
}

QString mimePackageText()
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    // Types already known get only their glob patterns here; the ones defined by this package also
    // get a comment and a parent.
    for (const MimeType &type : kMimeTypes) {
        text += QStringLiteral("  <mime-type type=\"") + xmlEscaped(type.name) +
                QStringLiteral("\">\n");
        if (type.comment)
            text += QStringLiteral("    <comment>") + xmlEscaped(type.comment) +
                    QStringLiteral("</comment>\n");
        if (type.parent)
            text += QStringLiteral("    <sub-class-of type=\"") + xmlEscaped(type.parent) +
                    QStringLiteral("\"/>\n");
        for (const QString &glob : QString::fromLatin1(type.globs).split(u';'))
            text += QStringLiteral("    <glob pattern=\"") + glob.toHtmlEscaped() +
                    QStringLiteral("\"/>\n");
        text += QStringLiteral("  </mime-type>\n");
    }
    text += QStringLiteral("</mime-info>\n");
    return text;
}

bool installDesktopIntegration(const QString &program)
{
    const QString entry = desktopEntryText(program);
    // With an empty data folder the paths would begin at the root, as in /applications/.
    if (entry.isEmpty() || dataFolder().isEmpty())
        return false;
    // The entry is written only after the package, and not at all if the package fails. If the
    // entry fails the new package stays, so the caches are updated in either case.
    const bool written = writeAtomically(mimePackagePath(), mimePackageText()) &&
                         writeAtomically(desktopEntryPath(), entry);
    updateDesktopCaches();
    return written;
}

bool removeDesktopIntegration()
{
    if (dataFolder().isEmpty())
        return false;
    // Looked up before the deletions, as afterwards nothing would show whether the caches need an
    // update.
    const bool existed = QFile::exists(desktopEntryPath()) || QFile::exists(mimePackagePath());
    // Both deletions run before the results are joined, so a failure of the first doesn't spare
    // the second file.
    const bool entryRemoved = removeFile(desktopEntryPath());
    const bool packageRemoved = removeFile(mimePackagePath());
    if (existed)
        updateDesktopCaches();
    return entryRemoved && packageRemoved;
}
