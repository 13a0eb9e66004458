#include "app/ui/typeahead.h"

#include "app/ui/x11servertime.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

TypeAhead *s_collector = nullptr; // the TypeAhead collecting now; not owned

// The number of keys kept: a held key repeats for as long as the window was busy.
constexpr size_t kMaxKeys = 4096;

// Timers wait: they are not input, and one could open a box of its own first.
constexpr QEventLoop::ProcessEventsFlags kQueuedInput =
    QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;

} // namespace

void TypeAhead::collect()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    if (s_collector != nullptr &&
        s_collector->m_front.data() == QApplication::activeModalWidget()) {
        // The queue still goes before this dialog shows: what the user typed so far was meant
        // for the dialog collecting, never for one that was not there yet.
        QCoreApplication::processEvents(kQueuedInput);
        return;
    }
    // Collecting above another collection: that one's dialog is not coming up now, a box that
    // came up meanwhile is in front, and this dialog comes up over it.
    TypeAhead *const below = s_collector;
    s_collector = this;
    m_collecting = true;
    m_front = QApplication::activeModalWidget();
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(kQueuedInput);
    QCoreApplication::instance()->removeEventFilter(this);
    m_collecting = false;
    s_collector = below;
}

TypeAhead::~TypeAhead()
{
    if (m_watchingLateKeys && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TypeAhead::replayInto(QDialog &dialog)
{
    m_dialog = &dialog;
    dialog.installEventFilter(this);
    if (QCoreApplication::instance() == nullptr || !X11ServerTime::available())
        return;
    m_frontBefore = QApplication::activeModalWidget();
    m_watchingLateKeys = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (m_dialogHasKeys || m_dialog == nullptr || focused == nullptr ||
            focused != m_dialog->windowHandle())
            return;
        // Queued behind the typing of the keys kept, which the dialog's show queued.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_dialogHasKeys = true;
                sendLateKeys();
            },
            Qt::QueuedConnection);
    });
}

bool TypeAhead::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const std::optional<X11Keys::Key> key = X11Keys::keyOf(eventType, message);
    if (!key.has_value())
        return false;
    if (key->sentAgain && !m_lateKeysSent.empty()) {
        const X11Keys::Key &first = m_lateKeysSent.front();
        if (first.press == key->press && first.code == key->code && first.time == key->time) {
            m_lateKeysSent.pop_front();
            return false;
        }
    }
    if (!holdsLateKey())
        return false;
    if (m_lateKeys.size() + m_lateKeysSent.size() < kMaxKeys)
        m_lateKeys.push_back(X11Keys::copyOf(message));
    // Behind those on their way back, so that the keys reach the dialog in the order typed.
    if (m_dialogHasKeys)
        sendLateKeys();
    return true;
}

bool TypeAhead::holdsLateKey() const
{
    if (m_dialog == nullptr || m_dialogHidden)
        return false;
    if (!m_lateKeysSent.empty())
        return true;
    // A box an event handled meanwhile brought up in front takes the user's keys.
    QWidget *front = QApplication::activeModalWidget();
    return !m_dialogHasKeys && (front == m_dialog.data() || front == m_frontBefore.data());
}

void TypeAhead::sendLateKeys()
{
    for (const X11Keys::Event &event : m_lateKeys) {
        if (m_dialog == nullptr || m_dialogHidden || !X11Keys::sendAgain(event, *m_dialog))
            break;
        m_lateKeysSent.push_back(X11Keys::keyOf(event));
    }
    m_lateKeys.clear();
}

bool TypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_collecting) {
        if (watched != m_dialog)
            return false;
        // After the dialog's own show, which places its focus.
        if (event->type() == QEvent::Show && !m_keys.empty())
            QMetaObject::invokeMethod(this, [this] { replay(); }, Qt::QueuedConnection);
        if (event->type() == QEvent::Hide) {
            m_dialogHidden = true;
            m_lateKeys.clear();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    // A modal window an event handled meanwhile brought up (a question a queued command or a
    // worker's result asks) is in front: the user answers it, by keys or clicks.
    if (QApplication::activeModalWidget() != m_front.data())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken here, the key runs no shortcut of the window behind the dialog.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (m_keys.size() < kMaxKeys)
            m_keys.push_back({key->type(), key->key(), key->modifiers(), key->text(),
                              key->isAutoRepeat(), key->count()});
    }
    return true;
}

void TypeAhead::replay()
{
    std::vector<Key> keys = std::move(m_keys);
    m_keys.clear();
    for (const Key &key : keys) {
        // The focus moves with the keys (Tab): each goes where the focus is now.
        if (m_dialog == nullptr || !m_dialog->isVisible())
            return;
        QKeyEvent event(key.type, key.key, key.modifiers, key.text, key.autoRepeat,
                        static_cast<quint16>(key.count));
        QCoreApplication::sendEvent(focusOf(*m_dialog), &event);
    }
}

QWidget *TypeAhead::focusOf(QDialog &dialog)
{
    if (QWidget *focused = dialog.focusWidget())
        return focused;
    // Not yet activated: the control the activation will give the focus to, its first in the
    // Tab order, takes it now.
    for (QWidget *control = dialog.nextInFocusChain(); control != &dialog;
         control = control->nextInFocusChain()) {
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() &&
            control->isVisibleTo(&dialog)) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
}
