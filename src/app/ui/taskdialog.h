#pragma once

#include "app/ui/taskmessagebox.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QUrl;

// Message texts are shown as text. With live links, only anchors whose target is an
// http or https address become links; every other character, tag included, is
// escaped and shown as written.
QString taskDialogLinkMarkup(const QString &text);
// True for the only links a box may open: http and https addresses.
bool isOpenableLink(const QUrl &url);
// Ends every modal dialog and box that is open as refused (a box answers Cancel) and closes
// the popup menus, so that the event loops they run return.
void refuseOpenModalWindows();

// The presenter of the program: the dialog below, QMessageBox for the plain box, and
// standard error when there is no application object to show windows with.
class QtTaskDialogPresenter : public TaskDialogPresenter
{
public:
    bool runTaskDialog(const TaskDialogRequest &request, TaskDialogOutcome &outcome) override;
    int runPlainBox(const PlainBoxRequest &request) override;
};

// The task dialog: instruction, content, expandable text, input field, check box,
// custom and standard buttons and a footer.
class TaskDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TaskDialog(const TaskDialogRequest &request);

    bool verificationChecked() const;
    QString inputText() const;

    // Esc and the close box end the dialog with IDCANCEL only where that is allowed.
    void reject() override;

private:
    void buildInput(const TaskDialogRequest &request);
    void buildButtons(const TaskDialogRequest &request);

    bool m_cancelAllowed;
    QCheckBox *m_verification = nullptr; // owned by the dialog
    QWidget *m_input = nullptr;          // owned by the dialog
    uint8_t m_inputType;
};
