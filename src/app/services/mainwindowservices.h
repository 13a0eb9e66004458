#pragma once

#include "app/services/serviceregistration.h"

#include <QString>

#include <cstdint>

class AddNewFileTabParmClass;
class EditDocument;
class QObject;
class QvTDInfo;
class QWidget;
class fileinfoclass;
class fileinfoextraclass;
class tabinfoclass;

// What the core and the document model use of the main window. The main window
// implements it and registers itself while it exists (mainWindowServices()).
class MainWindowServices
{
public:
    // Where an editor view stands: its top line and its caret, 0-based.
    struct ViewPlace
    {
        int32_t topLine = 0;
        int32_t line = 0;
        int32_t column = 0;
    };

    // ShowStatusText flags.
    static constexpr uint32_t kStatusClear = 0x1;
    static constexpr uint32_t kStatusError = 0x2;    // bold red, held 2 s
    static constexpr uint32_t kStatusProgress = 0x4; // bold green, held 2 s
    static constexpr uint32_t kStatusNotice = 0x8;   // bold navy, held 2 s
    static constexpr uint32_t kStatusBeep = 0x10;
    static constexpr uint32_t kStatusStripTags = 0x20;
    // ShowMessageBox flags.
    static constexpr uint32_t kBoxError = 0x1;
    static constexpr uint32_t kBoxInformation = 0x2;
    static constexpr uint32_t kBoxYesNo = 0x4;
    static constexpr uint32_t kBoxNoStatus = 0x100;
    static constexpr uint32_t kBoxNoBox = 0x200;
    static constexpr uint32_t kBoxReturnResult = 0x400;

    virtual ~MainWindowServices() = default;

    // The main window, owner of boxes and dialogs.
    virtual QWidget *window() = 0;

    // Opens or creates a document in a new tab; negative on failure.
    virtual int AddNewFileTab(AddNewFileTabParmClass &request) = 0;
    // A finished asynchronous web fetch.
    virtual void OpenDownloadedDocument(fileinfoextraclass *record) = 0;
    // Fetches the request into a temporary file named from fileName and opens it as an
    // untitled document when it has arrived (also for the Batch Wizard). The request is taken
    // unless flag 2 is given (then a copy is fetched). 0 started, -1 no request, -2 the fetch
    // did not start.
    virtual int OpenWebDocument(fileinfoextraclass *request, const char16_t *fileName,
                                uint32_t flags) = 0;
    // The document of the focused tab bar's current tab; null when there is none.
    virtual fileinfoclass *GetCurrentFileInfo() = 0;
    // 1 shown, 2 a plain text held back.
    virtual int ShowStatusText(const char16_t *text, uint32_t flags) = 0;
    // The box's result with kBoxYesNo or kBoxReturnResult, else 0.
    virtual int ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                               const char16_t *instruction, uint32_t flags) = 0;
    virtual void UpdateInterface(uint32_t mask) = 0;
    // Null: both editor views.
    virtual void InvalidateDocumentViews(EditDocument *document) = 0;
    // Removes the message highlights of the editor views that show the document.
    virtual void ClearEditorHighlights(EditDocument *document) = 0;
    virtual void RefreshTitleAndView(uint32_t flags) = 0;
    virtual void UpdateViewButtons() = 0;
    // tabBar null: the document's own tab bar.
    virtual void selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode) = 0;
    virtual void selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode) = 0;
    virtual void CheckForFileTimeChange(int delayOrMode) = 0;
    // 1 refused or failed, 2 not ready, else 0.
    virtual int CloseALLFiles(uint32_t flags) = 0;
    virtual void SaveLastOpenFiles(int flags) = 0;
    virtual void SaveSearchHistories() = 0;
    virtual void SaveToolbarLayout(int flag) = 0;
    virtual void LoadToolbarLayout(int flag) = 0;
    virtual void DeleteRetiredDocuments() = 0;
    virtual void RememberWindowPosition() = 0;
    // Open Documents list: 1 add, 2 remove, 4 caption and state, 8 images.
    virtual void updateOpenedListDocument(fileinfoclass *document, uint32_t flags) = 0;
    virtual void replaceOpenedListDocument(fileinfoclass *oldDocument,
                                           fileinfoclass *newDocument) = 0;
    // The record is being destroyed: nothing of the window may keep pointing at it.
    virtual void documentDestroyed(fileinfoclass *) {}
    // A one-time notice while bit is set in *flagWord; "Do not show this again" clears it.
    virtual void ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                            uint32_t force) = 0;
    // While above 0 the window's activation checks are skipped.
    virtual void changeModalDialogCount(int delta) = 0;
    // While set, the window's own tab-change handling is suppressed (guard 0 or 1).
    virtual void setTabChangeGuard(int guard, bool on) = 0;
    // Validates the current document, as the Tools menu's Validate command does.
    virtual void ToolsValidateClick() = 0;

    // Editor views as the document model reaches them: a view is the QObject of an editor
    // view, and the model keeps views only in QPointers. Offsets are those of EditDocument.
    // The active editor view; null when there is none.
    virtual QObject *ActiveEditorView() = 0;
    // The edit document the view shows; null when it shows none.
    virtual EditDocument *documentOfView(QObject *view) = 0;
    // The main page shows an editor sheet (the editor or one of the two splits).
    virtual bool isEditorSheetShown() = 0;
    // Shows the editor sheet last used (the editor sheet when none was).
    virtual void showEditorSheet() = 0;
    // Cancels the view's selection and removes its message highlights.
    virtual void cancelSelectionAndHighlights(QObject *view) = 0;
    // Moves the cursor to the offset, scrolls it into view and repaints; flags 1 flash the
    // line, 2 cancel the selection. False for a missing view or document or a bad offset.
    virtual bool GoToOffset(QObject *view, int32_t offset, uint32_t flags) = 0;
    // The view wraps long lines to its width.
    virtual bool wrapsToWindow(QObject *view) = 0;
    // Moves the cursor to the offset and scrolls it into view.
    virtual void moveCursorTo(QObject *view, int32_t offset) = 0;
    // Selects start..end (an empty selection at start when they are equal).
    virtual void selectRange(QObject *view, int32_t start, int32_t end) = 0;
    // Marks length units from offset as a message's range without selecting them.
    virtual void addHighlight(QObject *view, int32_t offset, int32_t length) = 0;
    // The screen row (0 at the top) that shows the offset's line; -1 when it is off screen or
    // the view failed.
    virtual int32_t rowOfOffset(QObject *view, int32_t offset) = 0;
    // Repaints the row that shows the offset's line.
    virtual void repaintOffsetRow(QObject *view, int32_t offset) = 0;
    // The system clipboard's text becomes text (exports of results).
    virtual void setClipboardText(const char16_t *text) = 0;
    // The same for a large text built for the clipboard: the window keeps it without a copy.
    virtual void takeClipboardText(QString text)
    {
        setClipboardText(reinterpret_cast<const char16_t *>(text.utf16()));
    }
    // Around a file load into a document: when the active editor view shows it, the view keeps
    // its top line and caret and does not repaint until endDocumentLoad.
    virtual void beginDocumentLoad(EditDocument *) {}
    virtual void endDocumentLoad(EditDocument *) {}
    // Keeps the view's place and stops its painting until restoreViewPlace; false (and
    // nothing held) for a view it does not know.
    virtual bool holdViewPlace(QObject *, ViewPlace &) { return false; }
    // Scrolls the view so that the place's top line is on top, puts the caret back where it
    // can and paints again.
    virtual void restoreViewPlace(QObject *, const ViewPlace &) {}
};

inline MainWindowServices *mainWindowServices()
{
    return ServiceRegistration<MainWindowServices>::get();
}
