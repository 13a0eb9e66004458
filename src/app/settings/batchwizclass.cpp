#include "app/settings/batchwizclass.h"

#include "app/qstringadapter.h"

#include <QFileInfo>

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
        lastReportExists =
            !lastReportFile.isEmpty() && QFileInfo::exists(toQString(lastReportFile));
        return true;
    case kSetDefaultTargetStrings:
        defaultTargetStrings.setString(text);
        return true;
    default:
        return false;
    }
}
