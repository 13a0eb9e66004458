/*
 * Builds the dialog that asks for a line and a character position, with OK and Cancel wired to
 * accept and reject. It only collects text: the range of the numbers is not checked here, and the
 * boxes are public fields for the caller to read. The widgets are children of the dialog and go
 * away with it.
 */
#include "mainwindow/gotolineform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TGoToLineForm::TGoToLineForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GoToLineForm"));
    setWindowTitle(QStringLiteral("Go To Line"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The pattern also matches empty text, so either box may stay blank. A line edit does not own
    // its validator, so the one shared by both boxes is a child of the dialog.
    auto *digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    const auto numberBox = [&](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->setValidator(digits);
        return box;
    };
    GoToLineEdit = numberBox("GoToLineEdit");
    GoToCharEdit = numberBox("GoToCharEdit");
    GoToLineLabel = new QLabel(this);
    GoToLineLabel->setObjectName(QStringLiteral("GoToLineLabel"));
    GoToLineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The buddy lets a mnemonic in the label's text move the focus to the box.
    GoToLineLabel->setBuddy(GoToLineEdit);
    GoToCharLabel = new QLabel(QStringLiteral("Go to &char position:"), this);
    GoToCharLabel->setObjectName(QStringLiteral("GoToCharLabel"));
    GoToCharLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GoToCharLabel->setBuddy(GoToCharEdit);

    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(GoToLineLabel, GoToLineEdit);
    form->addRow(GoToCharLabel, GoToCharEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The dialog keeps the size its contents need, also when a label's text changes, and the user
    // can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
