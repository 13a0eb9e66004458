#pragma once

#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

class FileStoreW;

// The wizard-wide Batch Wizard options. Its first member is the current tool number;
// the settings records add the rest. The batch core adds the selector forms that take the
// open list's options into account (batchjob/wizardoptions.h).
class batchwizclass
{
public:
    // getString bits.
    static constexpr uint32_t kGetHtmlReportFile = 0x1;
    static constexpr uint32_t kGetReportStyleSheet = 0x8;
    static constexpr uint32_t kGetReportFooter = 0x40;
    static constexpr uint32_t kGetLastReportFile = 0x80;
    static constexpr uint32_t kGetDefaultTargetStrings = 0x100;
    // setString bits (they differ from the getter's).
    static constexpr uint32_t kSetHtmlReportFile = 0x1;
    static constexpr uint32_t kSetReportStyleSheet = 0x4;
    static constexpr uint32_t kSetReportFooter = 0x40;
    static constexpr uint32_t kSetLastReportFile = 0x80;
    static constexpr uint32_t kSetDefaultTargetStrings = 0x200;

    // The report and stylesheet the settings name when they name none, in the per-user data
    // folder; neither need exist (a missing default stylesheet means the built-in one).
    static constexpr const char16_t *kDefaultReportFileName = u"batchreport.html";
    static constexpr const char16_t *kDefaultStyleSheetName = u"batchreporttemplate.css";

    // The report style sheet (getString 0x4000, setString 0x4000).
    static constexpr uint32_t kReportStyleSheetPath = 0x4000;

    batchwizclass();
    batchwizclass(const batchwizclass &) = delete;
    batchwizclass &operator=(const batchwizclass &) = delete;
    ~batchwizclass();

    // Copies every option except the report buffer, the recent lists, the last report
    // file, the report style sheet and the user functions files.
    void assign(const batchwizclass &from);
    // The tool's name: "Validate", "Uppercase" ... "HTML Tidy", "Error" for an unknown tool.
    void getToolDescription(StrStoreW &out) const;

    // The text selected by the bit; null for an unknown bit.
    const StrStoreW *getString(uint32_t bit) const;
    // Stores the text selected by the bit; false for an unknown bit. The last report
    // file also updates lastReportExists.
    bool setString(const char16_t *text, uint32_t bit);

    int32_t tool = 1;              // value "Tool": current tool (job code)
    uint32_t Flags40 = 0x2fff801f; // option word 1
    uint32_t Flags2 = 0xfffe;      // option word 2
    StrStoreW JobSubtype{u"Errors and warnings only"};
    StrStoreW LastOpenListFile;
    StrStoreW LastOpenDirectory;
    StrStoreW WorkingDirectory; // the temp folder when none is set
    StrStoreW LastAddFilesDirectory;
    StrStoreW LastAddDirectory;
    StrStoreW FollowLinksDefaultExt2{
        u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,css,js,jsp,php,php3,php4,wml"};
    StrStoreW FollowLinksDefaultNoFollowExt{
        u"au,avi,bmp,exe,gif,jpeg,jpg,mid,mp3,pdf,png,scr,ttf,txt,wav,zip"};
    // Comma-separated media types followed by default.
    StrStoreW FollowLinksDefaultMIMETypes{
        u"text/html,text/css,text/javascript,application/javascript,application/x-javascript,"
        u"application/xhtml+xml,text/cache-manifest,application/json,text/json"};
    int32_t ReportsPerPage = 10; // raised to 1 when read smaller
    uint32_t TargetListLimit = 1000;
    uint32_t TargetListLimitMaximum = 9999; // read only, never saved
    int32_t URLDownloadTimeout = 60;        // seconds
    int32_t MaxConcurrentHTTPRequests = 10; // raised to 1 when read smaller
    int32_t PreRequestWait_ms = 0;
    int32_t ReportNavSpread = 3;
    int32_t ReportSourceSpread = 150;
    StrStoreW htmlReportFile;
    StrStoreW reportStyleSheet;
    StrStoreW reportFooter;
    StrStoreW lastReportFile;
    StrStoreW defaultTargetStrings;
    bool lastReportExists = false;
    // The report page the last run of this session put in place (UTF-8 path) and the file it
    // is: Reopen Last Report shows that file, never another put at its name since. Not saved.
    std::string writtenReportPath;
    dev_t writtenReportDevice = 0;
    ino_t writtenReportInode = 0;

    int32_t sortState = 33;                // list view sort column and direction; not saved
    StrStoreW currentListFile;             // the open target list; empty: none
    FileStoreW *reportBuffer = nullptr;    // owned; lines of the report being compiled
    StringArrayStoreW recentLists;         // at most 20; kept under the subkey "Reopen"
    int32_t subtypeIndex = -1;             // of JobSubtype in the library's list; -1: none
    StrStoreW reportStyleSheetPath;        // no control sets it; not saved
    StrStoreW userFunctionsFiles;          // used while no list options exist; not saved
};
