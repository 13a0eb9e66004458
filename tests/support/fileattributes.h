#pragma once

#include <sys/types.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <string>

// A file's extended attributes, its ACL among them, as the tests set and compare them.

// The bytes of the extended attribute name of path (not followed); empty when it has none.
inline std::string attributeOf(const std::string &path, const char *name)
{
    std::string value(65536, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return value;
}

// Runs setfacl with arguments on path; false where it cannot (no setfacl, or a file system
// without ACLs).
inline bool setAcl(const std::string &arguments, const std::string &path)
{
    return std::system(("setfacl " + arguments + " '" + path + "' 2>/dev/null").c_str()) == 0;
}
