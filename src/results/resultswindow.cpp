/*
 * Assembles the validation side of the main window and passes requests on to the parts that do the
 * work. The constructor builds the pane, the tabs and the command objects in order of dependency,
 * and bindCommands() then connects action ids to them. Afterwards calls arrive by three ways: the
 * router runs a command, the program calls a ResultsServices method, or the tabs call back through
 * ResultTabsHost. Many of these methods are single forwards, so the state lives in the parts, in
 * the form and in the settings reached through prg. installResultsWindow() is the entry point and
 * applies the stored settings once the window is complete.
 */
#include "results/resultswindow.h"

#include "results/dragdropcommands.h"
#include "results/dragdropform.h"
#include "results/dynamichelp.h"
#include "results/helpcommands.h"
#include "results/programinfo.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/modaldialog.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/tvyxqeform.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "model/tabinfoclass.h"
#include "results/browserpreview.h"
#include "results/linkcheck.h"
#include "results/linkscommands.h"
#include "results/openfromwebform.h"
#include "results/outsideprograms.h"
#include "results/resultimages.h"
#include "results/resultsnavigation.h"
#include "results/resultspane.h"
#include "results/resultspopup.h"
#include "results/toolscommands.h"
#include "results/optionscommands.h"
#include "results/configurationcommands.h"
#include "results/profilemenus.h"
#include "results/browserdocking.h"
#include "results/updatecheck.h"
#include "results/updatecheckform.h"
#include "results/validatecommands.h"

#include <QDockWidget>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// The bit in the interface settings' Flags40 that tells whether the pane starts out shown.
constexpr uint32_t kFlags40ResultsShown = 0x400;

} // namespace

// The order of creation matters, because the parts take references to earlier ones: navigation
// needs the validate commands, the links commands need the link check, the popup needs navigation
// and links, and the browser needs its docking. Moving a line up past something it dereferences
// would follow a null pointer.
ResultsWindow::ResultsWindow(TVYXQEForm &form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("ResultsWindow"));
    m_pane = new ResultsPane(form);
    // The placeholder waits until a structure view first shows a document without results.
    m_tabs = std::make_unique<ResultTabs>(*this, [&form] {
        // Made once and stored in the form, so later calls return the same shared document instead
        // of a new one.
        if (!form.structurePlaceholder) {
            auto placeholder = std::make_shared<SciEditDocument>();
            placeholder->setLines({u"Validate the document (F6) to see the structure."});
            placeholder->setReadOnly(true);
            form.structurePlaceholder = std::move(placeholder);
        }
        return form.structurePlaceholder;
    });
    // Needs both the pane and the tabs, as it moves the widgets of the one into the sheets of the
    // other.
    placeContents();
    m_validate = std::make_unique<ValidateCommands>(form, *this);
    m_navigation = new ResultsNavigation(form, *m_pane, *m_tabs, *m_validate);
    m_updateCheck = std::make_unique<UpdateCheck>(&form);
    m_linkCheck = std::make_unique<LinkCheck>(form, *m_pane, *m_tabs);
    m_help = std::make_unique<HelpCommands>(form, *m_updateCheck);
    m_dynamicHelp = std::make_unique<DynamicHelp>(form);
    m_outside = std::make_unique<OutsidePrograms>(form);
    m_dragDrop = new DragDropCommands(form);
    m_links = new LinksCommands(form, *m_pane, *m_tabs, *m_linkCheck);
    m_popup = new ResultsPopup(form, *m_pane, *m_tabs, *m_navigation, *m_linkCheck, *m_links);
    m_browserDocking = std::make_unique<BrowserDocking>(form);
    m_browser = new BrowserPreview(form, *m_validate, *m_browserDocking);
    // The links commands are built before the browser, so they reach it through this callback. The
    // pointer is captured by value and must already be set when this line runs.
    m_links->openInBrowser = [browser = m_browser](const QString &url) {
        browser->openAddress(url);
    };
    m_links->openWebRequest = [&form](std::unique_ptr<fileinfoextraclass> request) {
        AddNewFileTabParmClass open;
        // The parameter block holds a raw pointer, so ownership leaves the unique_ptr here. On a
        // nonzero result whatever is left in open.request is deleted; if the field has become
        // null, the delete does nothing.
        open.request = request.release();
        open.openFlags = DocumentTabsController::kOpenWebRequest;
        if (form.AddNewFileTab(open) != 0)
            delete open.request; // still here when the fetch was not even made
    };
    m_tools = std::make_unique<ToolsCommands>(form);
    m_configuration = std::make_unique<ConfigurationCommands>(form);
    m_profiles = new ProfileMenus(form);
    m_options = std::make_unique<OptionsCommands>(form, *m_linkCheck);
    // Comes last because the handlers capture the parts as they are now: bound earlier, the
    // browser handler would keep a null pointer.
    bindCommands();
}

// Defined here, where the parts' types are complete, as unique_ptr needs that to delete them.
// Members go in reverse order of declaration, so m_registration, declared last, is destroyed
// before the parts that the service methods forward to.
ResultsWindow::~ResultsWindow() = default;

// Does nothing until the program has finished starting and the interface settings exist, since the
// dialog is built on those settings.
void ResultsWindow::FileOpenFromTheWebClick()
{
    if (prg == nullptr || prg->runtime == nullptr || !prg->runtime->startupCompleted ||
        prg->interfaceSettings == nullptr)
        return;
    TOpenFromWebForm dialog(&m_form, *prg->interfaceSettings);
    dialog.ModeFlags |= TOpenFromWebForm::kModeOpenFromWeb;
    KeepFormOnDesktop(&dialog);
    // The form can reach the dialog only while it runs. The dialog lives on this method's stack,
    // so the pointer is cleared straight after the modal call, before the answer is looked at.
    m_form.openFromWebDialog = &dialog;
    const int answer = runOpenFromWebDialog ? runOpenFromWebDialog(dialog) : RunModalDialog(dialog);
    m_form.openFromWebDialog = nullptr;
    // The request is built from the dialog's fields while the dialog still exists. release() gives
    // up ownership, so this method does not free the request afterwards. Any answer other than
    // Accepted opens nothing.
    if (answer == QDialog::Accepted)
        m_form.OpenWebDocument(dialog.buildRequest().release(), u"VyxOpenFromWeb", 0x1);
}

// A sheet for which the tabs have no widget is left as it is. The two docks are found by object
// name, so renaming one in the form would leave its panel without content and raise no error.
void ResultsWindow::placeContents()
{
    for (int i = 0; i < kResultsSheetCount; ++i) {
        const auto sheet = static_cast<ResultsSheet>(i);
        if (QWidget *content = m_tabs->sheetWidget(sheet))
            m_pane->sheet(sheet)->layout()->addWidget(content);
    }
    if (auto *dock = m_form.findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX")))
        dock->setWidget(m_tabs->messageWindow());
    if (auto *dock = m_form.findChild<QDockWidget *>(QStringLiteral("StructureDockablePanelSPX")))
        dock->setWidget(m_tabs->structurePanel());
}

// The handlers hold plain references and pointers to the parts, so a part must not be replaced
// once this has run. Capturing the local reference pane by reference is fine after the return, as
// it refers to the ResultsPane itself and not to a local object.
void ResultsWindow::bindCommands()
{
    using A = ActionId;
    CommandRouter &router = m_form.router();
    ResultsPane &pane = *m_pane;
    router.route(A::ViewResults, [&pane] { pane.ViewResultsClick(); });
    router.route(A::ViewWebBrowser, [browser = m_browser] { browser->ViewWebBrowserClick(); });
    router.route(A::FileOpenFromTheWeb, [this] { FileOpenFromTheWebClick(); });
    // The eight optional tabs. Main and Errors are missing because they have no visibility bit to
    // flip.
    static constexpr std::pair<ActionId, ResultsSheet> kToggles[] = {
        {A::ViewResultsPagesWarnings, ResultsSheet::Warnings},
        {A::ViewResultsPagesLine, ResultsSheet::Line},
        {A::ViewResultsPagesGrouped, ResultsSheet::Grouped},
        {A::ViewResultsPagesAccessibility, ResultsSheet::Accessibility},
        {A::ViewResultsPagesStyles, ResultsSheet::Styles},
        {A::ViewResultsPagesLinks, ResultsSheet::Links},
        {A::ViewResultsPagesStructure, ResultsSheet::Structure},
        {A::ViewResultsPagesScratch, ResultsSheet::Scratch}};
    // The sheet is copied into a capture of its own, because before C++20 a structured binding
    // cannot be captured directly, and because the handler runs long after the loop has ended.
    for (const auto &[id, sheet] : kToggles)
        router.route(id, [&pane, which = sheet] { pane.toggleSheet(which); });
    router.route(A::ViewResultsTabsAll, [&pane] { pane.ViewResultsTabsAllClick(); });
    router.route(A::HelpCheckVersion, [&check = *m_updateCheck] {
        check.CheckForUpdates(UpdateCheckSender::HelpMenu, 0);
    });
    router.route(A::HelpCopyProgramInfo, [] { CopyProgramInfoToClipboardClick(); });
    // Runs the same check as the Help menu command, with the same flags; only the sender differs.
    router.route(A::HelpContentsBtnCheckForNewVersion, [&check = *m_updateCheck] {
        check.CheckForUpdates(UpdateCheckSender::None, 0);
    });
    router.route(A::ViewMenusDynamicHelp,
                 [&help = *m_dynamicHelp] { help.ViewMenusDynamicHelpClick(); });
    m_help->bind();
    m_outside->bind();
    m_tools->bind();
    m_options->bind();
    m_configuration->bind();
    m_profiles->bind();
    m_dragDrop->bind();

    using V = ValidateCommands;
    // Each row pairs an action with a member function; the object to call it on is given once, in
    // the route() call below, so a further validate command needs only a row here.
    static constexpr CommandRouter::Route<V> kValidateRoutes[] = {
        {A::ToolsValidate, &V::ToolsValidateClick},
        {A::ToolsValidateAll, &V::ToolsValidateAllClick},
        {A::ToolsValidateWithBatchWizard, &V::ToolsValidateWithBatchWizardClick},
        {A::ToolsValidateAllWithBatchWizard, &V::ToolsValidateAllWithBatchWizardClick},
        {A::RevalidateLastDocument1, &V::RevalidateLastDocument1Click}};
    router.route(*m_validate, kValidateRoutes);
    using N = ResultsNavigation;
    static constexpr CommandRouter::Route<N> kNavigationRoutes[] = {
        {A::ViewNextMessage, &N::ViewNextMessageClick},
        {A::ViewPreviousMessage, &N::ViewPreviousMessageClick},
        {A::ViewNextResultsPage, &N::ViewNextResultsPageClick},
        {A::ViewPreviousResultsPage, &N::ViewPreviousResultsPageClick},
        {A::ViewMessage, &N::ViewMessageClick}};
    router.route(*m_navigation, kNavigationRoutes);
    router.route(A::ValidateAllResultsMessage, [this] { m_form.ValidateAllResultsMessageClick(); });
    // The frame puts the library's validation modes on top of the drop-down, as it opens and
    // whenever the interface is refreshed; the fixed items come from the menu table.
    if (QMenu *validate = m_form.commands().menu(MenuId::Validate)) {
        m_form.setValidateDropDown(
            validate, [this](int mode) { m_validate->ValidateModeClick(mode); }, [] {});
        // With this window as the context object, Qt drops the connection when the window is
        // destroyed, so the lambda cannot run on a dead object.
        connect(validate, &QMenu::aboutToShow, this, [this] { m_form.UpdateInterface(0x20); });
    }
    // The same refresh as on opening, run once now that the drop-down is registered, so it does
    // not wait for the first opening.
    m_form.UpdateInterface(0x20);
    m_form.commands().onAboutToShow(MenuId::ViewResultsWindowTabs, this,
                                    [&pane] { pane.ViewWindowsResultsWindowTabsPopup(); });
    // Stays after the routes and the parts' own bind() calls, so that it finds the complete set of
    // routed actions.
    m_form.commands().enableRoutedActions();
}

QWidget *ResultsWindow::dragDropWindow()
{
    return m_dragDrop->dropWindow();
}

void ResultsWindow::UpdateDragDropWindow()
{
    m_dragDrop->UpdateDragDropWindow();
}

int ResultsWindow::StartLinkCheck(uint32_t flags)
{
    return m_linkCheck->StartLinkCheck(flags);
}

void ResultsWindow::OptionsHTMLConfigurationEditorClick()
{
    m_configuration->OptionsHTMLConfigurationEditorClick();
}

void ResultsWindow::MaximizeWebBrowserPanel()
{
    m_browserDocking->MaximizeWebBrowserPanel();
}

void ResultsWindow::UpdateLinkCheckButtons()
{
    m_linkCheck->UpdateLinkCheckButtons();
}

// The ResultTabsHost counterpart of the service method above. The names differ only in the case of
// the first letter, and each interface needs its own override; both end in the same call.
void ResultsWindow::updateLinkCheckButtons()
{
    m_linkCheck->UpdateLinkCheckButtons();
}

void ResultsWindow::StoreLinksColumnFlags()
{
    m_links->StoreLinksColumnFlags();
}

void ResultsWindow::GoToNextMessage(uint32_t flags)
{
    m_navigation->GoToNextMessage(flags);
}

void ResultsWindow::ShowNotAvailableMessage(uint32_t which)
{
    m_navigation->ShowNotAvailableMessage(which);
}

// The way back from the tabs: an item selected in a sheet's view is passed to the navigation,
// which handles it for that sheet.
void ResultsWindow::messageItemSelected(ResultsSheet sheet)
{
    m_navigation->reselect(sheet);
}

void ResultsWindow::ShowValidationSummary()
{
    m_validate->ShowValidationSummary();
}

int ResultsWindow::ShowResultsPane(int show, uint32_t options)
{
    return m_pane->ShowResultsPane(show, options);
}

void ResultsWindow::UpdateResultsTabsVisibility()
{
    m_pane->UpdateResultsTabsVisibility();
}

// Without a tabs controller the request is dropped silently.
void ResultsWindow::RefreshResults(fileinfoclass *document, uint32_t flags, uint32_t arg)
{
    // The document tabs own the refresh of a document's results.
    if (DocumentTabsController *tabs = m_form.documentTabsController())
        tabs->RefreshResults(document, flags, static_cast<int>(arg));
}

// Only bit 2 counts: flags 2 or 3 start the wizard for all documents, flags 0 or 1 for the current
// one.
void ResultsWindow::ValidateWithBatchWizard(uint32_t flags)
{
    m_validate->ValidateWithBatchWizard(flags & 2 ? ValidateCommands::kWizardAll
                                                  : ValidateCommands::kWizardCurrent);
}

bool ResultsWindow::clearResultViews(fileinfoclass *document)
{
    return m_tabs->clearResultViews(document);
}

fileinfoclass *ResultsWindow::resultsListDocument()
{
    return m_tabs->resultsListDocument();
}

// The bits mix two questions. Errors and Warnings tell which sheet is active, so at most one of
// them is set; Grouped, Styles and Accessibility tell which sheets are visible and can be set
// together. With Errors active and Grouped visible, the result holds those two bits.
uint32_t ResultsWindow::resultsSheetState()
{
    const ResultsSheet active = m_pane->activeSheet();
    uint32_t state = 0;
    if (active == ResultsSheet::Errors)
        state |= kErrorsSheetActive;
    if (active == ResultsSheet::Warnings)
        state |= kWarningsSheetActive;
    if (m_pane->isSheetVisible(ResultsSheet::Grouped))
        state |= kGroupedSheetVisible;
    if (m_pane->isSheetVisible(ResultsSheet::Styles))
        state |= kStylesSheetVisible;
    if (m_pane->isSheetVisible(ResultsSheet::Accessibility))
        state |= kAccessibilitySheetVisible;
    return state;
}

int ResultsWindow::updateResultTabs(fileinfoclass *document, uint32_t flags)
{
    return m_tabs->updateResultTabs(document, flags);
}

// Returns the document it was given, even when it is null or nothing was updated, so the result
// does not tell whether a caption changed. The flags are ignored.
fileinfoclass *ResultsWindow::updateTabCaption(fileinfoclass *document, uint32_t)
{
    // Caption, hint, modified image and colour in every bar that shows the document.
    if (document != nullptr && isProgramRunning())
        tabinfoclass::UpdateTab(prg->runtime->tabBars.get(), document,
                                prg->runtime->documents.get(), 0);
    return document;
}

void ResultsWindow::updateLinksTabImage(fileinfoclass *document, uint32_t flags)
{
    m_tabs->updateLinksTabImage(document, flags);
}

void ResultsWindow::updateLinksResults(fileinfoclass *document, uint32_t flags)
{
    (void)m_tabs->updateLinksResults(document, flags);
}

void ResultsWindow::showMessageDetails(fileinfoclass *document, msginfoclass *message)
{
    m_tabs->showMessageDetails(document, message);
}

void ResultsWindow::setMessageBookmarks(fileinfoclass *document)
{
    m_tabs->setMessageBookmarks(document);
}

void ResultsWindow::ShowEditorOptions(uint32_t flags)
{
    m_form.ShowEditorOptions(flags);
}

void ResultsWindow::OptionsEditorOptionsClick()
{
    m_form.ShowEditorOptions(0);
}

void ResultsWindow::setMessagePaneText(const char16_t *text, uint32_t flags)
{
    m_tabs->setMessagePaneText(text, flags);
}

// Copies the limit from the settings into the document and ignores the options. The running check
// comes before prg is followed; a null document is skipped.
void ResultsWindow::applyMaxLineLengthToParse(EditDocument *document, uint32_t)
{
    if (document != nullptr && isProgramRunning())
        document->setMaxLineLengthToParse(
            static_cast<int32_t>(prg->interfaceSettings->EditorMaxLineLengthToParse));
}

ResultsSheet ResultsWindow::activeSheet()
{
    return m_pane->activeSheet();
}

bool ResultsWindow::isStructurePanelVisible()
{
    auto *dock = m_form.findChild<QDockWidget *>(QStringLiteral("StructureDockablePanelSPX"));
    // isHidden() asks whether the dock itself was hidden, where isVisible() would also be false
    // while the main window is not shown. A dock that will appear together with its window
    // therefore counts as visible here.
    return dock != nullptr && !dock->isHidden();
}

void ResultsWindow::setSheetCaption(ResultsSheet sheet, const QString &caption)
{
    // The enum value serves directly as the tab index, so moving or removing a tab in the page
    // control would put the caption on the wrong one. setSheetImage() relies on the same order.
    m_form.resultsPageControl()->setTabText(sheetIndex(sheet), caption);
}

void ResultsWindow::setSheetImage(ResultsSheet sheet, int image)
{
    m_form.resultsPageControl()->setTabIcon(sheetIndex(sheet), resultIcon(image));
}

// The editor counts lines from 0 and the results from 1: a caret on the first line gives 0 + 1 =
// 1. That leaves 0 free to mean that there is no editor view.
int32_t ResultsWindow::caretLine()
{
    EditorView *view = m_form.editView(0);
    if (view == nullptr)
        return 0;
    int line = 0;
    int index = 0;
    view->getCursorPosition(&line, &index);
    return line + 1;
}

void ResultsWindow::showValidationSummary()
{
    m_validate->ShowValidationSummary();
}

void ResultsWindow::validateRequested()
{
    // Goes through the router instead of calling m_validate, so a request from the tabs takes the
    // same path as the menu command.
    m_form.router().run(ActionId::ToolsValidate);
}

// Gives null while the pane has not been made, so a caller has to be ready for that.
QWidget *ResultsWindow::sheetPlace(ResultsSheet sheet)
{
    return m_pane != nullptr ? m_pane->sheet(sheet) : nullptr;
}

void ResultsWindow::CheckForUpdates(uint32_t flags)
{
    // Sent with the sender None, as the request comes from the program and not from the Help menu;
    // the caller's flags pass through unchanged.
    m_updateCheck->CheckForUpdates(UpdateCheckSender::None, flags);
}

void ResultsWindow::startQuickUpdateCheck()
{
    m_updateCheck->startQuickCheck();
}

// The two items are read from the form afresh at every call and handed over before the timer is
// updated, so the help parts work with the items the form has at that moment.
void ResultsWindow::UpdateDynamicHelpTimer()
{
    m_help->connectAskQuestionItem(m_form.askQuestionItem());
    m_dynamicHelp->connectItem(m_form.dynamicHelpItem());
    m_dynamicHelp->UpdateDynamicHelpTimer();
}

FetchProgressWindow *ResultsWindow::createFetchProgressWindow()
{
    auto *window = new TUpdateCheckForm(&m_form); // owned by the form until it is closed
    // The closed-window list belongs to the runtime, so without a runtime the window is returned
    // with no list set.
    if (prg != nullptr && prg->runtime != nullptr)
        window->setClosedWindowList(&prg->runtime->windowsToDelete);
    return window;
}

// The tabs are brought in line before the pane is shown or hidden, so the pane does not appear
// with the wrong set of tabs. Without settings the second step is left out and the pane keeps the
// state its constructor gave it. The form owns the window, so the caller must not delete what the
// reference names.
ResultsWindow &installResultsWindow(TVYXQEForm &form)
{
    auto *window = new ResultsWindow(form);
    window->UpdateResultsTabsVisibility();
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        window->ShowResultsPane((prg->interfaceSettings->Flags40 & kFlags40ResultsShown) ? 1 : 0,
                                ResultsPane::kApplyAlways);
    return *window;
}
