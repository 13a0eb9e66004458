#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The Go to Line/Char dialog: a line number and a character position within the line, each box
// taking digits only.
class TGoToLineForm : public QDialog
{
    Q_OBJECT

public:
    explicit TGoToLineForm(QWidget *owner);

    QLabel *GoToLineLabel = nullptr; // its text is set by the caller
    QLabel *GoToCharLabel = nullptr;
    QLineEdit *GoToLineEdit = nullptr;
    QLineEdit *GoToCharEdit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
