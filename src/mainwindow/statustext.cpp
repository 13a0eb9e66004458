/*
 * Maps status flags to an emphasis and a display text, and decides which texts get through while
 * an emphasised one is held. The two StatusTextPolicy methods share its state: admit is asked
 * first, and shown follows only for a text that was displayed, since it starts the hold anew.
 */
#include "mainwindow/statustext.h"

StatusEmphasis statusEmphasis(uint32_t flags)
{
    // The first match wins: kError with kNotice gives Error.
    if (flags & StatusFlags::kError)
        return StatusEmphasis::Error;
    if (flags & StatusFlags::kProgress)
        return StatusEmphasis::Success;
    if (flags & StatusFlags::kNotice)
        return StatusEmphasis::Notice;
    return StatusEmphasis::Plain;
}

StrStoreW statusDisplayText(const char16_t *text, uint32_t flags)
{
    StrStoreW shown(text ? text : u"");
    if (flags & StatusFlags::kMarkup)
        shown.stripTags();
    if (shown.view().find(u'\n') != std::u16string_view::npos) {
        // Repeated until no pair of line feeds is left, so a run of any length ends as one blank.
        while (shown.replaceAll(u"\n\n", u"\n", true, false) > 0) {
        }
        shown.replaceChar(u'\n', u' ');
    }
    return shown;
}

bool StatusTextPolicy::admit(uint32_t flags, uint32_t now)
{
    if (!m_mayOverwrite) {
        // Unsigned difference: right across a wrap of the tick counter.
        if (now - m_emphasisTick > kHoldMs)
            m_mayOverwrite = true;
        // A success text replaces a held notice at once, but after an error it waits like a plain
        // one: error at 1000, still dropped at 3000, admitted at 3001.
        if ((flags & (StatusFlags::kProgress | StatusFlags::kNotice)) &&
            !(m_lastFlags & StatusFlags::kError))
            m_mayOverwrite = true;
    }
    return (flags & StatusFlags::kError) || m_mayOverwrite;
}

void StatusTextPolicy::shown(uint32_t flags, uint32_t now)
{
    if (flags & StatusFlags::kEmphasis) {
        m_emphasisTick = now;
        m_mayOverwrite = false;
    }
    m_lastFlags = flags;
}
