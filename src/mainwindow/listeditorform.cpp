/*
 * Lets the user edit a one-line list as separate lines in a modal dialog. A caller puts the stored
 * text into inputText and runs the form; showing it fills the memo, and after OK getResultText
 * turns the memo back into one line. ListEditorCodec does both conversions, steered by the form's
 * mode and separator, which must therefore be set before the form is shown and stay the same until
 * the result is read. editControlText and editStoreValue wrap this round trip for a line edit and
 * for a stored value.
 */
#include "mainwindow/listeditorform.h"

#include "app/qstringadapter.h"
#include "app/ui/modaldialog.h"
#include "app/ui/taskmessagebox.h"
#include "mainwindow/listeditorcodec.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Stands for an empty value in the store. editStoreValue turns it into empty text for editing and
// back afterwards, so the user never has to delete it.
constexpr const char16_t *kNone = u"(none)";

} // namespace

TQvListEditorForm::TQvListEditorForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("QvListEditorForm"));
    setWindowTitle(QStringLiteral("Enter one string per line"));
    setMinimumSize(430, 200);
    resize(534, 311);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    ClearButton = new QPushButton(QStringLiteral("Clear"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    // Buttons in a dialog are auto-default unless told otherwise, and would take the default role
    // from OK when they get the focus.
    for (QPushButton *button : {CancelBtn, HelpBtn, ClearButton})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HelpBtn);
    buttons->addWidget(ClearButton);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TQvListEditorForm::HelpBtnClick);
    connect(ClearButton, &QPushButton::clicked, this, &TQvListEditorForm::ClearButtonClick);
}

void TQvListEditorForm::setMode(int32_t newMode)
{
    if (mode != ListEditorCodec::kPlainList && mode != ListEditorCodec::kNameValueList)
        return;
    mode = newMode;
    // The mode brings its own separator, so a caller that wants a different one has to set it
    // after this call.
    if (newMode == ListEditorCodec::kPlainList)
        separator = u';';
    else if (newMode == ListEditorCodec::kNameValueList)
        separator = u'&';
}

void TQvListEditorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system also sends show events, for instance when a minimised window comes back.
    // Filling the memo again then would throw away what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TQvListEditorForm::FormShow()
{
    setWindowTitle(mode == ListEditorCodec::kNameValueList
                       ? QStringLiteral("Enter one name=value per line; do not URL encode")
                       : QStringLiteral("Enter one string per line"));
    Memo1->clear();
    // The form is reused, so the memo and values are emptied and rebuilt from inputText at each
    // opening; edits from a cancelled run don't come back.
    values.deleteAll();
    const std::vector<std::u16string> lines =
        ListEditorCodec::toLines(inputText.getString(), separator, mode);
    QStringList text;
    for (const std::u16string &line : lines) {
        values.addStringEx2(line.c_str(), StringArrayStoreW::kPtrText, nullptr,
                            StringArrayStoreW::kAppend);
        text.append(toQString(std::u16string_view(line)));
    }
    Memo1->setPlainText(text.join(u'\n'));
    Memo1->setFocus();
}

void TQvListEditorForm::getResultText(StrStoreW &out)
{
    std::vector<std::u16string> lines;
    // The result comes from the memo alone; inputText is not changed. Lines are passed on as
    // typed, since the codec trims them and drops the empty ones.
    const QStringList memoLines = Memo1->toPlainText().split(u'\n');
    for (const QString &line : memoLines)
        lines.emplace_back(reinterpret_cast<const char16_t *>(line.utf16()), line.size());
    out = ListEditorCodec::fromLines(lines, separator, mode);
    // Keeps values in step with the returned text: it now holds the entries after trimming and
    // encoding, no longer the display lines from FormShow.
    values.deleteAll();
    for (const std::u16string &entry : ListEditorCodec::entriesOfLines(lines, mode))
        values.addStringEx2(entry.c_str(), StringArrayStoreW::kPtrText, nullptr,
                            StringArrayStoreW::kAppend);
}

void TQvListEditorForm::HelpBtnClick()
{
    if (mode == ListEditorCodec::kPlainList) {
        StrStoreW text(u"The lines will be combined and separated with a '");
        // A separator of 0 means none, so nothing is put between the quotes.
        if (separator != 0)
            text.appendChar(separator);
        text.append(u"' character when you press the OK button to exit the editor.");
        TaskMessageBox(this, text.getString(), u"Editor Help", MB_ICONINFORMATION,
                       u"Enter one value per line.");
    } else if (mode == ListEditorCodec::kNameValueList) {
        TaskMessageBox(this,
                       u"Do not use URL encoding here; it will be encoded automatically when you "
                       u"press the OK button to exit the editor.\n\n"
                       u"You can use these escape sequences:\n\n"
                       u"\\\\ - backslash character\n"
                       u"\\b - backspace\n"
                       u"\\f - form feed\n"
                       u"\\\\n - newline\n"
                       u"\\r - carriage return\n"
                       u"\\t - tab",
                       u"Editor Help", MB_ICONINFORMATION, u"Enter one name=value per line.");
    } else {
        TaskMessageBox(this, nullptr, u"Editor Help", MB_ICONINFORMATION,
                       u"Sorry, no help available.");
    }
}

void TQvListEditorForm::ClearButtonClick()
{
    // Any answer but Yes keeps the lines. Only the memo is cleared, so Cancel still leaves the
    // caller's text as it was; OK on the empty memo gives an empty list.
    if (TaskMessageBox(this, nullptr, u"Tessaline: Clear?", MB_YESNO | MB_ICONQUESTION,
                       u"Are you sure you want to delete all the lines?") == IDYES)
        Memo1->clear();
}

void editControlText(QWidget *owner, TQvListEditorForm *&slot, QLineEdit *control,
                     char16_t separator)
{
    if (control == nullptr)
        return;
    // The form is created at first use and kept in the caller's slot for later calls. It is a
    // child of owner, so the slot must not be used after owner is destroyed.
    if (slot == nullptr)
        slot = new TQvListEditorForm(owner);
    assignQString(slot->inputText, control->text());
    // Set at each call, because the form may still hold the separator of an earlier one.
    slot->separator = separator;
    if (RunModalDialog(*slot) != QDialog::Accepted)
        return;
    StrStoreW result;
    slot->getResultText(result);
    const QString text = toQString(result);
    // Setting equal text would still move the cursor and clear the undo history. OK can change the
    // text without any edit, since entries are trimmed: "a; b" comes back as "a;b".
    if (text != control->text())
        control->setText(text);
}

int editStoreValue(QWidget *owner, TQvListEditorForm *&slot, StrStoreW &value)
{
    if (slot == nullptr) {
        slot = new TQvListEditorForm(owner);
        // The mode is set only when the form is created here, so the slot must not be one that
        // editControlText has filled.
        slot->setMode(ListEditorCodec::kNameValueList);
    }
    if (value.view() == std::u16string_view(kNone))
        slot->inputText.setString(u"");
    else
        slot->inputText = value;
    if (RunModalDialog(*slot) != QDialog::Accepted)
        return 0;
    StrStoreW result;
    slot->getResultText(result);
    // The placeholder is put back before the comparison, so a value of "(none)" left empty counts
    // as unchanged and gives 0.
    if (result.isEmpty())
        result.setString(kNone);
    if (result.view() == value.view())
        return 0;
    // Reached only after OK with a different result; in the other cases value is untouched and the
    // return is 0.
    value = result;
    return 1;
}
