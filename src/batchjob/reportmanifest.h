#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The comment every report page's head begins with; a file without it is no page of ours.
inline constexpr std::u16string_view kReportPageSignature = u"<!-- Created by Tessaline Professional ";

// The pages a report put in its folder, kept in a small hidden file beside it, so that a later
// run of the same report removes those pages and nothing else: a file is taken for one of them
// only while it is still the very file that was written (same file, size and time).
class ReportManifest
{
public:
    struct Entry
    {
        std::string name; // file name in the report's folder (UTF-8, no '/')
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
    };

    // The manifest of the report whose page file name (without folder) is reportFileName.
    static std::string pathFor(const std::string &folder, const std::string &reportFileName);
    // The manifests of the other reports in folder (every one but ownManifest).
    static std::vector<std::string> othersIn(const std::string &folder,
                                             const std::string &ownManifest);
    // The entries of a manifest; empty when it is missing or not one.
    static std::vector<Entry> read(const std::string &path);
    // Writes the entries whole or not at all; false when it could not be written.
    static bool write(const std::string &path, const std::vector<Entry> &entries);
    // The entry of the regular file name in folder as it is now; false when there is none.
    static bool entryOf(const std::string &folder, std::string_view name, Entry &out);
    // Whether folder/name is still the file the entry describes.
    static bool isUnchanged(const std::string &folder, const Entry &entry);
    // Whether path is a regular file with content that is not a page of a report of this
    // program (any report): such a file is never written over.
    static bool holdsOtherContent(const std::string &path);
};
