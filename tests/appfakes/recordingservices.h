#pragma once

#include "app/services/batchjobservices.h"
#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/services/scriptservices.h"
#include "foundation/strstorew.h"

#include <map>
#include <string>
#include <vector>

// Fakes of the window and engine services. Each registers itself for its lifetime,
// records every call as one line ("Name(arg,arg)", texts in UTF-8, pointers as
// "null" or "ptr") and returns the values a test sets.

class RecordingMainWindow : public MainWindowServices
{
public:
    RecordingMainWindow();

    QWidget *window() override { return mainWindow; }
    int AddNewFileTab(AddNewFileTabParmClass &request) override;
    void OpenDownloadedDocument(fileinfoextraclass *record) override;
    // Recorded; -2, and the request is left to the test that made it.
    int OpenWebDocument(fileinfoextraclass *request, const char16_t *fileName,
                        uint32_t flags) override;
    fileinfoclass *GetCurrentFileInfo() override;
    int ShowStatusText(const char16_t *text, uint32_t flags) override;
    int ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                       const char16_t *instruction, uint32_t flags) override;
    void UpdateInterface(uint32_t mask) override;
    void InvalidateDocumentViews(EditDocument *document) override;
    void ClearEditorHighlights(EditDocument *document) override;
    void RefreshTitleAndView(uint32_t flags) override;
    void UpdateViewButtons() override;
    void selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode) override;
    void selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode) override;
    void CheckForFileTimeChange(int delayOrMode) override;
    int CloseALLFiles(uint32_t flags) override;
    void SaveLastOpenFiles(int flags) override;
    void SaveSearchHistories() override;
    void SaveToolbarLayout(int flag) override;
    void LoadToolbarLayout(int flag) override;
    void DeleteRetiredDocuments() override;
    void RememberWindowPosition() override;
    void updateOpenedListDocument(fileinfoclass *document, uint32_t flags) override;
    void replaceOpenedListDocument(fileinfoclass *oldDocument, fileinfoclass *newDocument) override;
    void ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                    uint32_t force) override;
    void changeModalDialogCount(int delta) override;
    void setTabChangeGuard(int guard, bool on) override;
    void ToolsValidateClick() override;
    QObject *ActiveEditorView() override { return activeView; }
    EditDocument *documentOfView(QObject *view) override;
    bool isEditorSheetShown() override { return editorSheetShown; }
    void showEditorSheet() override;
    void cancelSelectionAndHighlights(QObject *view) override;
    bool GoToOffset(QObject *view, int32_t offset, uint32_t flags) override;
    bool wrapsToWindow(QObject *) override { return wraps; }
    void moveCursorTo(QObject *view, int32_t offset) override;
    void selectRange(QObject *view, int32_t start, int32_t end) override;
    void addHighlight(QObject *view, int32_t offset, int32_t length) override;
    int32_t rowOfOffset(QObject *view, int32_t offset) override;
    void repaintOffsetRow(QObject *view, int32_t offset) override;
    void setClipboardText(const char16_t *text) override;
    void beginDocumentLoad(EditDocument *document) override;
    void endDocumentLoad(EditDocument *document) override;

    std::vector<std::string> calls;
    QWidget *mainWindow = nullptr; // not owned
    std::u16string clipboard;      // the last text setClipboardText put there
    // Editor views: the active one, the document each shows, and the screen row of an offset
    // (offset / rowUnits - firstVisibleOffset / rowUnits while it lies in the visible rows).
    QObject *activeView = nullptr;                   // not owned
    std::map<const QObject *, EditDocument *> shown; // not owned
    bool editorSheetShown = true;
    bool wraps = false;
    int32_t rowUnits = 10;
    int32_t firstVisibleOffset = 0;
    int32_t visibleRows = 40;
    fileinfoclass *currentDocument = nullptr;
    int addNewFileTabResult = 0;
    int messageBoxResult = 0;
    int closeAllFilesResult = 0;
    int modalDialogCount = 0;

private:
    ScopedServiceRegistration<MainWindowServices> m_registration;
};

class RecordingResults : public ResultsServices
{
public:
    RecordingResults();

    void ShowValidationSummary() override;
    int ShowResultsPane(int show, uint32_t options) override;
    void UpdateResultsTabsVisibility() override;
    void RefreshResults(fileinfoclass *document, uint32_t flags, uint32_t arg) override;
    void ValidateWithBatchWizard(uint32_t flags) override;
    int StartLinkCheck(uint32_t flags) override;
    void UpdateLinkCheckButtons() override;
    void GoToNextMessage(uint32_t flags) override;
    void ShowNotAvailableMessage(uint32_t flags) override;
    void StoreLinksColumnFlags() override;
    void ShowEditorOptions(uint32_t flags) override;
    void OptionsEditorOptionsClick() override;
    void OptionsHTMLConfigurationEditorClick() override;
    void MaximizeWebBrowserPanel() override;
    void CheckForUpdates(uint32_t flags) override;
    bool clearResultViews(fileinfoclass *document) override;
    fileinfoclass *resultsListDocument() override { return listDocument; }
    uint32_t resultsSheetState() override { return sheetState; }
    int updateResultTabs(fileinfoclass *document, uint32_t flags) override;
    fileinfoclass *updateTabCaption(fileinfoclass *document, uint32_t flags) override;
    void updateLinksTabImage(fileinfoclass *document, uint32_t flags) override;
    void updateLinksResults(fileinfoclass *document, uint32_t flags) override;
    void showMessageDetails(fileinfoclass *document, msginfoclass *message) override;
    void setMessageBookmarks(fileinfoclass *document) override;
    void setMessagePaneText(const char16_t *text, uint32_t flags) override;
    void applyMaxLineLengthToParse(EditDocument *document, uint32_t options) override;
    FetchProgressWindow *createFetchProgressWindow() override;
    QWidget *dragDropWindow() override { return dragDrop; }

    std::vector<std::string> calls;
    int startLinkCheckResult = 0;
    int updateResultTabsResult = 0;
    bool messageViewShowed = false;        // clearResultViews' answer
    fileinfoclass *listDocument = nullptr; // not owned; resultsListDocument's answer
    uint32_t sheetState = 0;               // resultsSheetState's answer
    FetchProgressWindow *progressWindow = nullptr; // not owned; returned by the factory
    QWidget *dragDrop = nullptr;                   // not owned

private:
    ScopedServiceRegistration<ResultsServices> m_registration;
};

class RecordingScript : public ScriptServices
{
public:
    RecordingScript();

    uint8_t typeCode(const VariableStore &value) override;
    const StrStoreW *text(const VariableStore &value) override;
    int arrayCount(const VariableStore &value) override;
    VariableStore *arrayElement(VariableStore &value, int index) override;
    bool findKey(const VariableStore &value, int &index, const char16_t *key,
                 int keyLength) override;
    void makeValue(OpaqueOwner<VariableStore> &slot) override;
    void moveFrom(VariableStore &destination, VariableStore &source) override;
    void destructPayload(VariableStore &value) override;
    const StrStoreW *getNumberText(VariableStore &value) override;

    std::vector<std::string> calls;
    uint8_t typeCodeResult = 0;
    const StrStoreW *textResult = nullptr; // not owned
    int foundIndex = -1;                   // findKey finds it when not negative

private:
    ScopedServiceRegistration<ScriptServices> m_registration;
};

class RecordingBatchWizard : public BatchWizardServices
{
public:
    RecordingBatchWizard();

    QWidget *window() override { return wizardWindow; }
    bool isBusy() override { return busy; }
    StringArrayStoreW &pendingCommands() override { return pending; }
    uint32_t flagWord() override { return flags; }
    void setFlagWord(uint32_t value) override;
    std::optional<uint32_t> openListOptionFlags() override { return listOptions; }
    int openListFile(const char16_t *listFile, int mode) override;
    int addCommandTarget(const char16_t *target) override;
    void setListOption(ListOption option, const char16_t *value) override;
    void FileStartProcessingClick() override;
    void OptionsWizardClick() override;
    void updateStatusBar(const char16_t *text, uint32_t bits) override;
    int querySaveTargetList(QWidget *window) override;
    void FileExitClick() override;
    void stopForQuit() override;
    void restoreWindow(uint32_t bits) override;
    void refreshWindowState() override;
    void saveRecentTargetLists() override;
    bool isHelpAboutItem(const QObject *sender) override;

    std::vector<std::string> calls;
    StringArrayStoreW pending;
    QWidget *wizardWindow = nullptr; // not owned
    bool busy = false;
    uint32_t flags = 0;
    std::optional<uint32_t> listOptions;
    int openListFileResult = 0;
    int querySaveResult = 0;
    const QObject *helpAboutItem = nullptr; // not owned

private:
    ScopedServiceRegistration<BatchWizardServices> m_registration;
};

class RecordingBatchJob : public BatchJobServices
{
public:
    RecordingBatchJob();

    void addMessage(BatchWizardJobClass *job, int level, const char16_t *text,
                    uint32_t flags) override;
    bool isMessageLevelShown(BatchWizardJobClass *job, int level) override;
    bool canLinkCheck(BatchWizardJobClass *job, EditorLinkStore_Main *link) override;
    QvAuthStore *findAuthForUrl(BatchWizardJobClass *job, EditorLinkStore_Main *link,
                                StrStoreW *folder) override;
    void openFilesInEditor(BatchWizardJobClass *job) override;
    void countRefusedMediaType(BatchWizardJobClass *job) override;

    std::vector<std::string> calls;
    bool verbose = false;
    bool canLinkCheckResult = true;
    QvAuthStore *auth = nullptr; // not owned
    StrStoreW authFolder;        // the folder findAuthForUrl gives with auth
    int refusedMediaTypes = 0;

private:
    ScopedServiceRegistration<BatchJobServices> m_registration;
};

#include "app/services/commandqueueservices.h"

class RecordingCommandQueue : public CommandQueueServices
{
public:
    RecordingCommandQueue();

    void postCommand(const char16_t *command, int mode) override;
    void postQuit() override;

    std::vector<std::string> calls;

private:
    ScopedServiceRegistration<CommandQueueServices> m_registration;
};
