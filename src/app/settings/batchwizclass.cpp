/*
 * Copies the Batch Wizard options between objects, names the current tool, and reads or stores
 * selected texts by bit. The getter and the setter switch on separate sets of bits, so one's bit
 * must not be handed to the other: 0x8 reads the report style sheet, 0x4 stores it. Both match the
 * whole value, so combined bits such as 0x41 count as unknown.
 */
#include "app/settings/batchwizclass.h"

#include "app/qstringadapter.h"
#include "foundation/filestorew.h"

#include <QFileInfo>

batchwizclass::batchwizclass()
{
    // assign leaves this list out, so each object needs its own limit.
    recentLists.setMaximumCount(20);
}

batchwizclass::~batchwizclass()
{
    // assign never copies this pointer, so two objects do not come to delete the same buffer; null
    // is fine here.
    delete reportBuffer;
}

// Works field by field because the copy operations are deleted. A new option must be added here
// too, or the target keeps its old value.
void batchwizclass::assign(const batchwizclass &from)
{
    if (this == &from)
        return;
    tool = from.tool;
    Flags40 = from.Flags40;
    Flags2 = from.Flags2;
    JobSubtype = from.JobSubtype;
    LastOpenListFile = from.LastOpenListFile;
    LastOpenDirectory = from.LastOpenDirectory;
    WorkingDirectory = from.WorkingDirectory;
    LastAddFilesDirectory = from.LastAddFilesDirectory;
    LastAddDirectory = from.LastAddDirectory;
    FollowLinksDefaultExt2 = from.FollowLinksDefaultExt2;
    FollowLinksDefaultNoFollowExt = from.FollowLinksDefaultNoFollowExt;
    FollowLinksDefaultMIMETypes = from.FollowLinksDefaultMIMETypes;
    ReportsPerPage = from.ReportsPerPage;
    TargetListLimit = from.TargetListLimit;
    TargetListLimitMaximum = from.TargetListLimitMaximum;
    URLDownloadTimeout = from.URLDownloadTimeout;
    MaxConcurrentHTTPRequests = from.MaxConcurrentHTTPRequests;
    PreRequestWait_ms = from.PreRequestWait_ms;
    ReportNavSpread = from.ReportNavSpread;
    ReportSourceSpread = from.ReportSourceSpread;
    htmlReportFile = from.htmlReportFile;
    reportStyleSheet = from.reportStyleSheet;
    reportFooter = from.reportFooter;
    defaultTargetStrings = from.defaultTargetStrings;
    lastReportExists = from.lastReportExists;
    // Path, device and inode together identify one file, so they are copied as a set.
    writtenReportPath = from.writtenReportPath;
    writtenReportDevice = from.writtenReportDevice;
    writtenReportInode = from.writtenReportInode;
    sortState = from.sortState;
    currentListFile = from.currentListFile;
    subtypeIndex = from.subtypeIndex;
}

void batchwizclass::getToolDescription(StrStoreW &out) const
{
    static constexpr const char16_t *kNames[] = {
        u"Validate", u"Uppercase", u"Lowercase",  u"Remove tags", u"Convert file", u"Template",
        u"Link check", u"Spell check", u"Quote", u"HTML Tidy",    u"HTML Tidy"};
    // Tool numbers start at 1: tool 7 reads kNames[6], "Link check". 0 or 12 gives "Error" without
    // touching the table, whose length must match the bound 11.
    out.setString(tool >= 1 && tool <= 11 ? kNames[tool - 1] : u"Error");
}

// The result points at the member itself, so it lasts only as long as this object and shows later
// changes.
const StrStoreW *batchwizclass::getString(uint32_t bit) const
{
    switch (bit) {
    case kGetHtmlReportFile:
        return &htmlReportFile;
    case kGetReportStyleSheet:
        return &reportStyleSheet;
    case kGetReportFooter:
        return &reportFooter;
    case kGetLastReportFile:
        return &lastReportFile;
    case kGetDefaultTargetStrings:
        return &defaultTargetStrings;
    case kReportStyleSheetPath:
        return &reportStyleSheetPath;
    default:
        return nullptr;
    }
}

bool batchwizclass::setString(const char16_t *text, uint32_t bit)
{
    switch (bit) {
    case kSetHtmlReportFile:
        htmlReportFile.setString(text);
        return true;
    case kSetReportStyleSheet:
        reportStyleSheet.setString(text);
        return true;
    case kSetReportFooter:
        reportFooter.setString(text);
        return true;
    case kSetLastReportFile:
        lastReportFile.setString(text);
        // The disk is checked only at this moment; a report deleted afterwards leaves the flag
        // true until the name is stored again.
        lastReportExists =
            !lastReportFile.isEmpty() && QFileInfo::exists(toQString(lastReportFile));
        return true;
    case kSetDefaultTargetStrings:
        defaultTargetStrings.setString(text);
        return true;
    case kReportStyleSheetPath:
        reportStyleSheetPath.setString(text);
        return true;
    default:
        return false;
    }
}
