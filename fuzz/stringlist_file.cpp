// The registry file a string list is kept in, read as the list reads it: the
// file parsed into keys, then every "String<n>" value taken as a stored entry.
#include "foundation/stringarraystorew.h"
#include "platform/charclass.h"
#include "platform/registryhive_p.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void readLists(const RegistryHive::Node &node)
{
    for (const auto &[name, value] : node.values) {
        if (!startsWithNoCase(name, u"String"))
            continue;
        StringArrayStoreObject entry;
        (void)entry.setFromRegistryText(value.text().c_str());
        StrStoreW stored;
        entry.getRegistryText(stored);
    }
    for (const auto &[name, child] : node.keys)
        readLists(*child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RegistryHive::Node root;
    (void)registryfile::parse(std::string_view(reinterpret_cast<const char *>(data), size),
                              u"HKEY_CURRENT_USER", root);
    readLists(root);
    (void)registryfile::serialize(root, u"HKEY_CURRENT_USER");
    return 0;
}
