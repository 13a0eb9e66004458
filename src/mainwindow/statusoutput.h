#pragma once

#include "foundation/strstorew.h"
#include "mainwindow/statustext.h"

#include <cstdint>
#include <string_view>

class QWidget;
class QvTDInfo;

// Where the window's status output goes: the status bar's items and the window's caption.
class StatusBarPort
{
public:
    // The document items of the status bar, by position.
    enum class Field { Location = 0, InsertMode = 2, DocumentState = 4 };

    virtual ~StatusBarPort() = default;
    virtual void setStatusText(std::u16string_view text, StatusEmphasis emphasis) = 0;
    virtual void clearStatusText() = 0;
    virtual void setField(Field field, std::u16string_view text) = 0;
    virtual bool isStatusBarVisible() const = 0;
    virtual void setWindowCaption(std::u16string_view text) = 0;
    virtual void beep() = 0;
    // Milliseconds of a counter that may wrap.
    virtual uint32_t tickCount() = 0;
};

// What UpdateStatusBar reads of the window at the moment of the call.
struct StatusSnapshot
{
    bool started = false; // the program runs and its first idle pass has begun
    bool hasView = false; // there is an active editor view
    bool viewHasDocument = false;
    bool overwrite = false;
    int32_t line = 0;         // of the caret, from 0
    int32_t column = 0;       // of the caret, from 0, in UTF-16 units
    bool hasDocument = false; // there is a current document
    bool documentUnmodified = true;
    bool documentReadOnly = false;
};

// The status text with its hold of emphasised texts, the document items of the status bar
// and the window's message box.
class StatusOutput
{
public:
    // UpdateStatusBar flags.
    static constexpr uint32_t kChanged = 0x1;
    static constexpr uint32_t kUnchanged = 0x2;
    static constexpr uint32_t kChooseState = 0x4; // one of the three from the two states
    static constexpr uint32_t kInsertMode = 0x8;
    static constexpr uint32_t kLocation = 0x10;
    static constexpr uint32_t kReadOnly = 0x20;
    static constexpr uint32_t kDocumentState = 0x40; // the current document's state
    static constexpr uint32_t kClearState = 0x80;
    // What the document-state item shows (at most one bit).
    static constexpr uint32_t kShowsReadOnly = 0x1;
    static constexpr uint32_t kShowsChanged = 0x2;
    static constexpr uint32_t kShowsUnchanged = 0x4;

    // ShowMessageBox flags.
    static constexpr uint32_t kBoxError = 0x1;
    static constexpr uint32_t kBoxInformation = 0x2;
    static constexpr uint32_t kBoxYesNo = 0x4;
    static constexpr uint32_t kBoxNoStatus = 0x100;
    static constexpr uint32_t kBoxNoBox = 0x200;
    static constexpr uint32_t kBoxReturnResult = 0x400;

    // owner: the window that owns the message boxes; not owned.
    StatusOutput(StatusBarPort &port, QWidget *owner);

    // 1 carried out (an empty text too), 2 dropped by the hold of an emphasised text.
    int ShowStatusText(const char16_t *text, uint32_t flags);
    // Nothing unless the snapshot says the program has started.
    void UpdateStatusBar(uint32_t flags, bool unmodified, bool readOnly,
                         const StatusSnapshot &snapshot);
    // The box's result with kBoxYesNo or kBoxReturnResult, else 0.
    int ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                       const char16_t *instruction, uint32_t flags);

    // What the document-state item shows (kShows...).
    uint32_t stateShown() const { return m_stateShown; }
    uint32_t emphasisTick() const { return m_policy.emphasisTick(); }

private:
    void showServerNotice(const char16_t *text, uint32_t flags);
    void showState(uint32_t bit, const char16_t *caption);
    // The program's settings keep it; without them, this object.
    StrStoreW &lastServerNotice();

    StatusBarPort &m_port;
    QWidget *m_owner; // not owned
    StatusTextPolicy m_policy;
    uint32_t m_stateShown = 0;
    StrStoreW m_lastServerNotice; // used without settings
};

// "12: 5": the caret's line and character, both from 1.
StrStoreW caretLocationText(int32_t line, int32_t column);
