#pragma once

#include "app/services/mainwindowservices.h"

#include <QMainWindow>

#include <memory>

class IdleScheduler;
class TVYXEditorMessageWindow;

// A plain main window until the editor's own replaces it: a status bar, one
// editor view (from the editor's view services, when registered) and the idle
// pass that runs the command queue. It registers itself as the main-window
// service while it exists.
class StubMainWindow : public QMainWindow, public MainWindowServices
{
    Q_OBJECT

public:
    StubMainWindow();
    ~StubMainWindow() override;

    // Set-up that needs the window: the message window of the single-instance
    // channel and the file drop target.
    void InitMainWindow();
    // Shows the window, minimised when the start asked for it.
    void showAtStart();
    TVYXEditorMessageWindow *messageWindow() const { return m_messageWindow.get(); }
    QWidget *editorView() const { return m_view; }

    QWidget *window() override { return this; }
    int AddNewFileTab(AddNewFileTabParmClass &request) override;
    void OpenDownloadedDocument(fileinfoextraclass *) override {}
    fileinfoclass *GetCurrentFileInfo() override { return nullptr; }
    int ShowStatusText(const char16_t *text, uint32_t flags) override;
    int ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                       const char16_t *instruction, uint32_t flags) override;
    void UpdateInterface(uint32_t) override {}
    void InvalidateDocumentViews(EditDocument *) override {}
    void ClearEditorHighlights(EditDocument *) override {}
    void RefreshTitleAndView(uint32_t) override {}
    void UpdateViewButtons() override {}
    void selectTab(tabinfoclass *, fileinfoclass *, uint32_t) override {}
    void selectTabWithIndex(tabinfoclass *, int, uint32_t) override {}
    void CheckForFileTimeChange(int) override {}
    int CloseALLFiles(uint32_t) override { return 0; }
    void SaveLastOpenFiles(int) override {}
    void SaveSearchHistories() override {}
    void SaveToolbarLayout(int) override {}
    void LoadToolbarLayout(int) override {}
    void DeleteRetiredDocuments() override {}
    void RememberWindowPosition() override;
    void updateOpenedListDocument(fileinfoclass *, uint32_t) override {}
    void replaceOpenedListDocument(fileinfoclass *, fileinfoclass *) override {}
    void ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                    uint32_t force) override;
    void changeModalDialogCount(int delta) override { m_modalDialogs += delta; }
    void setTabChangeGuard(int, bool) override {}
    void ToolsValidateClick() override {}
    QObject *ActiveEditorView() override { return nullptr; }
    EditDocument *documentOfView(QObject *) override { return nullptr; }
    bool isEditorSheetShown() override { return true; }
    void showEditorSheet() override {}
    void cancelSelectionAndHighlights(QObject *) override {}
    bool GoToOffset(QObject *, int32_t, uint32_t) override { return false; }
    bool wrapsToWindow(QObject *) override { return false; }
    void moveCursorTo(QObject *, int32_t) override {}
    void selectRange(QObject *, int32_t, int32_t) override {}
    void addHighlight(QObject *, int32_t, int32_t) override {}
    int32_t rowOfOffset(QObject *, int32_t) override { return -1; }
    void repaintOffsetRow(QObject *, int32_t) override {}
    void setClipboardText(const char16_t *text) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void idlePass();
    bool hasIdleWork() const;

    QWidget *m_view = nullptr; // owned by the window
    std::unique_ptr<IdleScheduler> m_idle;
    std::unique_ptr<TVYXEditorMessageWindow> m_messageWindow;
    ScopedServiceRegistration<MainWindowServices> m_registration{this};
    int m_modalDialogs = 0;
    bool m_firstIdlePass = true;
    bool m_closing = false;
};
