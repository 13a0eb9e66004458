#pragma once

#include "foundation/strstorew.h"
#include "mainwindow/documenttabs.h"
#include "mainwindow/openpathindex.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class DocumentTabBar;
class EditDocument;
class fileinfoextraclass;
class FileDialogs;
class StringArrayStoreW;
class TFileEncodingDlg;
class QFileSystemWatcher;
class QAction;
class OpenedDocumentsPanel;
class QTabBar;
class QWidget;
class TVYXQEForm;
template <class T> class PointerArrayManagerT;

// The open documents of the window in its two tab bars: every open document is one record of
// the program's list of open documents and one tab in each bar, in list order. Opening,
// finding, selecting and closing documents goes through here (the window's AddNewFileTab,
// GetCurrentFileInfo, selectTab ... forward to it), and so does the Open Documents panel.
// Bars are numbered 0 and 1; -1 stands for the current bar (the bar of the active view).
// Results are the window's codes: 0 done, small positive numbers for the user's choices and
// the program's state, negative numbers for faults of the window's own state.
class DocumentTabsController : public DocumentTabsPort
{
public:
    // AddNewFileTab request flags.
    static constexpr uint32_t kOpenUntitledCopy = 0x1;
    static constexpr uint32_t kOpenAsHtml = 0x2;
    static constexpr uint32_t kOpenAttachPendingRequest = 0x4;
    static constexpr uint32_t kOpenNoTypeQuestions = 0x8;
    static constexpr uint32_t kOpenWebNames = 0x10;
    static constexpr uint32_t kOpenWebRequest = 0x20;
    static constexpr uint32_t kOpenNoValidation = 0x40;
    static constexpr uint32_t kOpenBrowserSource = 0x80;
    static constexpr uint32_t kOpenNoPreview = 0x100;
    static constexpr uint32_t kOpenNotSelected = 0x200;
    static constexpr uint32_t kOpenNotRecent = 0x400;
    static constexpr uint32_t kOpenMarkSaved = 0x800;
    static constexpr uint32_t kOpenQuiet = 0x1000;
    static constexpr uint32_t kOpenPlaceholder = 0x2000;
    static constexpr uint32_t kOpenNoFocus = 0x4000;
    static constexpr uint32_t kOpenFromRecentList = 0x8000;
    static constexpr uint32_t kOpenOneOfSeveral = 0x10000;
    static constexpr uint32_t kOpenAsJavaScript = 0x20000;

    // Selection flags.
    static constexpr uint32_t kSelectCheckReportOnly = 0x1;
    static constexpr uint32_t kSelectIfNotCurrent = 0x2;
    static constexpr uint32_t kSelectNoPreview = 0x4;
    static constexpr uint32_t kSelectNoEditorPage = 0x40;
    static constexpr uint32_t kSelectQuiet = 0x1000;
    static constexpr uint32_t kSelectBarChanged = 0x2000;
    static constexpr uint32_t kSelectHide = 0x4000;
    static constexpr uint32_t kSelectNested = 0x8000;
    static constexpr uint32_t kSelectAsChange = 0x10000;
    static constexpr uint32_t kSelectScroll = 0x20000;

    // CloseFileTab flags.
    static constexpr uint32_t kCloseOfferCancel = 0x1;
    static constexpr uint32_t kCloseDiscard = 0x2;
    static constexpr uint32_t kCloseNoStatus = 0x4;
    static constexpr uint32_t kCloseNoReselection = 0x10;
    static constexpr uint32_t kCloseNoPreview = 0x20;
    static constexpr uint32_t kCloseNoRefill = 0x40;
    static constexpr uint32_t kCloseQuiet = 0x1000;
    static constexpr uint32_t kCloseNoEditorPage = 0x2000;
    static constexpr uint32_t kCloseSaveUnasked = 0x4000;
    static constexpr uint32_t kCloseOfferSaveAll = 0x8000;
    static constexpr uint32_t kCloseAskOnly = 0x10000;

    explicit DocumentTabsController(TVYXQEForm &form);
    ~DocumentTabsController() override;
    DocumentTabsController(const DocumentTabsController &) = delete;
    DocumentTabsController &operator=(const DocumentTabsController &) = delete;

    // DocumentTabsPort.
    int AddNewFileTab(AddNewFileTabParmClass &request) override;
    fileinfoclass *currentDocument(int bar) override;
    void selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode) override;
    void selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode) override;
    void TabControlChange(int bar) override;
    int CloseALLFiles(uint32_t flags) override;
    void updateOpenedListDocument(fileinfoclass *document, uint32_t flags) override;
    void replaceOpenedListDocument(fileinfoclass *oldDocument, fileinfoclass *newDocument,
                                   uint32_t flags) override;

    // The current document: the current tab of the active view's bar (the bar's index set to
    // 0 first when it has none); null without one.
    fileinfoclass *GetCurrentFileInfo();
    // The open document of the path: cleaned absolute paths compared exactly, and a path that
    // reaches the same file through a symbolic link counts as that file. *bar receives the
    // current bar when found, -1 when not (untouched while shutting down).
    fileinfoclass *FindOpenDocument(const StrStoreW &name, int *bar);
    // reloadState: answers of the change-on-disk question carried across selections; may be
    // null.
    int selectTabInBar(int bar, fileinfoclass *document, uint32_t *reloadState, uint32_t flags);
    int selectTabWithIndexInBar(int bar, int index, uint32_t *reloadState, uint32_t flags);
    int selectTabWork(int bar, fileinfoclass *document, uint32_t *reloadState, uint32_t flags);
    // Gives every bar without tabs a placeholder document.
    int UpdateTabControls();
    // A record is being destroyed: tabs that still carry it go (quietly, without selecting),
    // so that no tab ever hands out a freed record (the shutdown frees the documents itself).
    void documentDestroyed(fileinfoclass *document);
    // The modified state of an open document's text changed: its tabs and its Open Documents
    // row show it, whichever view shows the text.
    void documentModifiedChanged(EditDocument &text);
    // Refreshes the document's tab caption, hint and colour in every bar.
    int UpdateTab(int bar, fileinfoclass *document);
    // Refills the results tabs of the document (null: the current one) when the results pane
    // shows.
    void RefreshResults(fileinfoclass *document, uint32_t flags, int arg);
    void UpdateFirstLastTabButtons(int bar);
    int FirstVisibleTabIndex(int bar);
    int LastVisibleTabIndex(int bar);
    // kind 1: whether the current document is XHTML.
    uint8_t IsCurrentDocumentXHTML(int kind);
    // Commands.
    void ViewNextDocumentClick(uint32_t flags = kSelectIfNotCurrent);
    void ViewPreviousDocumentClick(uint32_t flags = kSelectIfNotCurrent);
    void FirstTabBtnClick();
    void LastTabBtnClick();

    // Closing (the file commands use these too).
    int CloseFileTab(int bar, fileinfoclass *document, uint32_t flags);
    int CloseTabAtIndex(int bar, int index, uint32_t flags);
    int CloseAllTabFiles(int bar, uint32_t flags);

    // Saving. SaveFileTab flags: 1 Save As, 2 only when changed, 4 no changed-on-disk question,
    // 8 leave read-only documents alone, 0x10 a copy, 0x20 to the stored copy path without a
    // dialog, 0x40 the encoding dialog, 0x80 the save after Save As. folder: where the dialog
    // starts (may be null). 0 saved or nothing to save, 1 not saved by the user's choice,
    // negative faults (-6 the save failed).
    int SaveFileTab(int bar, fileinfoclass *document, uint32_t flags, const StrStoreW *folder);
    int SaveTabAtIndex(int bar, int index, uint32_t flags, const StrStoreW *folder);
    int SaveAllTabFiles(int bar);
    int SaveALLFiles();

    // Web documents, drops and the selection (documenttabs_web.cpp).
    // OpenWebDocument flag: a copy of the request is fetched and the caller keeps its own.
    static constexpr uint32_t kWebDocumentCopy = 0x2;
    // Starts fetching the request into a file of its own (named from fileName) to open it as
    // an untitled document when it has arrived. Takes the request unless kWebDocumentCopy.
    // 0 started, -1 no request, -2 the fetch did not start (the request is gone).
    int OpenWebDocument(fileinfoextraclass *request, const char16_t *fileName, uint32_t flags);
    // A fetch has ended: its file opens as an untitled document (an empty one says so), the
    // file goes in every case and the request belongs to the document or is freed.
    void OpenDownloadedDocument(fileinfoextraclass *request);
    // Opens every file, in order, skipping folders; only the last one is selected.
    void OpenDroppedFiles(const QStringList &names);
    // The file the text names (up to its first line break), beside the current document's file
    // when the name is relative.
    void OpenFileFromSelection(const QString &selection);

    // Recent files: the path to the front of the list and the menus rebuilt.
    void AddToRecentFiles(const StrStoreW &path, int32_t codePage);
    int BuildRecentFilesMenu();
    // The recent file at the index (nothing when it is gone).
    void OpenRecentFileClick(int index);
    void ClearRecentFilesList();

    // File commands. ShowOpenDialog flags: 1 the encoding dialog, 4 the files come from the
    // recent list. folder and file (preselected) may be null.
    void ShowOpenDialog(bool withEncoding, const StrStoreW *folder, uint32_t flags,
                        int32_t codePage, const StrStoreW *file);
    // Closes every validated document without errors or warnings.
    void FileCloseCompleteClick();
    // A new untitled document with the template file's text.
    void NewFromTemplate(const QString &file);
    void ShowTemplateHelp();
    void CopyPathToClipboard(fileinfoclass *document);
    void OpenFileLocation(fileinfoclass *document);
    // The File menu opens: Open File Location follows the current document.
    void MainFileSubmenuPopup();
    // The recent-folder submenus, built when they open (sorted without case).
    void BuildRecentFoldersMenu(bool forSaving);
    void ClearRecentFoldersList();
    // Stores the paths of the first bar's documents for the next start, unless unchanged.
    void SaveLastOpenFiles(int flags);
    // The file encoding dialog, made on first use.
    TFileEncodingDlg &encodingDialog();

    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    FileDialogs &fileDialogs() { return *m_fileDialogs; }

    // The bars as this controller keeps them.
    QTabBar *tabBar(int bar) const;
    int tabCount(int bar) const;
    // The record of the tab; null outside the bar.
    fileinfoclass *tabDocument(int bar, int index) const;
    int findTab(int bar, const fileinfoclass *document) const;
    // -1 becomes the current bar; -1 when there is none.
    int resolveBar(int bar);

    OpenedDocumentsPanel *openedList() const { return m_openedList; }

    // Whether the document's file changed on disk, and what the user wants done about it:
    // 0 nothing to do, 1 changed (flag 1 only reports), 2 reloaded, 3 shutting down.
    // answers: the answer word carried across selections; may be null. While a box is open or
    // a ChangeCheckHold lives it asks nothing and returns 0: the window checks once they end.
    int CheckForFileTimeChange(fileinfoclass *document, uint32_t flags, uint32_t *answers);
    // One question at a time: a command that asks its own questions (undo of a tool) holds the
    // change question back until it has ended.
    class ChangeCheckHold
    {
    public:
        explicit ChangeCheckHold(DocumentTabsController &tabs);
        ~ChangeCheckHold();
        ChangeCheckHold(const ChangeCheckHold &) = delete;
        ChangeCheckHold &operator=(const ChangeCheckHold &) = delete;

    private:
        DocumentTabsController &m_tabs;
    };
    // Reloads the document from its source, asking first when it was changed. 0 reloaded (or
    // the failure shown), 1 no document, 2 no source, 3 declined, 4 cancelled, 5 browser
    // source. Flags: 1 offer Cancel, 8 revalidate as Reload All does.
    int ReloadDocument(fileinfoclass *document, uint32_t flags);
    // Flags: 1 only documents changed on disk, 4 (with 1) ask for each, 2 count one more, 8
    // keep the selection.
    void ReloadAllDocuments(uint32_t flags);
    // Set while ReloadAllDocuments runs.
    bool reloadingAll = false;
    // Open files are watched: a change made by another program is checked for at once while
    // the window is active.
    void watchFile(fileinfoclass *document);
    void unwatchFile(fileinfoclass *document);

    // Whether a tab is selected or a document opened or closed while this runs (tests).
    int selectionDepth = 0;

private:
    // Step of a save: the browser shows the saved text of the document it previews.
    void refreshBrowserAfterSave(fileinfoclass *document, int result, uint32_t flags);
    // After a selection: the WB Source tab hidden again, the browser preview following.
    void followWithBrowser(int bar, fileinfoclass *document, bool changed, uint32_t flags);
    // Bars: one tab per document in each bar, in list order (tabs carry their document).
    int addTabs(fileinfoclass *document);
    // The document's new tabs are held back (hidden) while they are not selected: a bar lays
    // out every shown tab on each insertion, which made opening many files at once grow with
    // the square of their number. Held tabs are shown before anything else looks at or changes
    // the bars (a selection, a removal, the first or last shown tab) and, at the latest, when
    // the window gets back to its events.
    void holdNewTabs(fileinfoclass *document);
    void showHeldTabs();
    // Flags: 1 take the document out of the list and delete it; 2 no reselection; 4 no
    // preview on reselection; 0x1000 quiet reselection.
    void deleteTabs(fileinfoclass *document, uint32_t flags);
    int updateTabs(fileinfoclass *document);
    // The bar's view shows the document (its flashes and highlights go).
    void showInView(int bar, fileinfoclass *document);
    // The run-time state's tab-bar records (the window binds one per bar, in bar order) and
    // the bar of each.
    PointerArrayManagerT<tabinfoclass> *barRecords() const;
    tabinfoclass *record(int bar) const;
    DocumentTabBar *control(int bar) const;
    // The bar (0 or 1) of the record; -1 for another or null.
    int barOf(const tabinfoclass *bound) const;

    PointerArrayManagerT<fileinfoclass> *documents(bool make);
    bool isShuttingDown() const;
    bool hasStarted() const;
    void focusActiveView();
    void showLastEditorSheet();

    // AddNewFileTab's steps.
    // An http or https name, or a request: fetched, then opened. 0 started, -9 not started.
    int fetchIntoNewTab(AddNewFileTabParmClass &request);
    // A new empty file of the private temporary folder, its name beginning with the prefix.
    static bool createFetchFile(const char16_t *prefix, StrStoreW &path);
    // The window's state follows a fetched document opened with no input of the user's.
    void followOpenedWebDocument();
    // 0 go on, else the result (the user declined, or the file went elsewhere).
    int askOwnTemporaryFile(const StrStoreW &name);
    int askFileType(const StrStoreW &name, uint32_t &flags);
    // Loads the name into the document, asking again on failure: 0 loaded, 5 cancel all,
    // -6 not loaded.
    int loadWithRetry(fileinfoclass &document, const StrStoreW &name, uint32_t flags,
                      StrStoreW &status);
    void closePlaceholderAfterOpen(int bar, uint32_t flags);
    // The identity of a path for FindOpenDocument (its canonical form when it exists).
    QString pathIdentity(const QString &cleanPath) const;

    void fileChangedOnDisk(const QString &path);
    // Set while the question about a change on disk is open: a check that arrives meanwhile
    // (from the question's own event loop) asks nothing, so one change is asked about once.
    bool m_askingAboutChange = false;
    // A question over another box would take that box's keys and stack over it: while a box
    // is open or a hold lives the check waits, and runs as the window's own check once the box
    // is answered or the hold ends. True when it waits.
    bool checkWaits();
    // Queues the window's own check, as its activation does.
    static void checkLater();
    QPointer<QWidget> m_boxBeforeCheck; // the box a check waits for
    int m_changeCheckHolds = 0;
    bool m_changeCheckHeldBack = false;
    // checkChangedOnDisk, with 3 for a file that is there but cannot be read any more
    // (reported once, like a gone one).
    int diskStateOf(fileinfoclass &document);
    void reportUnreadable(fileinfoclass &document, int state);
    // The document was not reloaded: when its file changed or went meanwhile, every text of
    // it is changed.
    static void keptOverItsFile(fileinfoclass &document);

    // SaveFileTab's dialog: asks for the name until it is one that may be written. 0 with
    // the name, 1 cancelled.
    int askSaveName(fileinfoclass &document, uint32_t flags, const StrStoreW *folder,
                    StrStoreW &name);

    TVYXQEForm &m_form;
    std::unique_ptr<FileDialogs> m_fileDialogs;
    QFileSystemWatcher *m_watcher = nullptr;    // owned by the window; made on first use
    QList<QPointer<QAction>> m_recentFileItems; // owned by their menu
    QList<QPointer<QAction>> m_openFolderItems;
    QList<QPointer<QAction>> m_saveFolderItems;
    TFileEncodingDlg *m_encodingDialog = nullptr; // owned by the window
    std::unique_ptr<StringArrayStoreW> m_lastOpenFilesSaved;
    OpenedDocumentsPanel *m_openedList = nullptr; // owned by its dock
    // The open documents by path, so that each opening does not visit them all.
    OpenPathIndex m_paths;
};
