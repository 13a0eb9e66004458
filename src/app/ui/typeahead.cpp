#include "app/ui/typeahead.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool s_collecting = false; // a TypeAhead is collecting: nested dialogs leave the keys to it

// The number of keys kept: a held key repeats for as long as the window was busy.
constexpr size_t kMaxKeys = 4096;

} // namespace

void TypeAhead::collect()
{
    if (s_collecting || QCoreApplication::instance() == nullptr)
        return;
    s_collecting = true;
    m_collecting = true;
    QCoreApplication::instance()->installEventFilter(this);
    // Timers wait: they are not input, and one could open a box of its own first.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    QCoreApplication::instance()->removeEventFilter(this);
    m_collecting = false;
    s_collecting = false;
}

void TypeAhead::replayInto(QDialog &dialog)
{
    if (m_keys.empty())
        return;
    m_dialog = &dialog;
    dialog.installEventFilter(this);
}

bool TypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_collecting) {
        // After the dialog's own show, which places its focus.
        if (watched == m_dialog && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { replay(); }, Qt::QueuedConnection);
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken here, the key runs no shortcut of the window behind the dialog.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (m_keys.size() < kMaxKeys)
            m_keys.push_back({key->type(), key->key(), key->modifiers(), key->text(),
                              key->isAutoRepeat(), key->count()});
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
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
