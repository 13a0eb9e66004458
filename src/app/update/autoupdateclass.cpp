/*
 * Keeps the record of a pending program update and carries it from download address to install.
 * buildFilePath turns the address into a path inside a private folder, registerDownloadedUpdate
 * stores a path and version in the registry, and createAutoUpdate makes a record that counts as
 * downloaded. checkDownload tests the signature and discards what fails; startUpdateInstaller
 * tests once more and launches through the same descriptor. The registry functions share one
 * registry object, so they have to mind which key is open in it.
 */
#include "app/update/autoupdateclass.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/programfolders.h"
#include "app/settings/settingsregistry.h"
#include "app/update/updatelauncher.h"
#include "app/update/updatesignature.h"
#include "foundation/qvregistryexw.h"
#include "platform/utf.h"

#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace {

// The folder exists, is a real folder of this user and nobody else may enter it.
bool isPrivateFolder(const std::string &path)
{
    // lstat judges a symbolic link as a link, so it fails S_ISDIR even when it points to a good
    // folder. The mask 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and
    // fails.
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

void removeFile(const StrStoreW &path)
{
    if (!path.isEmpty())
        (void)::unlink(utf16ToUtf8(path.view()).c_str());
}

} // namespace

void AutoUpdateClass::setActive(bool on)
{
    if (on)
        flags |= kDownloaded;
    else
        flags &= ~kDownloaded;
}

bool AutoUpdateClass::checkDownload()
{
    if (!(flags & kDownloaded))
        return false;
    if (verifyFileSignature(installerPath))
        return true;
    // Must come before reset, which empties the path used here. Flags 0 makes the call open and
    // close the product key itself.
    deleteDownloadedUpdate(installerPath.getString(), 0);
    reset();
    return false;
}

void AutoUpdateClass::reset()
{
    downloadUrl.setString(u"");
    installerPath.setString(u"");
    description.setString(u"");
    version = 0;
    flags = 0;
}

bool AutoUpdateClass::buildFilePath()
{
    const StrStoreW name = lastUrlSegment(downloadUrl);
    StrStoreW folder;
    // Both tests run before a member is changed, so a failure leaves the record as it was.
    if (!isPlainInstallerName(name.view()) || !updateDownloadFolder(folder))
        return false;
    appendFileName(installerPath, folder, name.getString());
    flags |= kDownloading;
    return true;
}

void createAutoUpdate(const char16_t *file, int32_t version)
{
    if (prg == nullptr)
        return;
    auto update = std::make_unique<AutoUpdateClass>();
    update->installerPath.setString(file ? file : u"");
    update->version = version;
    update->setActive(true);
    prg->pendingUpdate.adopt(update.release());
}

void deleteDownloadedUpdate(const char16_t *file, uint32_t flags)
{
    const StrStoreW path(file ? file : u"");
    removeFile(path);
    // An empty path would turn into the bare name ".sig", a file in the current folder.
    if (!path.isEmpty())
        removeFile(updateSignaturePath(path));
    QvRegistryExW &registry = sharedRegistry();
    // Key paths open relative to an open key: start from the root.
    if (!(flags & 1)) {
        registry.closeKey();
        if (!registry.openKey(interfaceclass::kProductKey, true))
            return;
    }
    (void)registry.deleteValue(kAutoUpdateFilenameValue);
    (void)registry.deleteValue(kAutoUpdateVersionValue);
    // A caller that passed flag 1 opened the key itself and finds it still open afterwards.
    if (!(flags & 1))
        registry.closeKey();
}

bool registerDownloadedUpdate(const StrStoreW &file, int32_t version)
{
    QvRegistryExW &registry = sharedRegistry();
    registry.closeKey();
    if (!registry.openKey(interfaceclass::kProductKey, true))
        return false;
    const bool written = registry.writeStrStore(kAutoUpdateFilenameValue, file) &&
                         registry.writeInt(kAutoUpdateVersionValue, version);
    registry.closeKey();
    return written;
}

bool isPlainInstallerName(std::u16string_view name)
{
    // One or two dots would name the folder itself or its parent, and a leading minus can be taken
    // for an option on a command line.
    if (name.empty() || name == u"." || name == u".." || name.front() == u'-')
        return false;
    for (const char16_t c : name) {
        // Slash, percent, blanks and letters outside ASCII are all refused: "setup-2.run" passes,
        // "setup 2.run" fails at the blank.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'+' ||
                           c == u'-';
        if (!plain)
            return false;
    }
    return true;
}

bool updateDownloadFolder(StrStoreW &folder)
{
    StrStoreW base;
    if (prg != nullptr && prg->globalConfig.perUserFolderOn &&
        !prg->globalConfig.userDataFolder.isEmpty())
        base = prg->globalConfig.userDataFolder;
    else if (!GetTempFolder(base))
        return false;
    appendFileName(folder, base, u"updates");
    const std::string path = utf16ToUtf8(folder.view());
    std::error_code ignored;
    // The error can be ignored: if the base folder is still missing, the mkdir below fails and
    // reports it.
    std::filesystem::create_directories(utf16ToUtf8(base.view()), ignored);
    // The mode applies only to a folder made here. One that already existed may have other rights
    // or another owner, so isPrivateFolder has the last word in both cases.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

StrStoreW lastUrlSegment(const StrStoreW &url)
{
    // A path ending in "/dl/setup-2.run" gives "setup-2.run"; one ending in a slash gives an empty
    // name. An encoded slash stays "%2F" and does not split the segment.
    return toStrStoreW(QUrl(toQString(url), QUrl::StrictMode).fileName(QUrl::FullyEncoded));
}

bool startUpdateInstaller(AutoUpdateClass &update)
{
    const std::string path = utf16ToUtf8(update.installerPath.view());
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Tested and started from the one opened file: a file put in its place after the test
    // is never the one started.
    bool started = false;
    if (verifyUpdateSignature(fd, utf16ToUtf8(updateSignaturePath(update.installerPath).view()),
                              updateSigningKeys()))
        started = updateLauncher().launch(fd, path, kInstallerArguments);
    ::close(fd);
    return started;
}
