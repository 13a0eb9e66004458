#pragma once

#include "foundation/filestorew.h"
#include "foundation/strstorew.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AtomicFile;

// Report page indices: -1 the single page, 0 the summary page of a page set, n >= 1 detail
// page n, and the four extra reports of a page set.
constexpr int32_t kReportSinglePage = -1;
constexpr int32_t kReportSummaryPage = 0;
constexpr int32_t kReportMasterLinks = -2;
constexpr int32_t kReportImportantMessages = -3;
constexpr int32_t kReportDuplicateTitles = -4;
constexpr int32_t kReportDuplicateDescriptions = -5;

// The file name parts of the extra reports after the base name.
inline constexpr std::u16string_view kReportSuffixMasterLinks = u"_MLR";
inline constexpr std::u16string_view kReportSuffixImportantMessages = u"_imsgs";
inline constexpr std::u16string_view kReportSuffixDuplicateTitles = u"_DPT";
inline constexpr std::u16string_view kReportSuffixDuplicateDescriptions = u"_DMD";

// The state of the report page being written.
class ReportPageClass
{
public:
    ReportPageClass();
    ~ReportPageClass();

    FileStoreW footerLines;       // the closing part while it is built
    FileStoreW *buffer = nullptr; // the report buffer (the wizard options own it)
    StrStoreW pagePrefix;
    StrStoreW navBar;
    StrStoreW footerNavBar;
    StrStoreW title; // escaped
    StrStoreW fileName;
    bool externalCss = false;
    bool begun = false;
    int32_t reportedTargets = 0;
    std::chrono::steady_clock::time_point reportStartTick;
    // The page file while it is written: a temporary file beside it, renamed into place when
    // the page is complete; null before the head or after a failed create.
    std::unique_ptr<AtomicFile> file;
    bool writeFailed = false; // a write of this page failed: it is not put in place
};

// The built-in stylesheet of the report pages, with its style element.
const std::u16string &defaultReportStyleSheet();

// A file name as it goes into an href: percent-encoded where a relative address would read
// it otherwise (a ':' as a scheme, '#' and '?', '%', blanks, non-ASCII), then HTML-escaped.
std::u16string reportHref(std::u16string_view fileName);

// The navigation bar of page `page` in a page set of pageCount pages (the summary page
// included), with `spread` pages on either side of the current one; linkOf gives the href of
// a page (empty: no such page).
std::u16string buildReportNavBar(int32_t page, int32_t pageCount, int32_t spread,
                                 const std::function<std::u16string(int32_t)> &linkOf);
