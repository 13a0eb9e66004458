#include "app/settings/programfolders.h"

#include "app/qstringadapter.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder this user owns alone: a real folder (no link), owned by us, mode 0700.
bool isPrivateFolder(const std::string &path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

void appendFileName(StrStoreW &path, const StrStoreW &folder, const char16_t *name)
{
    path = folder;
    path.append(u"/");
    path.append(name);
}

void removeTrailingSeparators(StrStoreW &folder)
{
    int n = 0;
    for (uint32_t i = folder.getLength(); i > 1 && folder[i - 1] == u'/'; --i)
        ++n;
    if (n > 0)
        folder.removeLast(n);
}

StrStoreW programFolderFromExecutable()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    StrStoreW folder = toStrStoreW(QFileInfo(executable).absolutePath());
    removeTrailingSeparators(folder);
    return folder;
}

StrStoreW userApplicationDataFolder()
{
    StrStoreW folder =
        toStrStoreW(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    removeTrailingSeparators(folder);
    return folder;
}

bool GetTempFolder(StrStoreW &folder, StrStoreW *folderTried)
{
    folder.setString(u"");
    QString base = QDir::tempPath();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString wanted = base + QStringLiteral("/tessaline-") + QString::number(::geteuid());
    if (folderTried)
        assignQString(*folderTried, wanted);
    const std::string path = wanted.toStdString();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!isPrivateFolder(path)) {
        // Someone else holds the usual name: take a fresh folder of our own.
        std::string pattern = path + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        assignQString(folder, QString::fromStdString(pattern));
        return true;
    }
    assignQString(folder, wanted);
    return true;
}
