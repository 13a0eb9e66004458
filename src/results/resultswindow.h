#pragma once

#include "app/services/resultsservices.h"
#include "results/resulttabs.h"

#include <QObject>

#include <functional>

#include <memory>

class BrowserPreview;
class DragDropCommands;
class DynamicHelp;
class HelpCommands;
class QDialog;
class LinkCheck;
class LinksCommands;
class OutsidePrograms;
class ResultsPane;
class UpdateCheck;
class ResultsPopup;
class TVYXQEForm;
class ResultsNavigation;
class BrowserDocking;
class ConfigurationCommands;
class OptionsCommands;
class ProfileMenus;
class ToolsCommands;
class ValidateCommands;

// The validation front end of the main window: the results pane with its tabs, the contents
// of the tabs and the validate commands. It is the program's results services while it exists
// and the host of the tabs' contents.
class ResultsWindow : public QObject, public ResultsServices, public ResultTabsHost
{
    Q_OBJECT

public:
    // A child of the form; it binds its commands to the form's router.
    explicit ResultsWindow(TVYXQEForm &form);
    ~ResultsWindow() override;
    ResultsWindow(const ResultsWindow &) = delete;
    ResultsWindow &operator=(const ResultsWindow &) = delete;

    ResultsPane &pane() { return *m_pane; }
    ValidateCommands &validateCommands() { return *m_validate; }
    ResultsNavigation &navigation() { return *m_navigation; }
    UpdateCheck &updateCheck() { return *m_updateCheck; }
    ResultTabs &resultTabs() { return *m_tabs; }
    LinkCheck &linkCheck() { return *m_linkCheck; }
    LinksCommands &linksCommands() { return *m_links; }
    HelpCommands &helpCommands() { return *m_help; }
    DynamicHelp &dynamicHelp() { return *m_dynamicHelp; }
    BrowserPreview &browserPreview() { return *m_browser; }
    OutsidePrograms &outsidePrograms() { return *m_outside; }
    DragDropCommands &dragDropCommands() { return *m_dragDrop; }

    // File > Open from the Web: the dialog, then the fetch that opens the page.
    void FileOpenFromTheWebClick();
    // Shows the dialog modally (tests answer it instead); the dialog's result.
    std::function<int(QDialog &dialog)> runOpenFromWebDialog;
    ToolsCommands &toolsCommands() { return *m_tools; }
    OptionsCommands &optionsCommands() { return *m_options; }
    ConfigurationCommands &configurationCommands() { return *m_configuration; }
    ProfileMenus &profileMenus() { return *m_profiles; }
    BrowserDocking &browserDocking() { return *m_browserDocking; }

    // ResultsServices
    void ShowValidationSummary() override;
    int ShowResultsPane(int show, uint32_t options) override;
    void UpdateResultsTabsVisibility() override;
    void RefreshResults(fileinfoclass *document, uint32_t flags, uint32_t arg) override;
    void ValidateWithBatchWizard(uint32_t flags) override;
    int StartLinkCheck(uint32_t flags) override;
    void UpdateLinkCheckButtons() override;
    void GoToNextMessage(uint32_t flags) override;
    void ShowNotAvailableMessage(uint32_t which) override;
    void StoreLinksColumnFlags() override;
    void ShowEditorOptions(uint32_t flags) override;
    void OptionsEditorOptionsClick() override;
    void OptionsHTMLConfigurationEditorClick() override;
    void MaximizeWebBrowserPanel() override;
    void CheckForUpdates(uint32_t flags) override;
    void startQuickUpdateCheck() override;
    void UpdateDynamicHelpTimer() override;
    bool clearResultViews(fileinfoclass *document) override;
    fileinfoclass *resultsListDocument() override;
    uint32_t resultsSheetState() override;
    int updateResultTabs(fileinfoclass *document, uint32_t flags) override;
    fileinfoclass *updateTabCaption(fileinfoclass *document, uint32_t flags) override;
    void updateLinksTabImage(fileinfoclass *document, uint32_t flags) override;
    void updateLinksResults(fileinfoclass *document, uint32_t flags) override;
    void showMessageDetails(fileinfoclass *document, msginfoclass *message) override;
    void setMessageBookmarks(fileinfoclass *document) override;
    void setMessagePaneText(const char16_t *text, uint32_t flags) override;
    void applyMaxLineLengthToParse(EditDocument *document, uint32_t options) override;
    FetchProgressWindow *createFetchProgressWindow() override;
    QWidget *dragDropWindow() override;
    void UpdateDragDropWindow() override;

    // ResultTabsHost
    ResultsSheet activeSheet() override;
    bool isStructurePanelVisible() override;
    void setSheetCaption(ResultsSheet sheet, const QString &caption) override;
    void setSheetImage(ResultsSheet sheet, int image) override;
    int32_t caretLine() override;
    void showValidationSummary() override;
    void messageItemSelected(ResultsSheet sheet) override;
    void updateLinkCheckButtons() override;
    void validateRequested() override;
    QWidget *sheetPlace(ResultsSheet sheet) override;

private:
    // Puts the tabs' contents into the sheets and the Message Window and structure panels.
    void placeContents();
    void bindCommands();

    TVYXQEForm &m_form;
    ResultsPane *m_pane = nullptr; // a child of the form
    std::unique_ptr<ResultTabs> m_tabs;
    std::unique_ptr<ValidateCommands> m_validate;
    ResultsNavigation *m_navigation = nullptr; // a child of the form
    std::unique_ptr<UpdateCheck> m_updateCheck;
    std::unique_ptr<LinkCheck> m_linkCheck;
    std::unique_ptr<HelpCommands> m_help;
    std::unique_ptr<DynamicHelp> m_dynamicHelp;
    std::unique_ptr<OutsidePrograms> m_outside;
    LinksCommands *m_links = nullptr;    // a child of the form
    ResultsPopup *m_popup = nullptr;     // a child of the form
    BrowserPreview *m_browser = nullptr; // a child of the form
    std::unique_ptr<ToolsCommands> m_tools;
    std::unique_ptr<OptionsCommands> m_options;
    std::unique_ptr<ConfigurationCommands> m_configuration;
    ProfileMenus *m_profiles = nullptr; // a child of the form
    std::unique_ptr<BrowserDocking> m_browserDocking;
    DragDropCommands *m_dragDrop = nullptr; // a child of the form
    ScopedServiceRegistration<ResultsServices> m_registration{this};
};

// Makes the results window of the form (owned by the form) and brings the pane and its tabs
// in line with the settings.
ResultsWindow &installResultsWindow(TVYXQEForm &form);
