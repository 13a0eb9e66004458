/*
 * Turns messages and editor state into status bar fields, captions, beeps and message boxes. A
 * message must first be admitted by the policy, which is told afterwards what was shown and when,
 * so that it can judge later ones. State updates come as request flags with a snapshot; the
 * broader flags are resolved by calling UpdateStatusBar again with narrower ones. The state last
 * written is remembered, to avoid writing it again.
 */
#include "mainwindow/statusoutput.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/taskmessagebox.h"

StatusOutput::StatusOutput(StatusBarPort &port, QWidget *owner) : m_port(port), m_owner(owner)
{
}

// Returns 2 when the policy turns the message away and 1 otherwise, even if there was no text to
// show.
int StatusOutput::ShowStatusText(const char16_t *text, uint32_t flags)
{
    const uint32_t now = m_port.tickCount();
    if (!m_policy.admit(flags, now))
        return 2;
    // Clearing returns before m_policy.shown, so it is not recorded as a message.
    if (flags & StatusFlags::kClear) {
        m_port.clearStatusText();
        return 1;
    }
    if (text == nullptr || *text == u'\0')
        return 1;
    const StrStoreW shown = statusDisplayText(text, flags);
    // A label shows '&' as it is, so nothing is doubled.
    m_port.setStatusText(shown.view(), statusEmphasis(flags));
    if (flags & StatusFlags::kWindowCaption)
        m_port.setWindowCaption(shown.view());
    if (flags & StatusFlags::kServerNotice)
        showServerNotice(text, flags);
    m_policy.shown(flags, now);
    // The beep goes with a visible status bar; a message with kMarkup beeps even when the bar is
    // hidden.
    if ((flags & StatusFlags::kBeep) &&
        (m_port.isStatusBarVisible() || (flags & StatusFlags::kMarkup)))
        m_port.beep();
    return 1;
}

void StatusOutput::showServerNotice(const char16_t *text, uint32_t flags)
{
    StrStoreW &last = lastServerNotice();
    // A box appears only for a notice that differs from the last one. Tags are stripped from a
    // copy, because the comparison and the stored text use the raw form.
    if ((flags & StatusFlags::kServerNoticeBox) && last.view() != std::u16string_view(text)) {
        StrStoreW content(text);
        if (flags & StatusFlags::kMarkup)
            content.stripTags();
        TaskMessageBoxStr(m_owner, std::move(content), u"Tessaline: New Update Notification",
                          0x10040, u"A new update notification is available:");
    }
    last.setString(text);
}

// Returns a reference, so the caller's setString writes straight into the settings. The member
// stands in while there are no settings.
StrStoreW &StatusOutput::lastServerNotice()
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        return prg->interfaceSettings->QuickUpdateCheckLastMessage_proV150;
    return m_lastServerNotice;
}

void StatusOutput::showState(uint32_t bit, const char16_t *caption)
{
    if (m_stateShown & bit)
        return;
    m_port.setField(StatusBarPort::Field::DocumentState, caption);
    // Assigned rather than added with OR: the field shows one state at a time, so the new bit
    // replaces the old.
    m_stateShown = bit;
}

void StatusOutput::UpdateStatusBar(uint32_t flags, bool unmodified, bool readOnly,
                                   const StatusSnapshot &snapshot)
{
    if (!snapshot.started)
        return;
    if (flags & kChanged)
        showState(kShowsChanged, u"CHANGED");
    if (flags & kUnchanged)
        showState(kShowsUnchanged, u"UNCHANGED");
    if (flags & kReadOnly)
        showState(kShowsReadOnly, u"READ ONLY");
    // Read-only wins over unmodified, and unmodified over changed. The nested call gets a single
    // state flag, so it goes no deeper.
    if (flags & kChooseState)
        UpdateStatusBar(readOnly ? kReadOnly : (unmodified ? kUnchanged : kChanged), unmodified,
                        readOnly, snapshot);
    if ((flags & kInsertMode) && snapshot.hasView)
        m_port.setField(StatusBarPort::Field::InsertMode, snapshot.overwrite ? u"OVR" : u"INS");
    if ((flags & kLocation) && snapshot.hasView) {
        // A view without a document blanks the location; without a view the field keeps what it
        // shows.
        const StrStoreW location = snapshot.viewHasDocument
                                       ? caretLocationText(snapshot.line, snapshot.column)
                                       : StrStoreW();
        m_port.setField(StatusBarPort::Field::Location, location.view());
    }
    // Uses the document state in the snapshot, not the two arguments, and clears the field when
    // there is no document.
    if (flags & kDocumentState) {
        if (snapshot.hasDocument)
            UpdateStatusBar(kChooseState, snapshot.documentUnmodified, snapshot.documentReadOnly,
                            snapshot);
        else
            UpdateStatusBar(kClearState, unmodified, readOnly, snapshot);
    }
    if (flags & kClearState) {
        m_port.setField(StatusBarPort::Field::DocumentState, u"");
        // Must be reset with the field, or showState would skip the next write of the same state
        // and leave the field blank.
        m_stateShown = 0;
    }
}

int StatusOutput::ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                                 const char16_t *instruction, uint32_t flags)
{
    if (caption == nullptr || *caption == u'\0')
        caption = u"Tessaline Pro";
    // The status bar gets the instruction when there is no text, and this happens before the box
    // opens.
    if (!(flags & kBoxNoStatus)) {
        const bool hasText = text != nullptr && *text != u'\0';
        ShowStatusText(hasText ? text : instruction, (flags & kBoxError) ? StatusFlags::kError : 0);
    }
    int result = 0;
    if (!(flags & kBoxNoBox)) {
        // The first matching flag decides: yes/no comes before information, and information before
        // error.
        uint32_t type = 0x10000;
        if (flags & kBoxYesNo)
            type = 0x10024;
        else if (flags & kBoxInformation)
            type = 0x10040;
        else if (flags & kBoxError)
            type = 0x10010;
        result = TaskMessageBox(m_owner, text, caption, type, instruction, extras);
    }
    // The answer is passed on only for yes/no boxes or on request; otherwise the result is 0, as
    // it is when no box was shown.
    return (flags & (kBoxYesNo | kBoxReturnResult)) ? result : 0;
}

StrStoreW caretLocationText(int32_t line, int32_t column)
{
    StrStoreW text(static_cast<int32_t>(line + 1));
    text.append(u": ");
    text.append(StrStoreW(static_cast<int32_t>(column + 1)));
    return text;
}
