/*
 * Sees every Show event through a filter on the application object and gives each modal dialog
 * window a one-shot timer of kGrace. A dialog still up in the same showing when its timer fires is
 * reported as a test failure and rejected, which lets its exec() return. endWaitingDialogs() does
 * the same at once, without the grace time.
 */
#include "testguard/modaldialogwatch.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Counts the showings of a dialog, so that a check planned for one showing leaves a later
// one alone.
constexpr char kShowingProperty[] = "_tessaline_test_showing";

bool waitsModally(const QDialog &dialog)
{
    return dialog.isWindow() && dialog.isVisible() && dialog.testAttribute(Qt::WA_ShowModal);
}

QString titleOf(const QDialog &dialog)
{
    if (!dialog.windowTitle().isEmpty())
        return dialog.windowTitle();
    if (!dialog.objectName().isEmpty())
        return dialog.objectName();
    return QString::fromLatin1(dialog.metaObject()->className());
}

void endUnanswered(QDialog &dialog)
{
    ADD_FAILURE() << "A modal dialog no test answered: \"" << titleOf(dialog).toStdString()
                  << "\" (" << dialog.metaObject()->className() << "); rejected";
    // reject() is virtual and may be overridden to stay open, so the qualified done() below
    // bypasses the overrides.
    dialog.reject();
    if (dialog.isVisible()) // a dialog that refuses to be rejected ends all the same
        dialog.QDialog::done(QDialog::Rejected);
}

} // namespace

ModalDialogWatch::ModalDialogWatch()
{
    QCoreApplication::instance()->installEventFilter(this);
}

ModalDialogWatch::~ModalDialogWatch()
{
    // The application object may be destroyed before the watch.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

int ModalDialogWatch::endWaitingDialogs()
{
    int ended = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog != nullptr && waitsModally(*dialog)) {
            endUnanswered(*dialog);
            ++ended;
        }
    }
    return ended;
}

bool ModalDialogWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (dialog == nullptr || !dialog->isWindow() || !dialog->testAttribute(Qt::WA_ShowModal))
        return false;
    // An unset property reads as 0, so the first showing is 1. If that one closes and the dialog
    // is shown again within the grace time, the first timer finds 2 instead of 1 and does nothing.
    const int showing = dialog->property(kShowingProperty).toInt() + 1;
    dialog->setProperty(kShowingProperty, showing);
    QPointer<QDialog> watchedDialog(dialog);
    QTimer::singleShot(kGrace, dialog, [watchedDialog, showing] {
        if (watchedDialog && watchedDialog->property(kShowingProperty).toInt() == showing &&
            waitsModally(*watchedDialog))
            endUnanswered(*watchedDialog);
    });
    // The event is only observed; returning true would keep it from the widget.
    return false;
}
