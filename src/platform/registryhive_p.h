#pragma once

// Internals shared by the hive and its file format; not for other users.

#include "platform/registryhive.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RegistryHive::Node
{
    struct NamedValue
    {
        std::u16string name; // stored spelling
        RegistryValue value;
    };

    std::u16string name;                                  // stored spelling
    // By case-folded name; found by a view too, so a lookup builds no key of its own.
    std::map<std::u16string, NamedValue, std::less<>> values;
    std::map<std::u16string, std::unique_ptr<Node>, std::less<>> keys;
};

struct RegistryHive::Change
{
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };

    Kind kind = Kind::CreateKey;
    std::vector<std::u16string> path;
    std::u16string name; // value name
    RegistryValue value; // SetValue only
    KeyDeletion deletion = KeyDeletion::Tree;
};

namespace registryfile {

std::u16string foldName(std::u16string_view name);
// The name case-folded into buffer (whose storage is reused from call to call).
std::u16string_view foldNameInto(std::u16string &buffer, std::u16string_view name);
std::vector<std::u16string> splitPath(std::u16string_view path);
// Key names cannot hold line breaks or other control characters; the file could not keep them.
bool isStorableKeyName(std::u16string_view name);

// The node at path, or null.
RegistryHive::Node *findNode(RegistryHive::Node &root, const std::vector<std::u16string> &path);
// The same for a path of names separated by backslashes (empty names skipped, as splitPath
// does), without splitting it into strings: settings are read a value at a time.
RegistryHive::Node *findNode(RegistryHive::Node &root, std::u16string_view path);
// Creates missing nodes along path and returns the last.
RegistryHive::Node &makeNode(RegistryHive::Node &root, const std::vector<std::u16string> &path);

// Reads the file's bytes into root (which starts empty); returns one line per
// problem found, reading on after each.
std::vector<std::u16string> parse(std::string_view bytes, std::u16string_view rootName,
                                  RegistryHive::Node &root);
std::string serialize(const RegistryHive::Node &root, std::u16string_view rootName);

} // namespace registryfile
