#pragma once

#include "app/services/serviceregistration.h"

// What the shutdown sequence does with the main window's own members (timers, dialogs, the
// web browser, panels, splitters, the search state, the editor font). The main window
// implements it and registers itself while it exists (shutdownHost()); a member it does not
// have is left as the default does, which is nothing.
class ShutdownHost
{
public:
    virtual ~ShutdownHost() = default;

    virtual bool isDynamicHelpTimerEnabled() { return false; }
    virtual void setDynamicHelpTimerEnabled(bool) {}
    // The two clients of the update check, each after its receive stream.
    virtual void freeUpdateCheckClients() {}
    // An update download is running.
    virtual bool isUpdateDownloading() { return false; }
    // Stops it: timer and download go, the partly downloaded installer is deleted from disk,
    // and the update's file name, folder, description, version and state are cleared.
    virtual void stopUpdateDownload() {}
    // The update-check time-out timer and the dynamic-help timer.
    virtual void deleteTimers() {}
    // The find-and-replace state into the settings.
    virtual void storeSearchState() {}
    // The editor views no longer colour lines from the state being torn down; the tab bars
    // report no changes. (The shutdown disables the window itself where events can still
    // reach it.)
    virtual void disableForShutdown() {}
    virtual void deleteEditorOptionsDialog() {}
    // Column widths of the two file-browser lists into the settings.
    virtual void storeColumnWidths() {}
    virtual void deleteWebBrowser() {}
    // Undo and redo snapshots of the open documents freed; modified scratch pads saved.
    virtual void freeSnapshotsAndSaveScratchPads() {}
    // The results panel's height, when it is visible, into the settings.
    virtual void storeResultsPanelHeight() {}
    // The current editor view's font becomes the preferences' editor font.
    virtual void storeEditorFont() {}
    // Position of the drag-and-drop window, when it exists and its place is kept.
    virtual void storeDragDropWindowPosition() {}
    // The folders selected in the two file-browser trees.
    virtual void storeSelectedFolders() {}
    // The structure page's and the scratch page's split shares.
    virtual void storeSplitShares() {}
    virtual void deleteInserters() {}
    // The window frees the open documents itself once its close has ended, because its own
    // handlers may still reach them until then; otherwise the shutdown frees them at its end.
    virtual bool freesDocumentsItself() { return false; }
};

inline ShutdownHost *shutdownHost()
{
    return ServiceRegistration<ShutdownHost>::get();
}
