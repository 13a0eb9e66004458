/*
 * Edits one parserclass row in place. LoadParser copies the row's text fields and two flag bits
 * into the controls and keeps the pointer; pressing OK runs OKBtnClick, which copies them back
 * before the dialog is accepted, while Cancel only rejects. LoadParser has to run first, or OK has
 * no row to write to. All dialogs of this class share the static s_width, which resizeEvent
 * records and the constructor reads.
 */
#include "mainwindow/editparserform.h"

#include "app/qstringadapter.h"
#include "model/parserclass.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 400;
constexpr int kHeight = 174;

} // namespace

TEditParserForm::TEditParserForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("EditParserForm"));
    setWindowTitle(QStringLiteral("Edit Parser"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Parser Options"), this);
    auto *fields = new QFormLayout(group);
    ExtensionsEdit = new QLineEdit(group);
    ExtensionsEdit->setObjectName(QStringLiteral("ExtensionsEdit"));
    DelimitersEdit = new QLineEdit(group);
    DelimitersEdit->setObjectName(QStringLiteral("DelimitersEdit"));
    fields->addRow(QStringLiteral("&File extensions:"), ExtensionsEdit);
    fields->addRow(QStringLiteral("&Delimiters:"), DelimitersEdit);
    SyntaxHighlightingCheckBox = new QCheckBox(QStringLiteral("&Enable syntax highlighting"), group);
    SyntaxHighlightingCheckBox->setObjectName(QStringLiteral("SyntaxHighlightingCheckBox"));
    fields->addRow(SyntaxHighlightingCheckBox);
    LiveSpellingCheckBox = new QCheckBox(QStringLiteral("&Live-spelling"), group);
    LiveSpellingCheckBox->setObjectName(QStringLiteral("LiveSpellingCheckBox"));
    // It gets no form row, yet it carries the kLiveSpelling bit from LoadParser to OKBtnClick, so
    // OK writes that bit back as it was.
    LiveSpellingCheckBox->setVisible(false);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Only the width can change.
    setMinimumSize(kMinimumWidth, kHeight);
    setMaximumHeight(kHeight);
    // With s_width 0 the dialog opens 400 wide; after a drag to 620 the next one opens at 620.
    resize(s_width > 0 ? s_width : kMinimumWidth, kHeight);
}

void TEditParserForm::LoadParser(parserclass *row)
{
    // Stored even when null, so a later OK writes nothing instead of changing a row loaded before.
    m_row = row;
    if (row == nullptr)
        return;
    setWindowTitle(QStringLiteral("Edit Options for ") + toQString(row->description) +
                   QStringLiteral(" Documents"));
    ExtensionsEdit->setText(toQString(row->extensions));
    DelimitersEdit->setText(toQString(row->delimiters));
    SyntaxHighlightingCheckBox->setChecked(row->flags & parserclass::kHighlighting);
    LiveSpellingCheckBox->setChecked(row->flags & parserclass::kLiveSpelling);
}

void TEditParserForm::OKBtnClick()
{
    if (m_row == nullptr)
        return;
    assignQString(m_row->extensions, ExtensionsEdit->text());
    assignQString(m_row->delimiters, DelimitersEdit->text());
    const auto setFlag = [this](uint32_t bit, bool on) {
        // Changes the one bit and keeps the rest: flags 0x5 with bit 0x4 off becomes 0x1.
        m_row->flags = on ? (m_row->flags | bit) : (m_row->flags & ~bit);
    };
    setFlag(parserclass::kHighlighting, SyntaxHighlightingCheckBox->isChecked());
    setFlag(parserclass::kLiveSpelling, LiveSpellingCheckBox->isChecked());
}

void TEditParserForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Sizes set before the dialog shows are not the user's and must not replace the remembered
    // width.
    if (isVisible())
        s_width = event->size().width();
}
