#include "platform/fileservices.h"

#include "platform/utf.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::u16string errnoText(int error)
{
    // strerrordesc_np is never translated.
    const char *text = strerrordesc_np(error);
    if (!text)
        return u"error " + utf8ToUtf16(std::to_string(error));
    return utf8ToUtf16(text);
}

bool makeFolders(const std::string &path, std::u16string &error)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) == 0) {
        if (!path.empty() && !S_ISDIR(info.st_mode)) {
            error = u"cannot create folder " + utf8ToUtf16(path) + u": " + errnoText(ENOTDIR);
            return false;
        }
        return true;
    }
    std::string parent = folderOf(path);
    if (parent != path && !makeFolders(parent, error))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = u"cannot create folder " + utf8ToUtf16(path) + u": " + errnoText(errno);
        return false;
    }
    return true;
}
