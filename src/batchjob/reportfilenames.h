#pragma once

#include <string>
#include <string_view>

// The names of the files a report writes in its folder, from the report's own file name
// ("site.html"): its pages (the summary or single page under its own name, numbered pages
// "site3.html", the extra reports "site_MLR.html"...) and its stylesheet copy "site.css".
struct ReportFileNames
{
    std::u16string baseFileName; // the file name without the extension and its dot
    std::u16string extension;    // without the dot; empty when the name has none

    // The parts of a report file name (no folder).
    static ReportFileNames of(std::u16string_view reportFileName);

    // Whether the file name found is one of the report's pages; the base name is matched
    // literally, the extra reports' parts without case.
    bool isPage(std::u16string_view found) const;
    // The same, or the stylesheet copy: every file the report may write.
    bool isOwnFile(std::u16string_view found) const;
    // What the file name found is to the report, for messages ("page 3", "the Master Link
    // Report page", "the stylesheet copy"; "the main page" for its own name, the summary or single
    // page); empty
    // when it is none of its files.
    std::u16string roleOf(std::u16string_view found) const;
};
