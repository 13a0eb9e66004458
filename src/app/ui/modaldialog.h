#pragma once

class QDialog;

// Runs the program's own dialogs modally. The program uses the dialog's event loop; tests
// register a presenter that plays the user's part without one, so no test opens a modal window.
class ModalDialogPresenter
{
public:
    virtual ~ModalDialogPresenter() = default;
    // Shows the dialog until it is done; returns its result (QDialog::Accepted ...).
    virtual int runModal(QDialog &dialog) = 0;
};

// The dialog's result, through the registered presenter or else the dialog's own loop;
// Rejected without showing it once boxes are no longer shown (stopShowingBoxes). Keys typed
// while a dialog a key opened was coming up are typed into it. With takesTypedKeys false (a
// question, which must be seen before a key answers it) no key or click made before it is on
// screen reaches it.
int RunModalDialog(QDialog &dialog, bool takesTypedKeys = true);
