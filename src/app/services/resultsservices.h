#pragma once

#include "app/services/serviceregistration.h"

#include <cstdint>

class EditDocument;
class QWidget;
class fileinfoclass;
class fileinfoextraclass;
class msginfoclass;

// The progress window of a web fetch. The request and the window point at each other while
// the fetch runs: the request detaches itself (attachRequest(nullptr)) once its fetch is over
// or when it goes away, and a window that goes away first sets the attached request's
// progressWindow to null. Its Cancel button calls the attached request's Cancel.
class FetchProgressWindow
{
public:
    virtual ~FetchProgressWindow() = default;
    virtual void setMainLabel(const char16_t *text) = 0;
    virtual void setCaption(const char16_t *text) = 0;
    virtual void attachRequest(fileinfoextraclass *request) = 0; // not owned; null detaches
    virtual void addLogLine(const char16_t *line) = 0;
    virtual void markDone() = 0;
    virtual void finish() = 0;
    virtual void show() {}
    // Bytes of the body so far; total -1 when the server did not say.
    virtual void setProgress(int64_t /*received*/, int64_t /*total*/) {}
    // The owner of the fetch's message boxes; null: the main window.
    virtual QWidget *widget() { return nullptr; }
};

// What the core and the document model use of the validation, results and preview
// windows. The results side implements it and registers itself (resultsServices()).
class ResultsServices
{
public:
    // Bits of resultsSheetState.
    static constexpr uint32_t kErrorsSheetActive = 0x1;
    static constexpr uint32_t kWarningsSheetActive = 0x2;
    static constexpr uint32_t kGroupedSheetVisible = 0x4;
    static constexpr uint32_t kStylesSheetVisible = 0x8;
    static constexpr uint32_t kAccessibilitySheetVisible = 0x10;

    virtual ~ResultsServices() = default;

    virtual void ShowValidationSummary() = 0;
    // The results pane: show 1 show, 0 hide, -1 keep the state; options 1 apply it even when
    // it is so. The view options call it for Flags40 0x400.
    virtual int ShowResultsPane(int show, uint32_t options) = 0;
    // Which optional results tabs show, from the settings (UpdateInterface 0x10000).
    virtual void UpdateResultsTabsVisibility() = 0;
    // Refills the results tabs of the document (null: the current one) while the pane shows
    // (flags 1, 2, 4, 0x20 of updateResultTabs); then, after a validation and when the user
    // asks for it, moves to the first message (arg: selectResultsTab's flags).
    virtual void RefreshResults(fileinfoclass *document, uint32_t flags, uint32_t arg) = 0;
    // Flag 1 the current document, 2 every checkable open document.
    virtual void ValidateWithBatchWizard(uint32_t flags) = 0;
    // 2 when an automatic start found the check already done.
    virtual int StartLinkCheck(uint32_t flags) = 0;
    virtual void UpdateLinkCheckButtons() = 0;
    virtual void GoToNextMessage(uint32_t flags) = 0;
    virtual void ShowNotAvailableMessage(uint32_t flags) = 0;
    virtual void StoreLinksColumnFlags() = 0;
    virtual void ShowEditorOptions(uint32_t flags) = 0;
    virtual void OptionsEditorOptionsClick() = 0;
    virtual void OptionsHTMLConfigurationEditorClick() = 0;
    // Maximises the web browser's dockable panel.
    virtual void MaximizeWebBrowserPanel() = 0;
    virtual void CheckForUpdates(uint32_t flags) = 0;
    // Sends the light start-up question to the update server; its notice ends in the status bar.
    virtual void startQuickUpdateCheck() {}
    // The help items of the menu bar exist: dynamic help follows its option from now on.
    virtual void UpdateDynamicHelpTimer() {}

    // Empties every result view that shows the document and unbinds it from them; true when
    // a message view (messages list, errors, warnings, result lines, message trees) was one.
    virtual bool clearResultViews(fileinfoclass *document) = 0;
    // The document the main messages list shows; null when it shows none or does not exist.
    virtual fileinfoclass *resultsListDocument() = 0;
    // Which results sheets are active or visible (the bits above).
    virtual uint32_t resultsSheetState() = 0;
    // Results tabs of one document; flag 4: the results are new.
    virtual int updateResultTabs(fileinfoclass *document, uint32_t flags) = 0;
    virtual fileinfoclass *updateTabCaption(fileinfoclass *document, uint32_t flags) = 0;
    virtual void updateLinksTabImage(fileinfoclass *document, uint32_t flags) = 0;
    virtual void updateLinksResults(fileinfoclass *document, uint32_t flags) = 0;
    virtual void showMessageDetails(fileinfoclass *document, msginfoclass *message) = 0;
    virtual void setMessageBookmarks(fileinfoclass *document) = 0;
    // Null text: only the "---" line.
    virtual void setMessagePaneText(const char16_t *text, uint32_t flags) = 0;
    virtual void applyMaxLineLengthToParse(EditDocument *document, uint32_t options) = 0;

    // A new progress window owned by the main window; null when it cannot be made.
    virtual FetchProgressWindow *createFetchProgressWindow() = 0;
    // The drag-and-drop window; null when it does not exist.
    virtual QWidget *dragDropWindow() = 0;
    // Shows or hides the drag-and-drop window by its setting.
    virtual void UpdateDragDropWindow() {}
};

inline ResultsServices *resultsServices()
{
    return ServiceRegistration<ResultsServices>::get();
}
