/*
 * Follows the caret in the focused editor and offers help on the tag or CSS property near it. A
 * timer takes the text around the caret with caretWindow, scanDynamicHelpTopic looks for a known
 * word in it through the DynamicHelpLibrary interface, and a find is kept in m_topic and shown in
 * the status text and the menu item's caption. Triggering the item opens the page for that stored
 * topic. UpdateDynamicHelpTimer has to run after each change of the setting, because it brings the
 * timer, the F1 shortcut and the stored topic into line with it.
 */
#include "results/dynamichelp.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/desktop/shellopen.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags5.h"
#include "editor/editorview.h"
#include "mainwindow/tvyxqeform.h"
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QShortcut>

#include <algorithm>

namespace {

// ShowStatusText flags.
constexpr uint32_t kDescriptionStatus = 0;
constexpr uint32_t kNoTopicStatus = 18;
constexpr uint32_t kNotOnStatus = 24;
constexpr uint32_t kOpeningStatus = 4;
constexpr uint32_t kFailedStatus = 2;

// The help tables of the loaded validator library, on the editor's configuration.
class LibraryHelpTables : public DynamicHelpLibrary
{
public:
    // A missing library function or configuration counts as an unknown word, so scanning finds
    // nothing instead of failing.
    bool knows(int32_t table, std::u16string_view word) override
    {
        if (vyxFn.VyxGetInteger4EZW == nullptr)
            return false;
        const int32_t config = editorConfigHandle();
        // The library takes a null-terminated string, which a string_view does not promise; text
        // makes a copy for the same reason.
        const std::u16string name(word);
        return config >= 0 && vyxFn.VyxGetInteger4EZW(config, table, name.c_str()) > 0;
    }
    std::u16string text(int32_t id, std::u16string_view word) override
    {
        if (vyxFn.VyxGetString5W == nullptr)
            return {};
        const std::u16string key(word);
        // The result is copied into a string before returning, so callers don't depend on how long
        // the library keeps its buffer; null becomes an empty string.
        const char16_t *text = vyxFn.VyxGetString5W(id, key.c_str());
        return text != nullptr ? std::u16string(text) : std::u16string();
    }
};

bool isUtf8Continuation(char byte)
{
    // Continuation bytes have the form 10xxxxxx: 0xA9 masked with 0xC0 gives 0x80 and matches,
    // while the lead byte 0xC3 gives 0xC0 and does not.
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

} // namespace

// Returns the text on the caret's line within kRadius UTF-16 units to each side, with the caret's
// index in it. Scintilla counts in bytes, so the range is taken in bytes and trimmed after
// conversion.
CaretWindow caretWindow(EditorView &view)
{
    CaretWindow window;
    const long position = view.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = view.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long lineEnd = view.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    // Bytes, up to four per unit; the window is cut back to whole characters.
    constexpr long kBytes = 4L * CaretWindow::kRadius;
    // Clamped to the line, so a word on a neighbouring line is never seen: with the caret 10 bytes
    // into a line and kBytes larger than that, the window starts at the line start.
    long from = std::max(lineStart, position - kBytes);
    long to = std::min(lineEnd, position + kBytes);
    // The pointer leads into Scintilla's own buffer, so the bytes are converted below before
    // anything else is asked of the view.
    const auto *bytes = reinterpret_cast<const char *>(
        view.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, from, to - from));
    if (bytes == nullptr)
        return window;
    std::string_view range(bytes, static_cast<size_t>(to - from));
    size_t head = 0;
    // The cut may fall inside a character, whose leftover bytes are skipped. Stopping at the caret
    // keeps caretByte - head from going below zero.
    while (head < range.size() && from + static_cast<long>(head) < position &&
           isUtf8Continuation(range[head]))
        ++head;
    const size_t caretByte = static_cast<size_t>(position - from);
    // Converting the two sides separately gives the caret's index in units: for the bytes C3 A9 3C
    // with the caret after them, before has 2 units and the caret is 2, not 3.
    const std::u16string before = utf8ToUtf16(range.substr(head, caretByte - head));
    const std::u16string after = utf8ToUtf16(range.substr(caretByte));
    const size_t keepBefore = std::min<size_t>(before.size(), CaretWindow::kRadius);
    // Keeps the end of the text before the caret and the start of the text after it, the parts
    // nearest the caret.
    window.text = before.substr(before.size() - keepBefore) +
                  after.substr(0, std::min<size_t>(after.size(), CaretWindow::kRadius));
    window.caret = static_cast<int>(keepBefore);
    window.position = position;
    window.line = line;
    return window;
}

// Without a library it makes and owns one on the loaded validator. A library passed in is not
// owned and has to outlive this object.
DynamicHelp::DynamicHelp(TVYXQEForm &form, DynamicHelpLibrary *library) : m_form(form)
{
    if (library == nullptr) {
        m_ownLibrary = std::make_unique<LibraryHelpTables>();
        library = m_ownLibrary.get();
    }
    m_library = library;
    m_timer.setInterval(kIntervalMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { DynamicHelpTimerTimer(); });
}

DynamicHelp::~DynamicHelp() = default;

bool DynamicHelp::isOn() const
{
    return prg != nullptr && prg->interfaceSettings != nullptr &&
           (prg->interfaceSettings->Flags5 & InterfaceFlags5::kDynamicHelp);
}

void DynamicHelp::connectItem(QAction *item)
{
    // Connecting the same item twice would open the help page twice on one click.
    if (item == nullptr || item == m_item)
        return;
    m_item = item;
    item->setEnabled(true);
    connect(item, &QAction::triggered, this, [this] { DynamicHelpItemClick(); });
    m_offShortcut = new QShortcut(QKeySequence(Qt::Key_F1), &m_form);
    connect(m_offShortcut, &QShortcut::activated, this, [this] { DynamicHelpItemClick(); });
    // Brings the timer and the new shortcut into the state the setting asks for.
    UpdateDynamicHelpTimer();
}

void DynamicHelp::ViewMenusDynamicHelpClick()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    prg->interfaceSettings->Flags5 ^= InterfaceFlags5::kDynamicHelp;
    UpdateDynamicHelpTimer();
}

void DynamicHelp::UpdateDynamicHelpTimer()
{
    m_form.UpdateDynamicHelpBar();
    // The form's own F1 works only while dynamic help is off, where it leads to the message on how
    // to turn it on.
    if (m_offShortcut != nullptr)
        m_offShortcut->setEnabled(!isOn());
    if (isOn()) {
        m_timer.start();
        return;
    }
    m_timer.stop();
    // Forgetting the topic makes a click report that help is off. No caret position equals -1, so
    // the first tick after turning it on scans even if the caret has not moved.
    m_topic = DynamicHelpTopic();
    m_lastPosition = -1;
    m_lastLine = -1;
}

void DynamicHelp::DynamicHelpTimerTimer()
{
    if (!isProgramRunning())
        return;
    // When the focus is elsewhere the last topic stays, so it can still be opened from outside the
    // editor.
    auto *view = qobject_cast<EditorView *>(QApplication::focusWidget());
    if (view == nullptr)
        return;
    CaretWindow window = caretWindow(*view);
    // Ticks with an unmoved caret end here, before the library is asked about any word.
    if (window.position == m_lastPosition && window.line == m_lastLine)
        return;
    m_lastPosition = window.position;
    m_lastLine = window.line;
    const DynamicHelpTopic found = scanDynamicHelpTopic(window.text, window.caret, *m_library);
    // Moving to a place without a topic keeps the previous one and its caption.
    if (found.isEmpty())
        return;
    m_topic = found;
    UpdateDynamicHelp();
}

void DynamicHelp::UpdateDynamicHelp()
{
    // A topic may be found before connectItem has supplied an item; it is kept in m_topic but not
    // shown.
    if (m_item == nullptr)
        return;
    const std::u16string status = dynamicHelpStatus(m_topic, *m_library);
    if (!status.empty())
        m_form.ShowStatusText(status.c_str(), kDescriptionStatus);
    m_item->setText(QString::fromStdU16String(dynamicHelpCaption(m_topic)));
}

void DynamicHelp::DynamicHelpItemClick()
{
    // Turning help off clears the topic, so this test catches both cases and isOn picks the
    // message.
    if (m_topic.isEmpty()) {
        if (isOn())
            m_form.ShowStatusText(u"Move cursor near a recognized tag or CSS property before "
                                  u"using dynamic help.",
                                  kNoTopicStatus);
        else
            m_form.ShowStatusText(u"Dyanmic Help is not on. Choose 'View->Menus->Dynamic Help' "
                                  u"to turn it on.",
                                  kNotOnStatus);
        return;
    }
    m_form.ShowStatusText(u"Opening dynamic help web page, please wait...", kOpeningStatus);
    // A result of 0 means failure, and its message then follows the opening one.
    if (OpenHelpPage(m_topic.kind, m_topic.word.c_str()) == 0)
        m_form.ShowStatusText(u"A problem occurred opening the help page.", kFailedStatus);
}
