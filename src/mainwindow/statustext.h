#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// ShowStatusText flags (those of MainWindowServices, and the rest of the word).
namespace StatusFlags {
constexpr uint32_t kClear = 0x1;
constexpr uint32_t kError = 0x2;    // red, bold; always shown
constexpr uint32_t kProgress = 0x4; // green, bold
constexpr uint32_t kNotice = 0x8;   // navy, bold
constexpr uint32_t kBeep = 0x10;
constexpr uint32_t kMarkup = 0x20;          // tags are stripped before showing
constexpr uint32_t kServerNotice = 0x40;    // remembered as the last server notice
constexpr uint32_t kServerNoticeBox = 0x80; // with kServerNotice: a box for a new notice
constexpr uint32_t kWindowCaption = 0x100;  // also the window's caption
constexpr uint32_t kEmphasis = kError | kProgress | kNotice;
} // namespace StatusFlags

enum class StatusEmphasis { Plain, Error, Success, Notice };

StatusEmphasis statusEmphasis(uint32_t flags);

// The status text as the status bar shows it: with kMarkup the tags removed; runs of line
// feeds become one blank.
StrStoreW statusDisplayText(const char16_t *text, uint32_t flags);

// The hold of emphasised status texts: for two seconds after an emphasised text a plain one
// is dropped; an error always gets through, and a success or notice text does unless the last
// text shown was an error. One policy serves all the program's status texts.
class StatusTextPolicy
{
public:
    static constexpr uint32_t kHoldMs = 2000;

    // Whether a text with the flags gets through at now (milliseconds of a tick counter that
    // may wrap); false: it is dropped.
    bool admit(uint32_t flags, uint32_t now);
    // A text with the flags was shown at now.
    void shown(uint32_t flags, uint32_t now);
    uint32_t emphasisTick() const { return m_emphasisTick; }

private:
    uint32_t m_emphasisTick = 0; // when an emphasised text was last shown
    bool m_mayOverwrite = true;  // nothing emphasised is being held
    uint32_t m_lastFlags = 0;    // of the last text shown
};
