#pragma once

#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A small modal editor for a one-line list field: one entry per line. Plain lists are joined by
// a separator; name=value lists (POST data) are edited decoded and stored URL-encoded.
class TQvListEditorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TQvListEditorForm(QWidget *owner);

    // 0 plain list (separator ";"), 1 name=value list (separator "&"); another value is kept
    // without touching the separator. Changes only a mode of 0 or 1.
    void setMode(int32_t newMode);
    // Fills the memo from inputText; runs when the dialog is shown.
    void FormShow();
    // The joined text of the memo's lines.
    void getResultText(StrStoreW &out);
    void HelpBtnClick();
    // Asks, then empties the memo; nothing is stored before OK.
    void ClearButtonClick();

    char16_t separator = u';'; // 0: the entries are joined without one
    StringArrayStoreW values;  // the entries between opening and closing
    StrStoreW inputText;       // set by the caller before the dialog is shown
    int32_t mode = 0;

    QPlainTextEdit *Memo1 = nullptr; // the controls are owned by the dialog
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *ClearButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Edits the line edit's text as a list joined by separator; the dialog is made into slot on
// first use (owned by owner) and kept there.
void editControlText(QWidget *owner, TQvListEditorForm *&slot, QLineEdit *control,
                     char16_t separator);
// Edits a name=value list held in value ("(none)" stands for an empty one); 1 when the value
// changed, else 0.
int editStoreValue(QWidget *owner, TQvListEditorForm *&slot, StrStoreW &value);
