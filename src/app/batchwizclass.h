#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// The wizard-wide Batch Wizard options. Its first member is the current tool number;
// the settings records add the rest.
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

    // The text selected by the bit; null for an unknown bit.
    const StrStoreW *getString(uint32_t bit) const;
    // Stores the text selected by the bit; false for an unknown bit. The last report
    // file also updates lastReportExists.
    bool setString(const char16_t *text, uint32_t bit);

    int32_t tool = 0;                      // current tool number, set by the "-b" commands
    StrStoreW FollowLinksDefaultMIMETypes; // comma-separated media types followed by default
    StrStoreW htmlReportFile;
    StrStoreW reportStyleSheet;
    StrStoreW reportFooter;
    StrStoreW lastReportFile;
    StrStoreW defaultTargetStrings;
    bool lastReportExists = false;
};
