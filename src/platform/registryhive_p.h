#pragma once

// Internals shared by the hive and its file format; not for other users.

#include "platform/charclass.h"
#include "platform/registryhive.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace registryfile {

// Case folding with the ASCII letters done here: names are almost always ASCII. This and
// the comparison are inline because every search of a key or value map runs them.
inline char16_t foldedUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return foldCase(c);
}

// <0, 0 or >0 as the names compare case-folded, unit by unit.
inline int compareNames(std::u16string_view a, std::u16string_view b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Names are mostly asked for as they are spelled: fold only where they differ.
        if (a[i] == b[i])
            continue;
        const char16_t foldedA = foldedUnit(a[i]);
        const char16_t foldedB = foldedUnit(b[i]);
        if (foldedA != foldedB)
            return foldedA < foldedB ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Orders names without case; a map keyed by stored spellings is searched with any spelling.
struct NameLess
{
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return compareNames(a, b) < 0;
    }
};

} // namespace registryfile

struct RegistryHive::Node
{
    std::u16string name; // stored spelling
    // By name without case, keyed by the stored spelling: a lookup folds as it compares and
    // builds no key of its own.
    std::map<std::u16string, RegistryValue, registryfile::NameLess> values;
    std::map<std::u16string, std::unique_ptr<Node>, registryfile::NameLess> keys;
};

struct RegistryHive::Change
{
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };

    Kind kind = Kind::CreateKey;
    std::u16string path; // names separated by '\'
    std::u16string name; // value name
    RegistryValue value; // SetValue only
    KeyDeletion deletion = KeyDeletion::Tree;
};

namespace registryfile {

// The path's next name, taken off its front; empty names (stray separators) are skipped, and
// an empty result means the path is used up.
std::u16string_view takePathPart(std::u16string_view &path);
// Appends the path's names to out, each after a backslash unless out is empty: stray and
// doubled separators go.
void appendNormalPath(std::u16string &out, std::u16string_view path);
// Key names cannot hold line breaks or other control characters; the file could not keep them.
bool isStorableKeyName(std::u16string_view name);
// Every name of the path is storable (the empty path is).
bool isStorableKeyPath(std::u16string_view path);

// The node's key of that name, or null.
RegistryHive::Node *findChild(RegistryHive::Node &node, std::u16string_view name);
// The node at path (names separated by backslashes, empty names skipped), or null.
RegistryHive::Node *findNode(RegistryHive::Node &root, std::u16string_view path);
// The node holding the path's last name, which goes to last; null when it is missing or the
// path names nothing (last is empty then).
RegistryHive::Node *parentNode(RegistryHive::Node &root, std::u16string_view path,
                               std::u16string_view &last);
// The node's key of that name, made when missing.
RegistryHive::Node &childNode(RegistryHive::Node &node, std::u16string_view name);
// Creates missing nodes along path and returns the last.
RegistryHive::Node &makeNode(RegistryHive::Node &root, std::u16string_view path);
// Sets the named value, spelled as given; true when that changed the value or the spelling
// of its name.
bool storeValue(RegistryHive::Node &node, std::u16string_view name, const RegistryValue &value);
// Removes the key of that name below parent; false when there is none.
bool eraseChild(RegistryHive::Node &parent, std::u16string_view name);

// Reads the file's bytes into root (which starts empty); returns one line per
// problem found, reading on after each.
std::vector<std::u16string> parse(std::string_view bytes, std::u16string_view rootName,
                                  RegistryHive::Node &root);
std::string serialize(const RegistryHive::Node &root, std::u16string_view rootName);

} // namespace registryfile
