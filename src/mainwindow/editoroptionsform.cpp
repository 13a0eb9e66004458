/*
 * Builds and runs the editor options dialog: a tree of pages on the left and a stack with one
 * sheet per page on the right. The constructor creates the controls from the option tables, and
 * FormShow then loads the program's settings into a working copy named copy and from there into
 * the controls. Check boxes, colours and the editor font change the copy at once, while text
 * fields, radio groups and combo boxes are read when OK calls ApplyChanges, which writes the copy
 * back. The file types and fonts pages are filled on first visit, tracked by bits in filledPages.
 * The live spelling flag and the font color notice bit go straight to the running program, so
 * Cancel does not take them back.
 */
#include "mainwindow/editoroptionsform.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/desktop/fileassociations.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/spelling/spellchecker.h"
#include "app/ui/modaldialog.h"
#include "app/ui/taskmessagebox.h"
#include "app/windows/treehelpers.h"
#include "app/windows/windowplacement.h"
#include "editor/editorfont.h"
#include "editor/editorinstallation.h"
#include "editor/editormarkers.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "mainwindow/editparserform.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "model/parserclass.h"
#include "validator/vyx_api.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int kFileTypeColumn = 0;
constexpr int kOnOffColumn = 1;
constexpr int kExtensionsColumn = 2;
// This has the same value as kPageRole. They do not clash because this role is set on rows of the
// file types list and the other on nodes of the page tree.
constexpr int kRowNameRole = Qt::UserRole; // the row's short name in the scheme table
constexpr int kPageRole = Qt::UserRole;    // the node's OptionPage

constexpr const char16_t *kPreviewText =
    u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
    u"\"http://www.w3.org/TR/html4/strict.dtd\">\n"
    u"<html>\n"
    u"<head>\n"
    u"<!--\n"
    u"error line\n"
    u"warning line\n"
    u"message line\n"
    u"-->\n"
    u"<title>Tessaline Professional</title>\n"
    u"<style type=\"text/css\">\n"
    u"  body { color: black; background: white; }\n"
    u"  p.note { font-style: italic; }\n"
    u"</style>\n"
    u"</head>\n"
    u"<body>\n"
    u"<p class=\"note\">Tessaline checks HTML, XHTML and CSS.</p>\n"
    u"</body>\n"
    u"</html>\n";

constexpr const char16_t *kFontColorNotice =
    u"Please note that the font color setting has a different effect depending on whether or "
    u"not syntax highlighting is being used. If syntax highlighting is not being used, then the "
    u"entire document text will be the font color. If syntax highlighting is being used, then "
    u"only certain portions of the document text may be affected by the font color setting.";
// Bit in TipFlags that goes with kFontColorNotice. FontColorBtnClick hands it to ShowNotice and
// then carries its state into the working copy.
constexpr uint32_t kFontColorNoticeBit = 0x80000;

QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// The form must already sit inside the page's layout, because form->parentWidget() supplies the
// parent of the edit field. The callers therefore call addLayout before they add a field.
QLineEdit *addNumberField(QFormLayout *form, const char *name, const char16_t *caption)
{
    auto *edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumWidth(120);
    form->addRow(text(caption), edit);
    return edit;
}

// Buttons get the ids 0, 1, 2 and so on in the order of entries. Those ids are the entry numbers
// that radioEntryOf and radioValueOf work with, so reordering the captions changes which stored
// value each button stands for. With the save format captions, id 0 is DOS/Windows and id 2 is
// UNIX.
QButtonGroup *addRadioGroup(QWidget *sheet, const char *name, const char16_t *caption,
                            std::initializer_list<const char16_t *> entries)
{
    auto *box = new QGroupBox(text(caption), sheet);
    box->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    int id = 0;
    for (const char16_t *entry : entries) {
        auto *button = new QRadioButton(text(entry), box);
        layout->addWidget(button);
        group->addButton(button, id++);
    }
    sheet->layout()->addWidget(box);
    return group;
}

// Checks the button with the given id, or clears the whole group when no button has it, as with a
// stored value that matches none of the choices.
void selectRadioEntry(QButtonGroup *group, int entry)
{
    if (QAbstractButton *button = group->button(entry)) {
        button->setChecked(true);
        return;
    }
    // No entry: none checked.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is switched
    // off around this loop. Without that, the earlier choice would stay checked.
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// Stores the number typed in the field if it passes the rule. Otherwise value keeps what it had,
// so a bad or empty entry leaves the earlier setting in place and does not stop OK.
void takeNumber(const QLineEdit *edit, NumberRule rule, int32_t &value)
{
    if (const std::optional<int32_t> accepted = acceptedNumber(edit->text(), rule))
        value = *accepted;
}

QFont editorFontOf(const prgconfigclass &options)
{
    return resolveEditorFont(toQString(options.editorFont.name), options.editorFont.size,
                             options.editorFont.style);
}

} // namespace

// Creates the controls but loads no settings into them; that waits for FormShow. The parent passed
// to QDialog owns the dialog, and m_owner is kept because the font page needs the main form's
// editor installation and notices.
TEditorOptionsForm::TEditorOptionsForm(TVYXQEForm &owner) : QDialog(&owner), m_owner(owner)
{
    setObjectName(QStringLiteral("EditorOptionsForm"));
    setWindowTitle(QStringLiteral("Tessaline Editor Options"));
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    EditorOptionsTreeView = new QTreeWidget(splitter);
    EditorOptionsTreeView->setObjectName(QStringLiteral("EditorOptionsTreeView"));
    EditorOptionsTreeView->setHeaderHidden(true);
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    HeaderLabel = new QLabel(right);
    HeaderLabel->setObjectName(QStringLiteral("HeaderLabel"));
    QFont bold = HeaderLabel->font();
    bold.setBold(true);
    HeaderLabel->setFont(bold);
    rightLayout->addWidget(HeaderLabel);
    EditorOptionsPageControl = new QStackedWidget(right);
    EditorOptionsPageControl->setObjectName(QStringLiteral("EditorOptionsPageControl"));
    rightLayout->addWidget(EditorOptionsPageControl, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    // Maps each page to its tree node so that a child can find its parent. A row that names itself
    // as parent becomes a top-level node. For other rows the parent has to come earlier in the
    // table, since nodes.at throws when the page is not there yet.
    std::map<OptionPage, QTreeWidgetItem *> nodes;
    for (const OptionPageRow &row : optionPages()) {
        QTreeWidgetItem *item = row.parent == row.page
                                    ? new QTreeWidgetItem(EditorOptionsTreeView)
                                    : new QTreeWidgetItem(nodes.at(row.parent));
        item->setText(0, text(row.node));
        item->setData(0, kPageRole, static_cast<int>(row.page));
        nodes[row.page] = item;
        // Pages enter the stack in table order, yet EditorOptionsTreeViewChange picks one by its
        // enum value. The table therefore has to list the pages in enum order from zero, or a node
        // would open the wrong sheet.
        EditorOptionsPageControl->addWidget(buildPage(row.page));
    }
    EditorOptionsTreeView->expandAll();
    connect(EditorOptionsTreeView, &QTreeWidget::currentItemChanged, this,
            [this] { EditorOptionsTreeViewChange(); });

    auto *buttons = new QHBoxLayout();
    auto *engine = new QPushButton(QStringLiteral("Validator Engine Options"), this);
    engine->setObjectName(QStringLiteral("ValidatorEngineOptionsBtn"));
    connect(engine, &QPushButton::clicked, this, [this] { ValidatorEngineOptionsBtnClick(); });
    buttons->addWidget(engine);
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // The change signal is already connected, so this runs EditorOptionsTreeViewChange before the
    // working copy is loaded. That works because the Editor page has no contents to fill on its
    // first visit.
    EditorOptionsTreeView->setCurrentItem(nodes.at(OptionPage::Editor));
    // A stored position wins if it can be restored. With no settings, an empty position or a
    // failed restore, the code below uses the default size.
    if (prg != nullptr && prg->interfaceSettings != nullptr &&
        !prg->interfaceSettings->EditorOptionsFormPosition.isEmpty() &&
        RestoreFormPlacement(prg->interfaceSettings->EditorOptionsFormPosition, this))
        return;
    int width = 0;
    int height = 0;
    GetDefaultWindowSize(width, height);
    resize(width, height);
    // Centres the dialog on the owner. For an owner at left 100 with width 1000 and a dialog 600
    // wide, the left edge is 100 + (1000 - 600) / 2 = 300.
    const QRect frame = owner.geometry();
    move(frame.left() + (frame.width() - width) / 2, frame.top() + (frame.height() - height) / 2);
}

// Covers a dialog destroyed while still on screen. One closed through done has stored its
// placement there and is hidden by now, so it is not stored again.
TEditorOptionsForm::~TEditorOptionsForm()
{
    if (prg != nullptr && prg->interfaceSettings != nullptr && isVisible())
        SaveFormPlacement(prg->interfaceSettings->EditorOptionsFormPosition, this, 0);
}

// Accept and reject both end here, so the placement is kept for Cancel as well as OK. It is stored
// before QDialog::done hides the window.
void TEditorOptionsForm::done(int result)
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        SaveFormPlacement(prg->interfaceSettings->EditorOptionsFormPosition, this, 0);
    QDialog::done(result);
}

// Builds one sheet inside a scroll area: a hint line for some pages, then the check boxes that the
// table assigns to this page, then the controls from addPageExtras. The sheet's layout is a
// QVBoxLayout, which the casts in addButton and addPageExtras depend on.
QWidget *TEditorOptionsForm::buildPage(OptionPage page)
{
    auto *scroll = new QScrollArea(EditorOptionsPageControl);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *sheet = new QWidget(scroll);
    sheet->setObjectName(QStringLiteral("Page") + QString::number(static_cast<int>(page)));
    auto *layout = new QVBoxLayout(sheet);
    if (page == OptionPage::Editor || page == OptionPage::Files) {
        layout->addWidget(
            new QLabel(QStringLiteral("Please select a page that contains options to configure."),
                       sheet));
    }
    if (page == OptionPage::ResultsWindow)
        layout->addWidget(new QLabel(QStringLiteral("Include in Main tab:"), sheet));
    if (page == OptionPage::WebBrowser)
        layout->addWidget(new QLabel(QStringLiteral("When in preview mode:"), sheet));
    for (const OptionCheckBox &row : optionCheckBoxes()) {
        if (row.page != page)
            continue;
        auto *box = new QCheckBox(text(row.caption), sheet);
        box->setObjectName(QLatin1String(row.control));
        // The handler below keeps this pointer for the life of the box, so the table behind
        // optionCheckBoxes must outlive the dialog.
        const OptionCheckBox *bound = &row;
        // The spelling box uses clicked, which reacts to the user but not to setChecked, because
        // its handler also talks to the spell checker. The other boxes use toggled, so a change
        // made by code, such as the one in askToEnableHighlighting, reaches the working copy too.
        if (page == OptionPage::SpellChecking)
            connect(box, &QCheckBox::clicked, this, [this] { LiveSpellingCheckBoxClick(); });
        else
            connect(box, &QCheckBox::toggled, this,
                    [this, bound](bool on) { SetFlagBit(bound->word, bound->bit, on); });
        layout->addWidget(box);
    }
    addPageExtras(page, sheet);
    layout->addStretch(1);
    scroll->setWidget(sheet);
    return scroll;
}

// Adds a left-aligned button that calls the given member function on this form. The sheet must
// have a QVBoxLayout, because the cast below does not check it.
void TEditorOptionsForm::addButton(QWidget *sheet, const char *name, const QString &caption,
                                   void (TEditorOptionsForm::*handler)())
{
    auto *button = new QPushButton(caption, sheet);
    button->setObjectName(QLatin1String(name));
    connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    auto *row = new QHBoxLayout();
    row->addWidget(button);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(sheet->layout())->addLayout(row);
}

// Adds the controls that the check box table cannot describe and stores them in the form's fields.
// FormShow and ApplyChanges use many of these fields without a null test, so the pages that create
// them must stay in the optionPages table.
void TEditorOptionsForm::addPageExtras(OptionPage page, QWidget *sheet)
{
    using F = TEditorOptionsForm;
    switch (page) {
    case OptionPage::FontsAndColors: {
        FontLabel = new QLabel(sheet);
        FontLabel->setObjectName(QStringLiteral("FontLabel"));
        // A QLabel has no click signal, so eventFilter watches the label and turns a mouse release
        // on it into ChooseFontBtnClick.
        FontLabel->installEventFilter(this);
        sheet->layout()->addWidget(FontLabel);
        addButton(sheet, "ChooseFontBtn", QStringLiteral("Choose &Font..."), &F::ChooseFontBtnClick);
        addButton(sheet, "FontColorBtn", QStringLiteral("Font &Color..."), &F::FontColorBtnClick);
        addButton(sheet, "BackgroundColorBtn", QStringLiteral("&Background Color..."),
                  &F::BackgroundColorBtnClick);
        addButton(sheet, "LineNumberColorBtn", QStringLiteral("&Line Number Color..."),
                  &F::LineNumberColorBtnClick);
        addButton(sheet, "HighlightColorBtn", QStringLiteral("&Highlight Color..."),
                  &F::HighlightColorBtnClick);
        addButton(sheet, "FocusColorBtn", QStringLiteral("Focu&s Color..."), &F::FocusColorBtnClick);
        LMDEditView1 = new EditorView(sheet);
        LMDEditView1->setObjectName(QStringLiteral("LMDEditView1"));
        LMDEditView1->setMinimumHeight(200);
        sheet->layout()->addWidget(LMDEditView1);
        break;
    }
    case OptionPage::LineHighlighting: {
        auto *form = new QFormLayout();
        static_cast<QVBoxLayout *>(sheet->layout())->addLayout(form);
        FocusTimeEdit = new QLineEdit(sheet);
        FocusTimeEdit->setObjectName(QStringLiteral("FocusTimeEdit"));
        FocusTimeEdit->setMaximumWidth(120);
        form->addRow(QStringLiteral("Focus &time in milliseconds (default: 500)"), FocusTimeEdit);
        break;
    }
    case OptionPage::OtherEditor: {
        auto *form = new QFormLayout();
        static_cast<QVBoxLayout *>(sheet->layout())->addLayout(form);
        TabWidthEdit = addNumberField(form, "TabWidthEdit", u"&Tab width (default: 4)");
        IndentWidthEdit = addNumberField(form, "IndentWidthEdit", u"I&ndent width (default: 1)");
        RightMarginEdit = addNumberField(form, "RightMarginEdit", u"&Right margin (default: 80)");
        MaxLineLengthEdit = addNumberField(form, "MaxLineLengthEdit",
                                           u"Ma&ximum line length to parse (default: 2000)");
        break;
    }
    case OptionPage::SpellChecking:
        addButton(sheet, "ValidatorSpellingOptionsBtn",
                  QStringLiteral("&Validator Spelling Options..."),
                  &F::ValidatorSpellingOptionsBtnClick);
        addButton(sheet, "MoreSpellingOptionsBtn", QStringLiteral("&More Spelling Options..."),
                  &F::MoreSpellingOptionsBtnClick);
        break;
    case OptionPage::FileAssociations:
        addButton(sheet, "AddFileAssociationsBtn", QStringLiteral("&Add File Associations"),
                  &F::AddFileAssociationsBtnClick);
        addButton(sheet, "RemoveFileAssociationsBtn", QStringLiteral("&Remove File Associations"),
                  &F::RemoveFileAssociationsBtnClick);
        break;
    case OptionPage::FileOptions:
        SaveFileFormatRadioGroup =
            addRadioGroup(sheet, "SaveFileFormatRadioGroup", u"Save File Format (default: UNIX)",
                          {u"&DOS/Windows (CR/LF)", u"&Macintosh (CR)", u"UNI&X (LF)"});
        DocumentChangesRadioGroup = addRadioGroup(
            sheet, "DocumentChangesRadioGroup",
            u"If the Document Being Edited Changes on Disk (default: Prompt)",
            {u"&Prompt to reload from disk", u"&Automatically reload from disk without prompting",
             u"Do not prompt and do &not reload from disk"});
        break;
    case OptionPage::FileTypes: {
        FileTypesListView = new QTreeWidget(sheet);
        FileTypesListView->setObjectName(QStringLiteral("FileTypesListView"));
        FileTypesListView->setHeaderLabels(
            {QStringLiteral("File Type"), QStringLiteral("On/Off"), QStringLiteral("Extensions")});
        FileTypesListView->setRootIsDecorated(false);
        FileTypesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
        FileTypesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FileTypesListView->setAlternatingRowColors(true);
        // A double click takes the same path as the Edit button, including its check that a row is
        // selected.
        connect(FileTypesListView, &QTreeWidget::itemDoubleClicked, this,
                [this] { EditSelectedRowBtnClick(); });
        sheet->layout()->addWidget(FileTypesListView);
        addButton(sheet, "EditSelectedRowBtn", QStringLiteral("&Edit Selected Row"),
                  &F::EditSelectedRowBtnClick);
        auto *form = new QFormLayout();
        static_cast<QVBoxLayout *>(sheet->layout())->addLayout(form);
        DefaultExtEdit = new QLineEdit(sheet);
        DefaultExtEdit->setObjectName(QStringLiteral("DefaultExtEdit"));
        DefaultExtEdit->setMaximumWidth(120);
        form->addRow(QStringLiteral("&Default file extension"), DefaultExtEdit);
        NoExtensionFileTypeComboBox = new QComboBox(sheet);
        NoExtensionFileTypeComboBox->setObjectName(QStringLiteral("NoExtensionFileTypeComboBox"));
        form->addRow(QStringLiteral("If a file has no extension, &assume that it is of this type"),
                     NoExtensionFileTypeComboBox);
        break;
    }
    case OptionPage::LinkChecking:
        addButton(sheet, "MoreLinkCheckingOptionsBtn",
                  QStringLiteral("&More Link Checking Options in Validator Engine Options..."),
                  &F::MoreLinkCheckingOptionsBtnClick);
        break;
    case OptionPage::ResultsWindow: {
        auto *form = new QFormLayout();
        static_cast<QVBoxLayout *>(sheet->layout())->addLayout(form);
        ResultsFontComboBox = new QFontComboBox(sheet);
        ResultsFontComboBox->setObjectName(QStringLiteral("ResultsFontComboBox"));
        ResultsFontComboBox->setFontFilters(QFontComboBox::ScalableFonts);
        form->addRow(QStringLiteral("&Font to use in Results Window (default: Verdana)"),
                     ResultsFontComboBox);
        break;
    }
    case OptionPage::WebBrowser: {
        auto *form = new QFormLayout();
        static_cast<QVBoxLayout *>(sheet->layout())->addLayout(form);
        PreviewExtensionsEdit = new QLineEdit(sheet);
        PreviewExtensionsEdit->setObjectName(QStringLiteral("PreviewExtensionsEdit"));
        form->addRow(QStringLiteral("E&xtensions to preview:"), PreviewExtensionsEdit);
        break;
    }
    default:
        break;
    }
}

// Returning true ends the handling of the release on the label. Events for other objects, and
// other events for the label, go on to QDialog.
bool TEditorOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FontLabel && event->type() == QEvent::MouseButtonRelease) {
        ChooseFontBtnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The base class handles the event first, then FormShow loads the values, so the controls reflect
// the settings at the time the dialog is shown and not when it was built.
void TEditorOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Finds a box by the object name that buildPage gave it from the table. The result is null when no
// box has that name, so callers test it.
QCheckBox *TEditorOptionsForm::checkBox(const char *control) const
{
    return findChild<QCheckBox *>(QLatin1String(control));
}

// Takes a fresh working copy and sets the controls from it, then opens the requested start page.
// The copy must come first, since everything below reads it, including a page that is filled for
// the first time at the end. Without preferences or interface settings it returns early and the
// controls keep what they had.
void TEditorOptionsForm::FormShow()
{
    if (prg == nullptr || prg->preferences == nullptr || prg->interfaceSettings == nullptr)
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    copy.takeFrom(*prg->preferences, settings);
    // A font that is not installed gives way to one that is; OK stores it then.
    EditorFontSettings &font = copy.options.editorFont;
    if (!QFontDatabase::hasFamily(toQString(font.name)))
        assignQString(font.name, editorFontOf(copy.options).family());
    // An empty name is left empty, because it means that no results font has been chosen. A name
    // that is not installed is replaced in the copy only.
    if (!copy.resultsFontName.isEmpty() &&
        !QFontDatabase::hasFamily(toQString(copy.resultsFontName)))
        assignQString(copy.resultsFontName, resolveEditorFont(QString(), 10, 0).family());

    for (const OptionCheckBox &row : optionCheckBoxes()) {
        if (QCheckBox *box = checkBox(row.control)) {
            // Setting the box must not fire toggled, since the value comes from the working copy
            // and should not be written back to it.
            const QSignalBlocker quiet(box);
            box->setChecked(copy.isChecked(row));
        }
    }
    FocusTimeEdit->setText(QString::number(copy.options.EditorFocusTime));
    TabWidthEdit->setText(QString::number(copy.options.TabWidth));
    IndentWidthEdit->setText(QString::number(copy.options.IndentWidth));
    RightMarginEdit->setText(QString::number(copy.options.RightMargin));
    // The maximum line length is read straight from the interface settings and not from the copy.
    // ApplyChanges writes it back to the same place.
    MaxLineLengthEdit->setText(QString::number(settings.EditorMaxLineLengthToParse));
    PreviewExtensionsEdit->setText(toQString(copy.options.BrowserPreviewExtensions));
    selectRadioEntry(SaveFileFormatRadioGroup,
                     radioEntryOf(OptionRadioGroup::SaveFileFormat, copy.options.SaveFileFormat));
    selectRadioEntry(DocumentChangesRadioGroup,
                     radioEntryOf(OptionRadioGroup::DocumentChanges, copy.options.DocChangeAction));
    if (!copy.resultsFontName.isEmpty())
        ResultsFontComboBox->setCurrentFont(QFont(toQString(copy.resultsFontName)));
    // Reads back what the combo box really shows, which may differ from the stored name or stand
    // for no name at all. ApplyChanges compares against this to tell whether the user picked
    // another font.
    m_shownResultsFont = ResultsFontComboBox->currentFont().family();
    // Applies when the page was filled during an earlier show: its controls still hold the old
    // values and need loading again. On a first show the bit is clear and the fill waits for the
    // visit.
    if (filledPages & kFileTypesFilled) {
        DefaultExtEdit->setText(toQString(copy.options.DefaultFileExtension));
        fillFileTypesPage();
    }
    UpdateFontPreview();

    raise();
    activateWindow();
    if (startPage == kStartFileTypes)
        selectPage(OptionPage::FileTypes);
    else if (startPage == kStartResultsWindow)
        selectPage(OptionPage::ResultsWindow);
    // A requested start page counts once. Marking it used lets a later show keep whatever page was
    // current.
    if (startPage != kNoStartPage)
        startPage = kStartPageUsed;
    // Called directly because the tree signals only when the current item changes. If the wanted
    // page was already current, no signal comes, and the header and page would not be brought up
    // to date.
    EditorOptionsTreeViewChange();
    EditorOptionsTreeView->setFocus();
}

// Falls back to the Editor page when the tree has no current item.
OptionPage TEditorOptionsForm::currentPage() const
{
    const QTreeWidgetItem *item = EditorOptionsTreeView->currentItem();
    return item != nullptr ? static_cast<OptionPage>(item->data(0, kPageRole).toInt())
                           : OptionPage::Editor;
}

// The iterator visits nested nodes as well as top-level ones. Making the node current triggers
// EditorOptionsTreeViewChange through the signal. If no node carries the page, the selection stays
// as it is.
void TEditorOptionsForm::selectPage(OptionPage page)
{
    QTreeWidgetItemIterator it(EditorOptionsTreeView);
    for (; *it != nullptr; ++it) {
        if (static_cast<OptionPage>((*it)->data(0, kPageRole).toInt()) == page) {
            EditorOptionsTreeView->setCurrentItem(*it);
            return;
        }
    }
}

// Brings the stack and the header in line with the tree, then lets EditorOptionsPageControlChange
// fill the page if this is its first visit. The header shows the node's path in the tree, or a
// prompt when the Editor node is current.
void TEditorOptionsForm::EditorOptionsTreeViewChange()
{
    const OptionPage page = currentPage();
    EditorOptionsPageControl->setCurrentIndex(static_cast<int>(page));
    if (page == OptionPage::Editor) {
        HeaderLabel->setText(QStringLiteral("Please select an options page"));
    } else {
        StrStoreW path;
        HeaderLabel->setText(toQString(GetTreeNodePath(path, EditorOptionsTreeView->currentItem())));
    }
    EditorOptionsPageControlChange();
}

// Fills the two costlier pages when they are first opened. The bits also tell other methods
// whether the controls hold real values: ApplyChanges skips the file type fields until
// kFileTypesFilled is set.
void TEditorOptionsForm::EditorOptionsPageControlChange()
{
    const OptionPage page = currentPage();
    if (page == OptionPage::FileTypes && !(filledPages & kFileTypesFilled)) {
        filledPages |= kFileTypesFilled;
        DefaultExtEdit->setText(toQString(copy.options.DefaultFileExtension));
        fillFileTypesPage();
    }
    if (page == OptionPage::FontsAndColors && !(filledPages & kFontsFilled)) {
        // The bit has to be set before the fill, because fillFontsPage ends with
        // UpdateFontPreview, which returns at once while the bit is clear.
        filledPages |= kFontsFilled;
        fillFontsPage();
    }
}

// Rebuilds the list and the combo box from the parser table, skipping empty slots and colour
// schemes. A missing table leaves the list empty and the combo box with its first entry alone.
void TEditorOptionsForm::fillFileTypesPage()
{
    const ParserTable *table = parserSchemeTable();
    // Sorting stays off while rows are added, so that they are not moved about as their texts are
    // set. It is switched on again once the list is complete.
    FileTypesListView->setSortingEnabled(false);
    FileTypesListView->clear();
    NoExtensionFileTypeComboBox->clear();
    // Index 0 stands for no assumed type. It is the choice when the stored id matches no row, and
    // ApplyChanges saves it as an empty id.
    NoExtensionFileTypeComboBox->addItem(QStringLiteral("Unrecognized"));
    int selected = 0;
    for (uint32_t i = 0; table != nullptr && i < table->getCount(); ++i) {
        const parserclass *row = table->getAt(i);
        if (row == nullptr || row->isColourScheme())
            continue;
        if (!row->description.isEmpty()) {
            NoExtensionFileTypeComboBox->addItem(toQString(row->description));
            // The short name must not be empty, or a nameless row would match an empty stored id.
            // The entry just added is the last one: if it is the second type after Unrecognized,
            // count() is 3 and selected becomes 2.
            if (!row->shortName.isEmpty() &&
                toQString(row->shortName)
                        .compare(toQString(copy.options.NoExtensionFileTypeID),
                                 Qt::CaseInsensitive) == 0)
                selected = NoExtensionFileTypeComboBox->count() - 1;
        }
        // This test comes after the combo box part, so a hidden type can still be chosen for files
        // without an extension although it has no row in the list.
        if (row->flags & parserclass::kHidden)
            continue;
        auto *item = new QTreeWidgetItem(FileTypesListView);
        item->setData(kFileTypeColumn, kRowNameRole, toQString(row->shortName));
        showFileTypeRow(item);
    }
    NoExtensionFileTypeComboBox->setCurrentIndex(selected);
    FileTypesListView->setSortingEnabled(true);
    FileTypesListView->sortByColumn(kFileTypeColumn, Qt::AscendingOrder);
    FileTypesListView->header()->resizeSections(QHeaderView::ResizeToContents);
}

// Looks the type up again by the short name kept in the row, so it serves both the first fill and
// the refresh after an edit. If the name is no longer found, the row keeps its old texts.
void TEditorOptionsForm::showFileTypeRow(QTreeWidgetItem *item)
{
    const QString name = item->data(kFileTypeColumn, kRowNameRole).toString();
    const StrStoreW shortName = toStrStoreW(name);
    const parserclass *row =
        findParserScheme(parserSchemeTable(), 1, 0, shortName.getString());
    if (row == nullptr)
        return;
    item->setText(kFileTypeColumn, toQString(row->description));
    item->setText(kOnOffColumn, (row->flags & parserclass::kHighlighting) ? QStringLiteral("On")
                                                                          : QStringLiteral("Off"));
    item->setText(kExtensionsColumn, toQString(row->extensions));
}

// Sets up the sample view once, on the first visit to the page. The editor context comes from the
// main form's installation, and the font and colours follow at the end through UpdateFontPreview.
void TEditorOptionsForm::fillFontsPage()
{
    const EditViewContext &context = m_owner.editorInstallation().context;
    SetupEditView(LMDEditView1, kRoleViewer, context);
    ApplyEditViewOptions(LMDEditView1, kOptionsAll);
    LMDEditView1->setMarginLineNumbers(0, true);
    m_preview = std::make_shared<SciEditDocument>();
    m_preview->setText(kPreviewText);
    PrepareEditDocument(*m_preview, fileinfoclass::kPrepareOutputDocument, context);
    for (int32_t line = 0; line < m_preview->lineCount(); ++line) {
        if (const int kind = previewLineKind(m_preview->lineText(line)); kind > 0)
            (void)m_preview->addMark(EditDocument::kLineMarks,
                                     u"line" + QString::number(line).toStdU16String(), m_preview->lineStart(line),
                                     kind);
    }
    m_preview->setReadOnly(true);
    LMDEditView1->setEditDocument(m_preview);
    UpdateFontPreview();
}

// Shows the font and colours of the working copy, before OK stores them. FormShow calls this on
// every load, so it must do nothing until fillFontsPage has set up the view.
void TEditorOptionsForm::UpdateFontPreview()
{
    if (!(filledPages & kFontsFilled))
        return;
    const prgconfigclass &options = copy.options;
    const QFont font = editorFontOf(options);
    FontLabel->setText(QStringLiteral("Font: %1, %2pt").arg(font.family()).arg(font.pointSize()));
    LMDEditView1->setEditorFont(font);
    LMDEditView1->setTextColours(colourFromBgr(options.EditorFontColor),
                                 colourFromBgr(options.EditorBackgroundColor));
    LMDEditView1->setMarginsForegroundColor(colourFromBgr(options.EditorLineNumberColor));
    // The current line is drawn highlighted here whatever the check box says, so that the chosen
    // highlight color can be seen.
    LMDEditView1->setCaretLineVisible(true);
    LMDEditView1->setCaretLineBackgroundColor(colourFromBgr(options.EditorSelectedLineBgColor));
    SetWhitespaceGlyphs(LMDEditView1, font.family());
}

// Changes one bit of a flag word in the working copy and leaves the others alone. With the word at
// 0x41 and bit 0x80, on gives 0xC1 and off gives 0x41 again.
void TEditorOptionsForm::SetFlagBit(OptionWord word, uint32_t bit, bool on)
{
    uint32_t &bits = copy.word(word);
    bits = on ? (bits | bit) : (bits & ~bit);
}

// Reads the controls that do not update the working copy themselves, then writes the copy to the
// preferences and settings. Writing comes after the reading, since values read later would miss
// the store.
void TEditorOptionsForm::ApplyChanges()
{
    if (prg == nullptr || prg->preferences == nullptr || prg->interfaceSettings == nullptr)
        return;
    interfaceclass &settings = *prg->interfaceSettings;
    prgconfigclass &options = copy.options;
    assignQString(options.BrowserPreviewExtensions, PreviewExtensionsEdit->text());
    takeNumber(RightMarginEdit, NumberRule::AboveOne, options.RightMargin);
    takeNumber(TabWidthEdit, NumberRule::Positive, options.TabWidth);
    takeNumber(IndentWidthEdit, NumberRule::Positive, options.IndentWidth);
    takeNumber(FocusTimeEdit, NumberRule::Positive, options.EditorFocusTime);
    // Goes straight to the settings, as FormShow reads it from there. Text that fails the rule
    // leaves the old length.
    if (const std::optional<int32_t> length =
            acceptedNumber(MaxLineLengthEdit->text(), NumberRule::LineLength))
        settings.EditorMaxLineLengthToParse = static_cast<uint32_t>(*length);
    // Until the page has been visited its combo box and extension field are empty, and reading
    // them would wipe the stored values.
    if (filledPages & kFileTypesFilled) {
        const StrStoreW chosen = toStrStoreW(NoExtensionFileTypeComboBox->currentText());
        const StrStoreW *name =
            NoExtensionFileTypeComboBox->currentIndex() > 0
                ? findParserSchemeName(parserSchemeTable(), 1, chosen.getString(), 0)
                : nullptr;
        // Index 0, or a description that the table no longer knows, stores an empty id. FormShow
        // later shows that as Unrecognized.
        options.NoExtensionFileTypeID = name != nullptr ? *name : StrStoreW();
        assignQString(options.DefaultFileExtension, DefaultExtEdit->text());
    }
    // No stored name means the results pages' own font; it stays so unless a font is chosen.
    const QString resultsFont = ResultsFontComboBox->currentFont().family();
    if (!copy.resultsFontName.isEmpty() || resultsFont != m_shownResultsFont)
        assignQString(copy.resultsFontName, resultsFont);
    // A group with nothing checked reports id -1. When radioValueOf gives no value, the stored
    // number stays, so an unknown setting is not replaced just because the user pressed OK.
    if (const std::optional<int32_t> format = radioValueOf(OptionRadioGroup::SaveFileFormat,
                                                          SaveFileFormatRadioGroup->checkedId()))
        options.SaveFileFormat = *format;
    if (const std::optional<int32_t> action = radioValueOf(
            OptionRadioGroup::DocumentChanges, DocumentChangesRadioGroup->checkedId()))
        options.DocChangeAction = *action;
    copy.writeTo(*prg->preferences, settings);
    // Tested after writeTo, so that it sees the settings as they have just been stored.
    if (settings.Flags3 & 0x40)
        DeleteStoredWebCredentials(this, 2, 0);
}

// The settings are stored before accept, so a caller that acts on the result already finds the new
// values. Cancel goes to reject and skips ApplyChanges.
void TEditorOptionsForm::OKBtnClick()
{
    ApplyChanges();
    accept();
}

// Opens the help topic of the current page. It does nothing when the program is not running or the
// help function is not available.
void TEditorOptionsForm::HelpBtnClick()
{
    if (isProgramRunning() && vyxFn.VyxDisplayHelpW != nullptr)
        vyxFn.VyxDisplayHelpW(static_cast<intptr_t>(winId()), vyx::kHelpTopic,
                              optionPage(currentPage()).help, 0);
}

// Edits a colour in place and returns whether the user accepted. On Cancel the value is untouched,
// so callers can pass a field of the working copy directly and skip the preview update on false.
bool TEditorOptionsForm::chooseColour(uint32_t &value)
{
    QColorDialog dialog(colourFromBgr(value), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    value = bgrFromColour(dialog.currentColor());
    return true;
}

void TEditorOptionsForm::ChooseFontBtnClick()
{
    QFontDialog dialog(editorFontOf(copy.options), this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::MonospacedFonts, false);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return;
    const QFont font = dialog.currentFont();
    EditorFontSettings &settings = copy.options.editorFont;
    assignQString(settings.name, font.family());
    // Qt reports a point size of -1 for a font sized in pixels. The earlier size is kept then.
    if (font.pointSize() > 0)
        settings.size = font.pointSize();
    // The style byte is rebuilt from nothing, so a style that the user switched off is cleared
    // too. A bold italic font gives kBold | kItalic.
    settings.style = static_cast<uint8_t>(
        (font.bold() ? EditorFontSettings::kBold : 0) |
        (font.italic() ? EditorFontSettings::kItalic : 0) |
        (font.underline() ? EditorFontSettings::kUnderline : 0) |
        (font.strikeOut() ? EditorFontSettings::kStrikeOut : 0));
    UpdateFontPreview();
}

void TEditorOptionsForm::FontColorBtnClick()
{
    if (!chooseColour(copy.options.EditorFontColor))
        return;
    UpdateFontPreview();
    if (prg != nullptr && prg->interfaceSettings != nullptr) {
        // ShowNotice gets the live flags and not the copy, so its change lasts without OK. The bit
        // is then brought into the copy, or OK would write back the state from before the notice;
        // the copy's other tip bits stay as they are.
        uint32_t &tips = prg->interfaceSettings->TipFlags;
        m_owner.ShowNotice(this, kFontColorNotice, &tips, kFontColorNoticeBit, 0);
        // The notice is shown once, whether this dialog ends with OK or Cancel.
        copy.TipFlags = (copy.TipFlags & ~kFontColorNoticeBit) | (tips & kFontColorNoticeBit);
    }
}

void TEditorOptionsForm::BackgroundColorBtnClick()
{
    if (chooseColour(copy.options.EditorBackgroundColor))
        UpdateFontPreview();
}

void TEditorOptionsForm::LineNumberColorBtnClick()
{
    if (chooseColour(copy.options.EditorLineNumberColor))
        UpdateFontPreview();
}

// Offers to switch on the option that a newly chosen color depends on. Nothing is asked when the
// box is already checked or cannot be found.
void TEditorOptionsForm::askToEnableHighlighting(const char *control, const char16_t *question,
                                                 const char16_t *caption)
{
    QCheckBox *box = checkBox(control);
    if (box == nullptr || box->isChecked())
        return;
    StrStoreW message(question);
    message.append(u"\n\nDo you want to enable this option now?");
    // Checking the box fires toggled, and the handler from buildPage sets the flag in the working
    // copy. No separate write is needed here, and the option is stored with OK like the rest.
    if (TaskMessageBox(this, message.getString(), caption, MB_SETFOREGROUND |
                       MB_ICONINFORMATION | MB_YESNO) == IDYES)
        box->setChecked(true);
}

void TEditorOptionsForm::HighlightColorBtnClick()
{
    if (!chooseColour(copy.options.EditorSelectedLineBgColor))
        return;
    UpdateFontPreview();
    askToEnableHighlighting(
        "HighlightCurrentLineCheckBox",
        u"For highlighting to work, the 'highlight current line' option must be enabled. This "
        u"option is currently disabled.",
        u"Tessaline: Enable Current Line Highlighting?");
}

void TEditorOptionsForm::FocusColorBtnClick()
{
    if (!chooseColour(copy.options.EditorFocusLineBgColor))
        return;
    UpdateFontPreview();
    askToEnableHighlighting(
        "HighlightFocusLineCheckBox",
        u"For focus highlighting to work, the 'highlight focus line' option must be enabled. This "
        u"option is currently disabled.",
        u"Tessaline: Enable Focus Line Highlighting?");
}

// Hands the flag in the working copy to the spell checker, changing its live spelling bit and
// keeping its other options. Without a spell checker it does nothing.
void TEditorOptionsForm::PushLiveSpellingOption()
{
    if (SpellChecker *spelling = spellChecker()) {
        const uint32_t options = spelling->options();
        spelling->setOptions((copy.Flags3 & 0x80) ? (options | SpellChecker::kLiveSpelling)
                                                  : (options & ~SpellChecker::kLiveSpelling));
    }
}

// The opposite direction: takes the option as the spell checker now reports it and puts it in the
// working copy, the program's live flags and the check box. All three must agree, or a later OK
// would write back an outdated flag.
void TEditorOptionsForm::PullLiveSpellingOption()
{
    SpellChecker *spelling = spellChecker();
    if (spelling == nullptr)
        return;
    const bool on = spelling->options() & SpellChecker::kLiveSpelling;
    SetFlagBit(OptionWord::Flags3, 0x80, on);
    if (prg != nullptr && prg->interfaceSettings != nullptr) {
        uint32_t &live = prg->interfaceSettings->Flags3;
        live = on ? (live | 0x80) : (live & ~0x80u);
    }
    if (QCheckBox *box = checkBox("LiveSpellingCheckBox")) {
        // The box is only being brought up to date, so its signals are held back.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
}

// Stores the click in the copy, pushes it to the spell checker and reads the result back, so the
// box ends up showing what the checker really holds. Without a checker the click still lands in
// the copy and is stored with OK.
void TEditorOptionsForm::LiveSpellingCheckBoxClick()
{
    if (QCheckBox *box = checkBox("LiveSpellingCheckBox"))
        SetFlagBit(OptionWord::Flags3, 0x80, box->isChecked());
    PushLiveSpellingOption();
    PullLiveSpellingOption();
}

// The push comes first so that the validator's dialog opens with the state shown here. The pull
// afterwards picks up a change made to live spelling while it was open.
void TEditorOptionsForm::openValidatorOptions(int32_t pageBits)
{
    PushLiveSpellingOption();
    (void)OpenValidatorOptions(this, pageBits);
    PullLiveSpellingOption();
}

void TEditorOptionsForm::ValidatorSpellingOptionsBtnClick()
{
    (void)OpenValidatorOptions(this, 1024);
}

// Same push and pull as in openValidatorOptions, around the validator's own spelling window. If
// that function is not available, the two calls still leave the box and the checker in agreement.
void TEditorOptionsForm::MoreSpellingOptionsBtnClick()
{
    PushLiveSpellingOption();
    if (vyxFn.VyxSpellCheckW != nullptr)
        (void)vyxFn.VyxSpellCheckW(static_cast<intptr_t>(winId()), vyx::kSpellOptionsWindow,
                                   nullptr, 0);
    PullLiveSpellingOption();
}

void TEditorOptionsForm::AddFileAssociationsBtnClick()
{
    (void)AddFileAssociations(this, false, true);
}

void TEditorOptionsForm::RemoveFileAssociationsBtnClick()
{
    (void)RemoveFileAssociations(this, true);
}

void TEditorOptionsForm::EditSelectedRowBtnClick()
{
    QTreeWidgetItem *item = FileTypesListView->currentItem();
    // A list can have a current item that is not selected, so both are checked before a row is
    // taken as the user's choice.
    if (item == nullptr || !item->isSelected()) {
        TaskMessageBox(this, u"Please select a row to edit.", u"Tessaline: Select Row",
                       MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OK);
        return;
    }
    const StrStoreW shortName = toStrStoreW(item->data(kFileTypeColumn, kRowNameRole).toString());
    // The parser is looked up by the name stored in the row, because the list keeps no pointers
    // into the table. If the name is not found, there is nothing to edit.
    parserclass *row = findParserScheme(parserSchemeTable(), 1, 0, shortName.getString());
    if (row == nullptr)
        return;
    TEditParserForm dialog(this);
    dialog.LoadParser(row);
    // The row's texts are refreshed after an accepted edit alone. The list is not filled again, so
    // the selection stays.
    if (RunModalDialog(dialog) == QDialog::Accepted)
        showFileTypeRow(item);
}

void TEditorOptionsForm::MoreLinkCheckingOptionsBtnClick()
{
    openValidatorOptions(32);
}

void TEditorOptionsForm::ValidatorEngineOptionsBtnClick()
{
    openValidatorOptions(4);
}
