/*
 * Lets the user edit the Batch Wizard's options on a working copy and puts that copy in force on
 * OK. The tables at the top describe the pages, tree nodes, check boxes and tools, and
 * buildControls turns them into widgets. FormShow must run before each showing: it refreshes copy
 * from the program's settings and loads the controls from it. Check boxes and file buttons change
 * copy at once, while text fields and combo boxes are read in applyOptions, which finally assigns
 * copy to the shared settings. Cancel skips that step, and the next FormShow overwrites the
 * leftovers.
 */
#include "batchwizard/twizoptform.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/desktop/shellopen.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/taskmessagebox.h"
#include "app/windows/treehelpers.h"
#include "app/windows/windowplacement.h"
#include "batchwizard/wizarddialogs.h"
#include "batchwizard/wizardoptionnumbers.h"
#include "validator/vyx_api.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pages, in the stack's order.
enum Page {
    // These values are used as indexes into kPageNames, kHelpTopics and the pages vector, as
    // positions in the stack and as the numbers kept in the tree items. A new page therefore needs
    // an entry at the same position in both arrays.
    Limits,
    Miscellaneous,
    // Holds only a prompt. It is used for "Report Options", a heading without options of its own,
    // and when no tree node is selected.
    Blank,
    FileOptions,
    LinkReport,
    ReportFormat,
    IncludeReports,
    Tool,
    WhenDone,
    WhenRunning
};

// Object names in the order of Page. buildControls adds one page per entry, so this order decides
// the stack index of each page, and currentPageName returns these names.
const char *const kPageNames[] = {"LimitsSheet",
                                  "MiscellaneousSheet",
                                  "BlankSheet",
                                  "ReportingFileOptionsSheet",
                                  "ReportingLinksSheet",
                                  "ReportFormatSheet",
                                  "IncludeReportsSheet",
                                  "ToolSheet",
                                  "JobDoneSheet",
                                  "JobRunningSheet"};

// Help topics in the order of Page, looked up by the current stack index. The Blank entry is the
// same general topic that HelpBtnClick falls back to.
const char16_t *const kHelpTopics[] = {u"wizard_options_limits_node.htm",
                                       u"wizard_options_miscellaneous_node.htm",
                                       u"wizard_options.htm",
                                       u"wizard_options_file_options_node.htm",
                                       u"wizard_options_link_report_node.htm",
                                       u"wizard_options_report_format_node.htm",
                                       u"wizard_options_include_reports_node.htm",
                                       u"wizard_options_tool_to_use_node.htm",
                                       u"wizard_options_when_done_node.htm",
                                       u"wizard_options_when_running_node.htm"};

// Tree nodes: text, parent text (none for a top node), page.
struct Node
{
    // Serves as a key as well as a label: children find their parent by it, and selectPage looks
    // for "Tool to Use" and "Limits" by exact text, so a rename has to be made there too.
    const char *text;
    // Has to name a top-level node that stands earlier in kNodes, because buildControls looks for
    // the parent among the nodes it has made so far.
    const char *parent;
    Page page;
};

// Read from top to bottom when the tree is built, so "Report Options" must come before its four
// children.
const Node kNodes[] = {
    {"Limits", nullptr, Limits},
    {"Miscellaneous", nullptr, Miscellaneous},
    {"Report Options", nullptr, Blank},
    {"File Options", "Report Options", FileOptions},
    {"Link Report", "Report Options", LinkReport},
    {"Report Format", "Report Options", ReportFormat},
    {"Include Reports", "Report Options", IncludeReports},
    {"Tool to Use", nullptr, Tool},
    {"When Done", nullptr, WhenDone},
    {"When Running", nullptr, WhenRunning},
};

// One check box: the bit of Flags40 (or Flags2) it holds.
struct CheckBinding
{
    // The object name of the box, by which checkBox finds it.
    const char *name;
    const char16_t *caption;
    Page page;
    // True if the bit belongs to Flags2, false for Flags40. The same mask can occur in both words:
    // 0x40 is the unchecked-links option in Flags40 and the master link report in Flags2.
    bool flags2;
    // A mask with a single bit, used by one entry per flag word. Two entries sharing a bit in the
    // same word would overwrite each other's setting.
    uint32_t bit;
};

// Entry i belongs to m_checkBoxes[i], since buildControls makes one box per entry in this order.
// Within a page it is also the order on screen, so entries can be moved as long as this one table
// feeds both.
const CheckBinding kChecks[] = {
    {"AutoSetIFlagCheckBox",
     u"Automatically set the &I flag to include subfolders when adding a folder target "
     u"(default: checked)",
     Miscellaneous, false, 0x400000},
    {"AutoFollowLinksCheckbox",
     u"Automatically set the &follow links option when targets are added (default: unchecked)",
     Miscellaneous, false, 0x400},
    {"AutoAutoSizeCheckBox",
     u"Automatically AutoSize &columns when a new target list is loaded (default: checked)",
     Miscellaneous, false, 0x40000},
    {"DCOpenInEditorCheckBox",
     u"&Double-click a target to open it in editor; uncheck to open target properties "
     u"(default: checked)",
     Miscellaneous, false, 0x200000},
    {"EnableLinkCheckingCheckBox",
     u"&Enable link checking (and generate link reports) when validating (default: unchecked)",
     Tool, false, 0x20},
    {"AutoDeleteReportFiles",
     u"&Automatically delete old report files before generating a new report (default: "
     u"checked)",
     FileOptions, true, 0x4},
    {"MasterLinkReportCheckBox",
     u"Generate a &Master Link Report (list of error links and list of warning links) "
     u"(default: checked)",
     LinkReport, true, 0x40},
    {"AlwaysGenerateLinkReportCheckBox",
     u"&Always generate a link report (even for documents with no errors or warnings) "
     u"(default: unchecked)",
     LinkReport, false, 0x100},
    {"ActuallyLinkCheckBox",
     u"&Link each link in the link report to the link it represents (default: checked)",
     LinkReport, false, 0x100000},
    {"IncludeFailedLinksCheckBox",
     u"Error links (&404 errors and missing files) (default: checked)", LinkReport, false,
     0x80000},
    {"IncludeWarningLinksCheckBox", u"&Warning links (default: checked)", LinkReport, false,
     0x1000000},
    {"IncludeNotCheckedLinksCheckBox", u"&Not checked links (default: unchecked)", LinkReport,
     false, 0x40},
    {"IncludePassedLinksCheckBox", u"&OK links (default: unchecked)", LinkReport, false, 0x80},
    {"IncludeOrderColumnCheckBox", u"Or&der (default: checked)", LinkReport, true, 0x400},
    {"IncludeLineCharColumnCheckBox", u"Line:Cha&r (default: checked)", LinkReport, true, 0x200},
    {"IncludeBytesColumnCheckBox", u"&Bytes (default: checked)", LinkReport, true, 0x2},
    {"IncludeContentTypeColumnCheckBox", u"&Content-Type (default: unchecked)", LinkReport, true,
     0x10000},
    {"IncludeErrorsCheckBox", u"&Errors", ReportFormat, false, 0x1},
    {"IncludeWarningsCheckBox", u"&Warnings", ReportFormat, false, 0x2},
    {"IncludeMessagesCheckBox", u"&Messages", ReportFormat, false, 0x4},
    {"MultipleHTMLPageReport",
     u"&Generate a multiple page report (recommended) (default: checked)", ReportFormat, false,
     0x10},
    {"AppendMSGID",
     u"Append message IDs to the message text (\"[MSGID:xxx]\" or \"[MSGID:NONE]\") (default: "
     u"unchecked)",
     ReportFormat, true, 0x20000},
    {"CombineMessagesCheckBox",
     u"&Combine similar messages into one message with a list of repeated locations (default: "
     u"checked)",
     ReportFormat, true, 0x800},
    {"IncludeGrandTotalReportCheckBox",
     u"Gran&d Totals Report (total docs processed, total errs, warns, etc.) (default: checked)",
     IncludeReports, false, 0x8000000},
    {"IncludeSummaryCheckBox",
     u"&Summary Report (list of docs containing 1) errors, 2) warnings, 3) no errors or "
     u"warnings) (default: checked)",
     IncludeReports, false, 0x8000},
    {"IncludeNoErrorsWarningsDocsInSummaryCheckBox",
     u"In Summary Report, list documents containing &no errors or warnings or no bad links "
     u"(default: checked)",
     IncludeReports, false, 0x4000000},
    {"OnlyErrorOrWarningResultsCheckBox",
     u"Include Message Repor&ts only for documents containing errors or warnings (default: "
     u"checked)",
     IncludeReports, false, 0x8},
    {"IncludeDupMetaDescsCheckBox",
     u"'Duplicate Meta Descriptions' Report ('Validate' tool only) (default: checked)",
     IncludeReports, true, 0x100},
    {"IncludeDupPageTitlesCheckBox",
     u"'D&uplicate Page Titles' Report ('Validate' tool only) (default: checked)", IncludeReports,
     true, 0x80},
    {"IncludeImpMessagesCheckBox",
     u"'&Important Messages/Errors From Job Run' Report (default: checked)", IncludeReports, true,
     0x10},
    {"AutoDeselectCheckBox",
     u"After validating, set process to '&No' if target has no errors, warnings, or bad links "
     u"(default: checked)",
     WhenDone, false, 0x20000},
    {"AutoOpenHTMLReportCheckBox",
     u"&Automatically open the report when finished (default: checked)", WhenDone, false,
     0x10000},
    {"VerboseCheckBox",
     u"Display &verbose messages in the Batch Progress tab (displays more messages) (default: "
     u"unchecked)",
     WhenRunning, false, 0x200},
    {"RedirectedLinkErrorMessageCheckbox",
     u"Treat re&directed URL messages as errors in the Batch Progress Tab (default: "
     u"unchecked)",
     WhenRunning, true, 0x1},
    {"CheckMemoryCheckBox",
     u"Check &memory and stop if it's getting too low (otherwise program may crash) (default: "
     u"checked)",
     WhenRunning, true, 0x8},
    {"ShowProgressCheckBox", u"Show &progress bar for Batch Wizard operations", WhenRunning, false,
     0x2000000},
};

// The tool list in its order, with the tool numbers.
const std::pair<const char *, int32_t> kTools[] = {
    {"Validator", 1},        {"Link check", 7},           {"Spell check", 8},
    {"Template", 6},         {"Convert file format", 5},  {"Lowercase", 3},
    {"Uppercase", 2},        {"Remove tags", 4},          {"Quote attribute values", 9},
    {"HTML Tidy (with dialog)", 10}, {"HTML Tidy (no dialog)", 11},
};

// The bit of the "MultipleHTMLPageReport" entry in kChecks, within Flags40. The two must stay
// equal, or a click on that box no longer switches the fields that depend on it.
constexpr uint32_t kMultiplePageBit = 0x10;

// The cast relies on addPage, which gives each page a QVBoxLayout.
QVBoxLayout *pageLayout(QWidget &page)
{
    return static_cast<QVBoxLayout *>(page.layout());
}

} // namespace

// Builds the controls, then places the window: at the stored position if there is one, otherwise
// at a position worked out from the owner's window. Without interface settings neither happens and
// the size set here stands. Option values are not loaded here; that is FormShow's work.
TWizOptForm::TWizOptForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WizOptForm"));
    setWindowTitle(QStringLiteral("Tessaline Pro Batch Wizard Options"));
    resize(734, 462);
    setMinimumSize(750, 442);
    buildControls();
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    StrStoreExW &stored = prg->interfaceSettings->BatchWizardOptionsFormPosition;
    if (!stored.isEmpty()) {
        RestoreFormPlacement(stored, this);
        return;
    }
    // The computed place is written as a placement string so that it goes through the same restore
    // call as a stored one. With no owner and a default window size of at least 750 by 500 it
    // reads "1,4,50,50,750,500,". It is a local string, so the settings receive a placement only
    // when the destructor saves one.
    StrStoreExW placement;
    const QRect place = defaultPlacement(owner != nullptr ? owner->window() : nullptr,
                                         currentScreenMetrics().desktop);
    placement.setString(QStringLiteral("1,4,%1,%2,%3,%4,")
                            .arg(place.left())
                            .arg(place.top())
                            .arg(place.width())
                            .arg(place.height())
                            .toStdU16String()
                            .c_str());
    RestoreFormPlacement(placement, this);
}

// Works out the first placement: the default window size, capped at 750 by 500, centred on the
// wizard, or at 50,50 when there is no wizard. The wizard should be a top-level window, because
// only then is its geometry in desktop coordinates; the constructor passes owner->window() for
// that reason.
QRect TWizOptForm::defaultPlacement(const QWidget *wizard, const QRect &desktop)
{
    int width = 0;
    int height = 0;
    GetDefaultWindowSize(width, height);
    width = std::min(width, 750);
    height = std::min(height, 500);
    if (wizard == nullptr)
        return QRect(50, 50, width, height);
    const QRect over = wizard->geometry();
    // Centred on the wizard; wider (or taller) than the wizard and past the desktop's edge, it
    // starts at the wizard's edge instead of the screen's.
    const auto along = [](int start, int length, int size, int desktopStart) {
        // With a wizard at 200 and 600 wide, a dialog of 750 starts at 200 - 75 = 125. With the
        // wizard at 20 the result would be -55; on a desktop that starts at 0 this is past the
        // edge, so the dialog starts at 20, the wizard's own edge. A wizard that itself lies past
        // the edge gives the desktop's edge.
        const int centred = start + (length - size) / 2;
        return centred < desktopStart ? std::max(start, desktopStart) : centred;
    };
    return QRect(along(over.left(), over.width(), width, desktop.left()),
                 along(over.top(), over.height(), height, desktop.top()), width, height);
}

// Saves the placement once, when the form is destroyed. From then on the constructor finds a
// stored string and no longer computes a default.
TWizOptForm::~TWizOptForm()
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        SaveFormPlacement(prg->interfaceSettings->BatchWizardOptionsFormPosition, this, 0);
}

// Appends a page to the stack, so the order of the calls fixes the page numbers. buildControls
// must call it once per kPageNames entry before it indexes pages by Page.
QWidget *TWizOptForm::addPage(const char *name)
{
    auto *page = new QWidget(WizardOptionsPageControl);
    page->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(page);
    WizardOptionsPageControl->addWidget(page);
    return page;
}

// Adds a label and a digits-only field to the end of a page. The pattern limits neither length nor
// range; the text is judged later, when applyOptions hands it to applyWizardOptionNumbers.
QLineEdit *TWizOptForm::addNumberField(QWidget &page, const char *name, const char16_t *label)
{
    auto *caption = new QLabel(QString::fromUtf16(label), &page);
    auto *field = new QLineEdit(&page);
    field->setObjectName(QString::fromLatin1(name));
    // Digits only; an empty field keeps the option as it was.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")),
                                                        field));
    // The buddy link makes the letter marked with & in the label move the focus to this field.
    caption->setBuddy(field);
    pageLayout(page)->addWidget(caption);
    pageLayout(page)->addWidget(field);
    // Remembers the label on the field itself, so that buildControls can fetch it again and grey
    // it out together with the field.
    field->setProperty("caption", QVariant::fromValue<QObject *>(caption));
    return field;
}

// Creates all widgets from the tables, without option values. Page layouts fill from top to
// bottom, so the order of the blocks matters: fields made before the kChecks loop stand above the
// check boxes of their page, and those made after it stand below.
void TWizOptForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout();
    WizardOptionsTreeView = new QTreeWidget(this);
    WizardOptionsTreeView->setObjectName(QStringLiteral("WizardOptionsTreeView"));
    WizardOptionsTreeView->setHeaderHidden(true);
    WizardOptionsTreeView->setMaximumWidth(200);
    for (const Node &node : kNodes) {
        QTreeWidgetItem *item = nullptr;
        if (node.parent == nullptr) {
            item = new QTreeWidgetItem(WizardOptionsTreeView);
        } else {
            // Without the recursive flag this searches top-level nodes only, so the tree can be
            // two levels deep and no more. If the parent is not found, value(0) gives null and the
            // item never appears in the tree.
            const QList<QTreeWidgetItem *> parents = WizardOptionsTreeView->findItems(
                QString::fromLatin1(node.parent), Qt::MatchExactly);
            item = new QTreeWidgetItem(parents.value(0));
        }
        item->setText(0, QString::fromLatin1(node.text));
        // The page number travels with the item, and WizardOptionsTreeViewChange reads it back
        // from this role to switch the stack.
        item->setData(0, Qt::UserRole, static_cast<int>(node.page));
    }
    // Must come before the column is measured, because children of a collapsed node would not
    // count toward its width.
    WizardOptionsTreeView->expandAll();
    // Every node whole: the pages took all but a sliver of the width from the tree.
    WizardOptionsTreeView->resizeColumnToContents(0);
    // Column, both frame edges and one spare character: a column of 150, a frame of 1 and a
    // character width of 6 give 150 + 2 + 6 = 158.
    WizardOptionsTreeView->setMinimumWidth(WizardOptionsTreeView->columnWidth(0) +
                                           2 * WizardOptionsTreeView->frameWidth() +
                                           WizardOptionsTreeView->fontMetrics().averageCharWidth());
    // The maximum was set to 200 above. If long node texts or a large font push the minimum to
    // 230, the maximum is raised to 230 as well, so that the two never contradict each other.
    WizardOptionsTreeView->setMaximumWidth(
        std::max(WizardOptionsTreeView->minimumWidth(), WizardOptionsTreeView->maximumWidth()));
    middle->addWidget(WizardOptionsTreeView);

    auto *right = new QVBoxLayout();
    BWOTopLabel = new QLabel(QStringLiteral("Batch Wizard Options"), this);
    BWOTopLabel->setObjectName(QStringLiteral("BWOTopLabel"));
    QFont bold = BWOTopLabel->font();
    bold.setBold(true);
    BWOTopLabel->setFont(bold);
    // A label does not paint its background role by itself; without this the heading would have
    // highlighted text but no highlighted bar.
    BWOTopLabel->setAutoFillBackground(true);
    BWOTopLabel->setBackgroundRole(QPalette::Highlight);
    BWOTopLabel->setForegroundRole(QPalette::HighlightedText);
    right->addWidget(BWOTopLabel);
    WizardOptionsPageControl = new QStackedWidget(this);
    WizardOptionsPageControl->setObjectName(QStringLiteral("WizardOptionsPageControl"));
    right->addWidget(WizardOptionsPageControl, 1);
    middle->addLayout(right, 1);
    layout->addLayout(middle, 1);

    std::vector<QWidget *> pages;
    for (const char *name : kPageNames)
        pages.push_back(addPage(name));

    QWidget &limits = *pages[Limits];
    auto *extensionsLabel = new QLabel(
        QStringLiteral("&Default target extensions to follow when following links:"), &limits);
    DefaultLinkFollowExtensionsEdit = new QLineEdit(&limits);
    DefaultLinkFollowExtensionsEdit->setObjectName(QStringLiteral("DefaultLinkFollowExtensionsEdit"));
    extensionsLabel->setBuddy(DefaultLinkFollowExtensionsEdit);
    pageLayout(limits)->addWidget(extensionsLabel);
    pageLayout(limits)->addWidget(DefaultLinkFollowExtensionsEdit);
    MaximumTargetsEdit = addNumberField(
        limits, "MaximumTargetsEdit",
        u"Max &targets (stop adding targets after this number is reached) (default: 1000)");
    MaximumHTTPRequests = addNumberField(limits, "MaximumHTTPRequests",
                                         u"Max concurrent &HTTP requests (default: 10)");
    URLTimeout = addNumberField(limits, "URLTimeout", u"&URL timeout (seconds) (default: 60)");
    PreRequestWait = addNumberField(
        limits, "PreRequestWait",
        u"&Wait time before each URL request (milliseconds) (default: 0)");

    auto *blankText = new QLabel(
        QStringLiteral("Please select a page that contains options to configure."), pages[Blank]);
    pageLayout(*pages[Blank])->addWidget(blankText);

    QWidget &files = *pages[FileOptions];
    // The table holds the addresses of the member pointers, because the loop creates each edit and
    // stores it in its member.
    const std::tuple<QLineEdit **, const char *, const char *> fileFields[] = {
        {&HTMLReportFilenameEdit, "HTMLReportFilenameEdit", "&HTML report filename (root page):"},
        {&HTMLReportCSSFilenameEdit, "HTMLReportCSSFilenameEdit",
         "Use external &CSS file to change look:"},
        {&HTMLReportFooterFilenameEdit, "HTMLReportFooterFilenameEdit",
         "Use external HTML file for &report footers (default footer used if blank):"},
    };
    // Counts the rows 0, 1, 2. The order must match kBrowse and the fields array in browseFile,
    // which take this number as their index.
    int which = 0;
    for (const auto &[slot, name, label] : fileFields) {
        auto *caption = new QLabel(QString::fromLatin1(label), &files);
        auto *row = new QHBoxLayout();
        *slot = new QLineEdit(&files);
        (*slot)->setObjectName(QString::fromLatin1(name));
        caption->setBuddy(*slot);
        auto *browse = new QToolButton(&files);
        browse->setText(QStringLiteral("..."));
        // which is captured by value, so each button keeps the number of its own row while the
        // counter moves on.
        connect(browse, &QToolButton::clicked, this, [this, which] { browseFile(which); });
        row->addWidget(*slot, 1);
        row->addWidget(browse);
        pageLayout(files)->addWidget(caption);
        pageLayout(files)->addLayout(row);
        ++which;
    }

    QWidget &tool = *pages[Tool];
    ToolComboBox = new QComboBox(&tool);
    ToolComboBox->setObjectName(QStringLiteral("ToolComboBox"));
    ToolComboBox->setMaxVisibleItems(15);
    // The tool number is stored as item data, and FormShow finds the entry by it. The list order
    // is free, since the numbers do not follow it.
    for (const auto &[name, number] : kTools)
        ToolComboBox->addItem(QString::fromLatin1(name), number);
    ToolSubtypeComboBox = new QComboBox(&tool);
    ToolSubtypeComboBox->setObjectName(QStringLiteral("ToolSubtypeComboBox"));
    ToolSubtypeComboBox->setMaxVisibleItems(15);
    ToolToUseLabel = new QLabel(&tool);
    ToolToUseLabel->setObjectName(QStringLiteral("ToolToUseLabel"));
    ToolToUseLabel->setWordWrap(true);
    pageLayout(tool)->addWidget(ToolComboBox);
    pageLayout(tool)->addWidget(ToolSubtypeComboBox);
    // Connected only after the items and the label exist. Adding the first item already moves the
    // index from -1 to 0, and ToolComboBoxChange would then use a label that had not been made.
    connect(ToolComboBox, &QComboBox::currentIndexChanged, this, [this] { ToolComboBoxChange(); });

    for (const CheckBinding &binding : kChecks) {
        auto *box = new QCheckBox(QString::fromUtf16(binding.caption), pages[binding.page]);
        box->setObjectName(QString::fromLatin1(binding.name));
        pageLayout(*pages[binding.page])->addWidget(box);
        // Kept in step with kChecks: one push for each entry, with none skipped. bindCheckBoxes
        // and FormShow both pair box and entry by index alone.
        m_checkBoxes.push_back(box);
    }
    // This box is created so that the indexes stay in step, then hidden and disabled. FormShow
    // still loads it, but as nobody can click it, its bit passes from the settings through copy
    // and back unchanged.
    checkBox("ShowProgressCheckBox")->setVisible(false);
    checkBox("ShowProgressCheckBox")->setEnabled(false);
    // Added after the loop so that the note stands under the link-checking box and not between it
    // and the combo boxes.
    pageLayout(tool)->addWidget(ToolToUseLabel);
    pageLayout(*pages[LinkReport])
        ->addWidget(new QLabel(
            QStringLiteral("NOTE: Link checking must be enabled to generate link reports."),
            pages[LinkReport]));

    QWidget &format = *pages[ReportFormat];
    SourceSpreadEdit = addNumberField(
        format, "SourceSpreadEdit",
        u"\"Spread\" for s&ource document lines (number of characters before and after) "
        u"(default: 150)");
    NavSpreadEdit = addNumberField(
        format, "NavSpreadEdit",
        u"\"Spre&ad\" for report navigation links for multiple page reports (default: 3)");
    ReportsPerPageEdit = addNumberField(
        format, "ReportsPerPageEdit",
        u"&Reports per page for multiple page reports (default: 10)");
    // Both fields make sense only for multiple page reports, so each goes into the list with its
    // label. The source spread field is left out and stays enabled.
    for (QLineEdit *field : {NavSpreadEdit, ReportsPerPageEdit}) {
        m_multiplePageControls.push_back(field);
        m_multiplePageControls.push_back(
            qobject_cast<QWidget *>(field->property("caption").value<QObject *>()));
    }
    // The stretch has to be the last item on each page. It takes up the free height, so the
    // controls stay together at the top.
    for (QWidget *page : pages)
        pageLayout(*page)->addStretch(1);
    bindCheckBoxes();

    auto *buttons = new QHBoxLayout();
    auto *engine = new QPushButton(QStringLiteral("Validator Engine Options"), this);
    engine->setObjectName(QStringLiteral("VEOButton"));
    connect(engine, &QPushButton::clicked, this, [this] { (void)OpenValidatorOptions(this, 0); });
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(engine);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(WizardOptionsTreeView, &QTreeWidget::currentItemChanged, this,
            [this] { WizardOptionsTreeViewChange(); });
}

// Makes each click write its bit straight into copy. It listens to clicked, which setChecked does
// not emit, so loading the boxes in FormShow neither writes to copy nor brings up the notice. The
// lambdas may keep a reference to their entry because kChecks lives as long as the program.
void TWizOptForm::bindCheckBoxes()
{
    for (size_t i = 0; i < m_checkBoxes.size(); ++i) {
        const CheckBinding &binding = kChecks[i];
        connect(m_checkBoxes[i], &QCheckBox::clicked, this, [this, &binding](bool checked) {
            uint32_t &word = binding.flags2 ? copy.Flags2 : copy.Flags40;
            // Only the entry's own bit changes: with a word of 0x30, unticking 0x10 leaves 0x20.
            // The shared settings do not see this until OK.
            word = checked ? (word | binding.bit) : (word & ~binding.bit);
            // The word has to be tested as well as the bit, because 0x10 in Flags2 is a different
            // option, the important messages report.
            if (!binding.flags2 && binding.bit == kMultiplePageBit) {
                // The notice appears when the option is switched off, not when it is switched on.
                // It needs both the interface settings, whose TipFlags it is given, and the main
                // window's services; without them the option still changes, only silently.
                if (!checked && prg != nullptr && prg->interfaceSettings != nullptr)
                    if (MainWindowServices *main = mainWindowServices())
                        main->ShowNotice(
                            this,
                            u"You've turned off multiple page reports.\n\nPlease note that single "
                            u"page reports are only recommended for small jobs.\n\nSingle page "
                            u"reports can be very large (or too large) for bigger "
                            u"jobs.\n\nAdditionally, you may have trouble viewing the report in a "
                            u"web browser if the report file is too large.",
                            &prg->interfaceSettings->TipFlags, 0x1000000, 0);
                // Called for both directions and after the bit was changed, since it reads copy
                // and not the box.
                updateMultiplePageControls();
            }
        });
    }
}

// Finds a box by its object name and returns null for an unknown one, so a caller that uses the
// result directly must pass a name from kChecks.
QCheckBox *TWizOptForm::checkBox(const char *name) const
{
    for (QCheckBox *box : m_checkBoxes)
        if (box->objectName() == QLatin1String(name))
            return box;
    return nullptr;
}

// Enables the multiple page fields and their labels according to the bit in copy. Callers must
// bring copy up to date first, as both FormShow and the click handler do.
void TWizOptForm::updateMultiplePageControls()
{
    for (QWidget *control : m_multiplePageControls)
        if (control != nullptr)
            control->setEnabled(copy.Flags40 & kMultiplePageBit);
}

// Loads everything afresh before each showing. copy has to be assigned first, because the rest
// reads only from it. Values are set from code here, so handlers that a user's click would have
// run are called directly.
void TWizOptForm::FormShow()
{
    // Also throws away whatever a cancelled session left in copy. Without wizard settings copy
    // keeps the values it has.
    if (prg != nullptr && prg->batchWizard != nullptr)
        copy.assign(*prg->batchWizard);
    int toolIndex = ToolComboBox->findData(copy.tool);
    // A tool number that is not in the list gives -1 from findData and falls back to the first
    // entry, the Validator.
    ToolComboBox->setCurrentIndex(toolIndex >= 0 ? toolIndex : 0);

    // The list is rebuilt on each show, so it is emptied first; otherwise a second show would list
    // each type twice.
    ToolSubtypeComboBox->clear();
    ToolSubtypeComboBox->addItem(QStringLiteral("Full"));
    const int32_t config = editorConfigHandle();
    // Without a configuration or the two engine functions the list holds "Full" alone, and the
    // dialog still works.
    if (config >= 0 && vyxFn.VyxGetIntegerEZ != nullptr && vyxFn.VyxGetString2W != nullptr) {
        const int32_t count = vyxFn.VyxGetIntegerEZ(config, vyx::kCfgModeCount);
        // Starts at 1 because entry 0 is the "Full" added above. A count of 4 therefore adds modes
        // 1, 2 and 3; a mode with a null or empty name is left out.
        for (int32_t i = 1; i < count; ++i)
            if (const char16_t *name = vyxFn.VyxGetString2W(config, vyx::kCfgModeName, i);
                name != nullptr && name[0] != 0)
                ToolSubtypeComboBox->addItem(QString::fromUtf16(name));
    }
    // The match covers the whole name but ignores case. A stored name that is no longer offered
    // selects "Full", and OK then stores "Full" in its place.
    const int subtype =
        ToolSubtypeComboBox->findText(toQString(copy.JobSubtype), Qt::MatchFixedString);
    ToolSubtypeComboBox->setCurrentIndex(subtype >= 0 ? subtype : 0);
    // Called directly because the combo box signals only a change of index, and the tool may be
    // the same as on the last show.
    ToolComboBoxChange();

    for (size_t i = 0; i < m_checkBoxes.size(); ++i) {
        const uint32_t word = kChecks[i].flags2 ? copy.Flags2 : copy.Flags40;
        m_checkBoxes[i]->setChecked(word & kChecks[i].bit);
    }
    // Turns the number options into field texts. applyOptions goes the other way with the same
    // structure, so a new number field has to be added in both places.
    const WizardOptionNumbers numbers = wizardOptionNumbers(copy);
    MaximumTargetsEdit->setText(numbers.targetLimit);
    MaximumHTTPRequests->setText(numbers.httpRequests);
    URLTimeout->setText(numbers.urlTimeout);
    PreRequestWait->setText(numbers.preRequestWait);
    SourceSpreadEdit->setText(numbers.sourceSpread);
    NavSpreadEdit->setText(numbers.navigationSpread);
    ReportsPerPageEdit->setText(numbers.reportsPerPage);
    HTMLReportFilenameEdit->setText(toQString(*copy.getString(batchwizclass::kGetHtmlReportFile)));
    HTMLReportCSSFilenameEdit->setText(
        toQString(*copy.getString(batchwizclass::kGetReportStyleSheet)));
    HTMLReportFooterFilenameEdit->setText(
        toQString(*copy.getString(batchwizclass::kGetReportFooter)));
    DefaultLinkFollowExtensionsEdit->setText(toQString(copy.FollowLinksDefaultExt2));
    updateMultiplePageControls();

    // A request to open a certain page is used up here. If both bits are set, the tool page wins
    // and both are cleared, so that the Limits request does not surface on a later show. With
    // neither set, the node selected last time stays current.
    if (openPageFlags & kOpenToolPage) {
        selectPage(QStringLiteral("Tool to Use"));
        ToolComboBox->setFocus();
        openPageFlags &= ~(kOpenToolPage | kOpenLimitsPage);
    } else if (openPageFlags & kOpenLimitsPage) {
        selectPage(QStringLiteral("Limits"));
        openPageFlags &= ~kOpenLimitsPage;
    }
    // Needed even after selectPage, since the tree reports only a change of node. On a first show
    // without a selection this is what brings up the blank page and its heading.
    WizardOptionsTreeViewChange();
}

// Searches at every level, unlike the parent lookup in buildControls, so child nodes can be opened
// too. Making the item current triggers the page change; an unknown text leaves the selection as
// it was.
void TWizOptForm::selectPage(const QString &nodeText)
{
    const QList<QTreeWidgetItem *> found = WizardOptionsTreeView->findItems(
        nodeText, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
        WizardOptionsTreeView->setCurrentItem(found.first());
        WizardOptionsTreeView->scrollToItem(found.first());
    }
}

QString TWizOptForm::currentPageName() const
{
    const QWidget *page = WizardOptionsPageControl->currentWidget();
    return page != nullptr ? page->objectName() : QString();
}

void TWizOptForm::WizardOptionsTreeViewChange()
{
    const QTreeWidgetItem *item = WizardOptionsTreeView->currentItem();
    // No current node counts as the Blank page, which the test below turns into the prompt
    // heading.
    const int page = item != nullptr ? item->data(0, Qt::UserRole).toInt() : Blank;
    WizardOptionsPageControl->setCurrentIndex(page);
    if (page == Blank || item == nullptr) {
        BWOTopLabel->setText(QStringLiteral("Please select an options page"));
        return;
    }
    StrStoreW path;
    BWOTopLabel->setText(toQString(GetTreeNodePath(path, item)));
}

// Adapts the type list and the note to the chosen tool. It compares display texts, so "Validator"
// and "Spell check" must stay spelled as in kTools. The type list is only disabled for other
// tools; its selection is kept and still saved on OK.
void TWizOptForm::ToolComboBoxChange()
{
    const QString tool = ToolComboBox->currentText();
    ToolSubtypeComboBox->setEnabled(tool == QStringLiteral("Validator"));
    QPalette palette = ToolToUseLabel->palette();
    if (tool == QStringLiteral("Spell check")) {
        ToolToUseLabel->setText(QStringLiteral(
            "NOTE: When using the \"Spell check\" tool, the misspelled words and repeated words "
            "messages are automatically upgraded to warnings."));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    } else if (tool == QStringLiteral("Validator")) {
        ToolToUseLabel->setText(QStringLiteral(
            "When using the \"Validator\" tool, then also select the type of validation, like "
            "'Full', 'Errors only', 'Errors and warnings only', etc.\n\nRECOMMENDATION: When "
            "validating a lot of documents, start with an 'Errors only' or 'Errors and warnings "
            "only' validation to limit the number of messages generated and concentrate on the "
            "more serious problems first."));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    } else {
        ToolToUseLabel->setText(QStringLiteral(
            "Select a tool to use when processing the target list and whether to enable link "
            "checking (if applicable to the selected tool)."));
        // Taken from the dialog's palette and not the label's, because the label may still carry
        // the link colour from the tool chosen before.
        palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
    }
    ToolToUseLabel->setPalette(palette);
}

// Lets the user pick one of the three report files, numbered as in buildControls: 0 for the
// report, 1 for the style sheet, 2 for the footer. The choice goes into copy at once, but like all
// else here it takes effect only on OK.
void TWizOptForm::browseFile(int which)
{
    static const struct
    {
        const char *filter;
        const char *title;
        uint32_t set;
        uint32_t get;
    } kBrowse[] = {
        {"HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*",
         "Specify HTML Validation Report File", batchwizclass::kSetHtmlReportFile,
         batchwizclass::kGetHtmlReportFile},
        {"CSS Files (*.css)|*.css|All Files (*.*)|*.*", "Specify External CSS File",
         batchwizclass::kSetReportStyleSheet, batchwizclass::kGetReportStyleSheet},
        {"HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*",
         "Specify External HTML Footer File", batchwizclass::kSetReportFooter,
         batchwizclass::kGetReportFooter},
    };
    if (which < 0 || which > 2)
        return;
    QLineEdit *const fields[] = {HTMLReportFilenameEdit, HTMLReportCSSFilenameEdit,
                                 HTMLReportFooterFilenameEdit};
    FileDialogRequest request;
    request.title = QString::fromLatin1(kBrowse[which].title);
    request.filters = fileDialogFilters(QString::fromLatin1(kBrowse[which].filter));
    const QString current = toQString(*copy.getString(kBrowse[which].get));
    // Splits the present path at its last slash so that the file dialog opens there:
    // "reports/june/index.html" gives the folder "reports/june" and the file name "index.html". An
    // empty path leaves the request without either.
    if (!current.isEmpty()) {
        request.folder = current.left(current.lastIndexOf(u'/'));
        request.fileName = current.mid(current.lastIndexOf(u'/') + 1);
    }
    QStringList chosen;
    // A cancelled choice ends here, before copy or the field is touched. Past this point the code
    // takes the first chosen file, so a true result must come with at least one.
    if (!wizardDialogs().chooseFiles(this, request, chosen))
        return;
    copy.setString(toStrStoreW(chosen.first()).getString(), kBrowse[which].set);
    // The field shows what copy returns and not the raw choice, so that applyOptions later writes
    // back the same text.
    fields[which]->setText(toQString(*copy.getString(kBrowse[which].get)));
}

// Gathers the fields into copy and then publishes it. The check boxes need no step here, as their
// bits are already in copy.
void TWizOptForm::applyOptions()
{
    copy.setString(toStrStoreW(HTMLReportFilenameEdit->text()).getString(),
                   batchwizclass::kSetHtmlReportFile);
    copy.setString(toStrStoreW(HTMLReportCSSFilenameEdit->text()).getString(),
                   batchwizclass::kSetReportStyleSheet);
    copy.setString(toStrStoreW(HTMLReportFooterFilenameEdit->text()).getString(),
                   batchwizclass::kSetReportFooter);
    copy.FollowLinksDefaultExt2 = toStrStoreW(DefaultLinkFollowExtensionsEdit->text());
    WizardOptionNumbers numbers;
    numbers.reportsPerPage = ReportsPerPageEdit->text();
    numbers.navigationSpread = NavSpreadEdit->text();
    numbers.sourceSpread = SourceSpreadEdit->text();
    numbers.targetLimit = MaximumTargetsEdit->text();
    numbers.httpRequests = MaximumHTTPRequests->text();
    numbers.urlTimeout = URLTimeout->text();
    numbers.preRequestWait = PreRequestWait->text();
    // Puts the numbers into copy and reports on the target limit only. This has to come before the
    // messages, which describe the result, and before the final assign, which publishes it.
    const TargetLimitNotes notes = applyWizardOptionNumbers(copy, numbers);
    if (notes.overMaximum) {
        // The text uses %1 twice, and a single arg call replaces both, so the limit is quoted as
        // the old bound and as the new value.
        const QString maximum = QString::number(copy.TargetListLimitMaximum);
        const StrStoreW text = toStrStoreW(
            QStringLiteral("The maximum targets was over the limit of %1. It has been changed to "
                           "%1.\n\nSee the documentation for a way to change this limit.")
                .arg(maximum));
        TaskMessageBox(this, text.getString(), u"Tessaline: Maximum Targets",
                       MB_SETFOREGROUND | MB_ICONINFORMATION, u"Maximum targets is over the limit.");
    }
    // Tested separately from the notice above, so both can appear one after the other. Neither can
    // stop the save.
    if (notes.large)
        TaskMessageBox(
            this,
            u"Due to resource constraints (and not built-in limitations), you may encounter "
            u"problems with jobs that have a large number of targets.\n\nThis is especially true "
            u"if your computer does not have a lot of memory.\n\nIf there are problems with large "
            u"jobs, then please divide larger jobs into multiple smaller jobs and/or consider "
            u"reducing the maximum targets value.\n\n",
            u"Tessaline: Maximum Targets", MB_SETFOREGROUND | MB_ICONINFORMATION,
            u"The maximum number of targets is greater than 1000.");
    // Starts from the Validator, so a text that matches no entry still gives a valid tool. "Spell
    // check" is third in the list but stores 8, its number from kTools.
    copy.tool = 1;
    for (const auto &[name, number] : kTools)
        if (ToolComboBox->currentText().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            copy.tool = number;
    copy.JobSubtype = toStrStoreW(ToolSubtypeComboBox->currentText());
    // The only place where this dialog changes the shared options. All earlier steps work on copy,
    // which is what makes Cancel free of side effects on them.
    if (prg != nullptr && prg->batchWizard != nullptr)
        prg->batchWizard->assign(copy);
}

// applyOptions cannot refuse, since its messages only inform, so OK closes the dialog in every
// case.
void TWizOptForm::OKBtnClick()
{
    applyOptions();
    accept();
}

// Uses the stack index as the index into kHelpTopics. The range check covers -1, which a stack
// without a current page reports, as well as a page added without its topic.
void TWizOptForm::HelpBtnClick()
{
    const int page = WizardOptionsPageControl->currentIndex();
    (void)OpenHelpPage(0, page >= 0 && page < static_cast<int>(std::size(kHelpTopics))
                              ? kHelpTopics[page]
                              : u"wizard_options.htm");
}
