/*
 * Implements the modal dialog that picks the tool for dropped files. ShowDefaultToolDialog finds
 * an owner window, builds the dialog on the stack and turns its result into 1 or 2. The
 * constructor fills the controls through FormShow from a private copy of the tool settings; the
 * checkbox edits that copy at once, while the selected row is read only when OK calls
 * StoreSettings. Rows, captions and tool ids are tied together by index, and s_current marks the
 * one open dialog.
 */
#include "results/dragdroptoolform.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/ui/modaldialog.h"
#include "validator/vyx_api.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Same order as kDragDropToolIds: the caption at index 2, Quick Quote, belongs to tool id 11. A
// change to one list needs the same change in the other.
constexpr const char16_t *kRowCaptions[kDragDropToolRows] = {
    u"Quick &Lowercase",  u"Quick &Uppercase",         u"Quick &Quote",
    u"Quick &Strip HTML Tags", u"&Template",           u"&Convert File Format",
    u"HTML Ti&dy (with dialog)", u"HTML Tidy (&no dialog)"};
// Covers the id list only; a caption left out above would still compile and leave a null pointer
// in its row.
static_assert(std::size(kDragDropToolIds) == kDragDropToolRows);

QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// Picks the window the dialog sits over. A missing drop window falls back to the main window, but
// a missing Batch Wizard gives null, which makes a dialog without a parent.
QWidget *ownerWindow(int owner)
{
    switch (owner) {
    case kToolDialogOwnerBatchWizard:
        if (BatchWizardServices *wizard = batchWizardServices())
            return wizard->window();
        return nullptr;
    case kToolDialogOwnerDropWindow:
        if (ResultsServices *results = resultsServices())
            if (QWidget *window = results->dragDropWindow())
                return window;
        [[fallthrough]];
    default:
        if (MainWindowServices *mainWindow = mainWindowServices())
            return mainWindow->window();
        return nullptr;
    }
}

} // namespace

// Turns a stored id into a row: 11 gives 2, 13 gives 7, and 6, which is not in the list, gives -1.
int dragDropToolRow(int32_t toolId)
{
    for (int row = 0; row < kDragDropToolRows; ++row)
        if (kDragDropToolIds[row] == toolId)
            return row;
    return -1;
}

TDragDropToolForm::TDragDropToolForm(QWidget *owner) : QDialog(owner)
{
    s_current = this;
    setObjectName(QStringLiteral("DragDropToolForm"));
    setWindowTitle(QStringLiteral("Drag and Drop Default Tool Select"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Default Tool for Drag and Drop"), this);
    auto *rows = new QVBoxLayout(group);
    DefaultToolRadioGroup = new QButtonGroup(this);
    for (int row = 0; row < kDragDropToolRows; ++row) {
        ToolRows[row] = new QRadioButton(text(kRowCaptions[row]), group);
        // The button's group id is its row number, which is what lets GetSelectedTool use
        // checkedId as an index.
        DefaultToolRadioGroup->addButton(ToolRows[row], row);
        rows->addWidget(ToolRows[row]);
    }
    layout->addWidget(group);
    ShowDragDropToolDialogCheckBox =
        new QCheckBox(QStringLiteral("S&how this when files are dropped for tool processing"), this);
    layout->addWidget(ShowDragDropToolDialogCheckBox);
    auto *buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    HelpBtn = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    OKBtn->setDefault(true);
    layout->addWidget(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TDragDropToolForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TDragDropToolForm::HelpBtnClick);
    connect(ShowDragDropToolDialogCheckBox, &QCheckBox::clicked, this,
            &TDragDropToolForm::ShowDragDropToolDialogCheckBoxClick);
    // Called here and not from showEvent, so the controls are filled before the dialog is first
    // shown.
    FormShow();
}

TDragDropToolForm::~TDragDropToolForm()
{
    if (s_current == this)
        s_current = nullptr;
}

void TDragDropToolForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog by subtracting half its own size from the owner's centre; without an
    // owner the place is left as it is.
    if (QWidget *owner = parentWidget())
        move(owner->geometry().center() - rect().center());
}

void TDragDropToolForm::FormShow()
{
    if (prg != nullptr && prg->tools != nullptr)
        m_tools = *prg->tools;
    ShowDragDropToolDialogCheckBox->setChecked(m_tools.Flags40 & toolsclass::kShowToolDialog);
    // An unknown tool leaves no row selected.
    DefaultToolRadioGroup->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off while
    // the rows are cleared.
    for (QRadioButton *row : ToolRows)
        row->setChecked(false);
    DefaultToolRadioGroup->setExclusive(true);
    const int row = dragDropToolRow(m_tools.DefaultDragAndDropTool);
    if (row >= 0)
        ToolRows[row]->setChecked(true);
}

void TDragDropToolForm::ShowDragDropToolDialogCheckBoxClick()
{
    if (ShowDragDropToolDialogCheckBox->isChecked())
        m_tools.Flags40 |= toolsclass::kShowToolDialog;
    else
        m_tools.Flags40 &= ~toolsclass::kShowToolDialog;
}

// checkedId gives -1 when no row is checked, and the range test keeps that from being used as an
// index.
int32_t TDragDropToolForm::GetSelectedTool() const
{
    const int row = DefaultToolRadioGroup->checkedId();
    return row >= 0 && row < kDragDropToolRows ? kDragDropToolIds[row] : -1;
}

void TDragDropToolForm::StoreSettings()
{
    m_tools.DefaultDragAndDropTool = GetSelectedTool();
    if (prg != nullptr && prg->tools != nullptr)
        *prg->tools = m_tools;
}

void TDragDropToolForm::OKBtnClick()
{
    StoreSettings();
    // The 1 is what ShowDefaultToolDialog tests for; Cancel and closing the dialog give 0, which
    // it reports as 2.
    done(1);
}

void TDragDropToolForm::HelpBtnClick()
{
    if (vyxFn.VyxDisplayHelpW != nullptr)
        (void)vyxFn.VyxDisplayHelpW(reinterpret_cast<intptr_t>(this), vyx::kHelpTopic,
                                    u"draganddrop_defaulttool_dialog.htm", 0);
}

// Returns -1 at once while another such dialog is open. DroppedFilesRun stops only on 2, so it
// carries on with the stored tool after a -1.
int ShowDefaultToolDialog(QObject *sender, int owner)
{
    (void)sender; // every owner gets the same dialog
    if (TDragDropToolForm::current() != nullptr)
        return -1;
    TDragDropToolForm dialog(ownerWindow(owner));
    const int result = RunModalDialog(dialog);
    return result == 1 ? 1 : 2;
}
