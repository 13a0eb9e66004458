#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class parserclass;

// "Edit Parser": the extensions, word delimiters and highlighting of one row of the file-type
// table. OK changes the row itself at once; Cancel leaves it as it was.
class TEditParserForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEditParserForm(QWidget *owner);

    // Fills the fields from the row (nothing for a null one); the row is kept for OK and must
    // outlive the dialog.
    void LoadParser(parserclass *row);
    void OKBtnClick();

    // The width the user last gave a visible dialog in this run; 0 until then.
    static int rememberedWidth() { return s_width; }

    QLineEdit *ExtensionsEdit = nullptr; // the controls are owned by the dialog
    QLineEdit *DelimitersEdit = nullptr;
    QCheckBox *SyntaxHighlightingCheckBox = nullptr;
    QCheckBox *LiveSpellingCheckBox = nullptr; // hidden

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static inline int s_width = 0;
    parserclass *m_row = nullptr; // not owned
};
