#pragma once

#include <QObject>

#include <chrono>

class QDialog;

// Ends a dialog run with exec() that is still up after the grace time and fails the running
// test with the dialog's title, so that a dialog no test answers costs seconds, not the test
// program's whole time limit. A test that answers a dialog of its own loop does so from a
// timer or a poll set up before exec(), well within the grace time.
class ModalDialogWatch : public QObject
{
public:
    static constexpr std::chrono::milliseconds kGrace{5000};

    ModalDialogWatch(); // watches the application's widgets while it lives
    ~ModalDialogWatch() override;

    // Fails the running test for each modal dialog still up and ends it; the number ended.
    static int endWaitingDialogs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
