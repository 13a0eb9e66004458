#pragma once

#include "app/windows/waithelpers.h"
#include "mainwindow/browserpreviewport.h"
#include "results/browserengine.h"

#include <QObject>
#include <QPointer>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BrowserDocking;
class BrowserPages;
class BrowserPanel;
class QDockWidget;
class TVYXQEForm;
class ValidateCommands;
class fileinfoclass;

// The embedded web browser of the main window. In preview mode it shows the current document's
// text at the document's own address, its folder's images and style sheets with it; in browse
// mode it is a browser whose every finished page is saved, byte for byte, into the "WB Source"
// document (validated when asked). The engine is made on the panel's first show and lives
// until the window goes.
class BrowserPreview : public QObject, public BrowserPreviewPort
{
    Q_OBJECT

public:
    // QvWBDocumentComplete flags and results.
    static constexpr uint32_t kCompleteEvent = 0x1;
    static constexpr uint32_t kCompleteRefresh = 0x2;
    static constexpr int kCompleteEnding = 4;
    static constexpr int kCompletePanelOff = 3;
    static constexpr int kCompleteBusy = 2;
    static constexpr int kCompleteNotReady = 1;
    static constexpr int kCompleteNoLocation = -3;
    static constexpr int kCompleteNoSourceDocument = -2;
    static constexpr int kCompleteNotAFile = 5;
    static constexpr int kCompleteNotSaved = -4;
    // A save of the page that has not ended after this long counts as not saved.
    static constexpr int kSaveLimitMilliseconds = 10000;
    static constexpr int kAutoRefreshInterval = 10000;

    BrowserPreview(TVYXQEForm &form, ValidateCommands &validate, BrowserDocking &docking);
    ~BrowserPreview() override;
    BrowserPreview(const BrowserPreview &) = delete;
    BrowserPreview &operator=(const BrowserPreview &) = delete;

    // BrowserPreviewPort
    bool CreateWebBrowser() override;
    bool hasBrowser() const override { return m_engine != nullptr; }
    int NavigateWebBrowser(const char16_t *url, uint32_t flags) override;
    void RefreshWebBrowser(uint32_t flags) override;
    bool IsWebBrowserShowing() override;
    bool panelInPage() const override;
    void returnPanelToDock() override;
    bool CanPreviewInBrowser(fileinfoclass *document, const char16_t *path,
                             uint32_t flags) override;
    fileinfoclass *previewedDocument() const override { return m_previewed; }
    void WMUser(int direction) override;
    void forgetDocument(fileinfoclass *document) override;
    void deleteWebBrowser() override;

    // Leaves preview mode and browses to the address (the Go button's way).
    void openAddress(const QString &url);
    int QvWBDocumentComplete(uint32_t flags);
    // Flags: 1 find or create, 2 find only. index receives its place in the open documents.
    fileinfoclass *GetWBSourceDocument(int *index, uint32_t flags);
    // Flags: 1 answer 1 when it is current already, 2 find only, 0x40 passed to the selection.
    int GoToWBSourceDocument(uint32_t flags) override;
    // Flags: 1 toggle the setting, 2 do not navigate. 2 while ending, else 0.
    int ToggleWebBrowserPanel(uint32_t flags);
    // Flag 1: forced (F8, a page change). True when it refreshed.
    bool AutoRefreshWebBrowser(uint32_t flags);
    void UpdateBrowserModeButtons();
    // Shows the panel's options and status bar as the settings say.
    void UpdateBrowserPanel() override;

    // Commands and events.
    void ViewWebBrowserClick();
    void WBBackBtnClick();
    void WBForwardBtnClick();
    void WBStopButtonClick();
    void WBRefreshBtnClick();
    void ViewWBSourceBtnClick();
    void WBGoButtonClick();
    void WBOptionsPopup();
    void WBOptionsBrowseClick();
    void WBOptionsPreviewClick();
    void WBOptionsAutoRefreshClick();
    void WBOptionsAutoValidateClick();
    void WBOptionsHideWhenInactiveClick();
    void WBOptionsStatusBarClick();
    void WBOptionsSilentClick();
    void WBOptionsPathMappingSubmenuPopup();
    void WBOptionsPathMappingEnableClick();
    void WBOptionsPathMappingInternalLinksClick();
    void WBOptionsPathMappingNavUrlClick();
    void WBOptionsPathMappingOptionsClick();
    void WBOptionsQuickDockSubmenuPopup();
    // Right, left or bottom of the editors; a panel in a page comes back into its dock first.
    void WBOptionsQuickDockClick(Qt::DockWidgetArea area);
    // The Preview page in preview mode, else the Browser page.
    void WBOptionsQuickDockTabClick();
    void WBOptionsQuickDockUndockClick();
    void WBOptionsFindClick();
    void WBOptionsPrintClick();
    void WBOptionsClearHistoryClick();
    void WBHelpBtnClick();
    void WBOptionsQuickHelpClick();
    void WBAutoRefreshTimerTimer();

    BrowserEngine *engine() const { return m_engine.get(); }
    BrowserPanel *panel() const { return m_panel; }
    BrowserPages &pages() const { return *m_pages; }
    // The program became active or inactive: a floating panel hides while it is inactive
    // when "Hide When Inactive" is on.
    void applicationActivity(bool active);
    QTimer *autoRefreshTimer() const { return m_autoRefresh.get(); }
    bool navigatedOnce() const { return m_navigatedOnce; }
    const QString &lastNavigation() const { return m_lastNavigation; }
    const QString &lastStoredSourceUrl() const { return m_lastSourceUrl; }

    // What the preview asks of the world; tests replace them.
    WaitStep waitStep;                       // one step of a wait (default: runs events)
    std::function<uint32_t()> tickCount;     // milliseconds
    std::function<bool()> applicationActive; // and the Batch Wizard is not the active window
    std::function<QString(const QString &)> askFindText; // the text to find; empty: cancelled

private:
    QDockWidget *dock() const;
    bool panelOn() const;
    bool previewMode() const;
    bool isEnding() const;
    // A quit was asked for (a signal, a handed-over -Quit): the waits for the page end, as the
    // quit waits for them.
    bool quitAsked() const;
    // Ends a wait for a quit: the engine stops. False, as for a browser gone.
    bool endWaitForQuit();
    void bindPanel();
    void bindPanelRows();
    void bindEngine();
    // Waits while the engine is busy (flags as WaitWhileBrowserBusy); false when it went away.
    bool waitWhileBusy(uint32_t flags);
    bool waitForReady();
    void runWaitStep(int milliseconds);
    // A document's text as the preview shows it, in the code page a copy of it would have:
    // at its web address when it has one (opened from the web, or its path mapped), else at
    // local (its file, or a name in the temporary folder), where the text is served from
    // memory; nothing is written.
    struct PreviewText
    {
        QUrl local;
        QUrl web; // empty: none
        QByteArray bytes;
        QByteArray mimeType;
    };
    // None when the text cannot be encoded (the status bar says why).
    std::optional<PreviewText> previewText(fileinfoclass &document);
    void showPreviewText(const PreviewText &text);
    // Whether the engine shows the file already.
    bool showsFile(const QString &path) const;
    bool saveSourceFile(const QString &path, int &result);
    // The source tab after a page that did not come: the failed address with no text, the
    // status bar saying why.
    void showLoadFailure(const QString &why);
    // Edits the user made in the source tab stay, as an untitled document of their own; false
    // when the tab held none.
    bool keepSourceEdits(fileinfoclass &source);
    void loadHistory();
    void saveHistory();
    void fillAddressBox();
    void setStatusText(const QString &text);

    TVYXQEForm &m_form;
    ValidateCommands &m_validate;
    BrowserDocking &m_docking;
    std::unique_ptr<BrowserEngine> m_engine;
    QPointer<BrowserEngine> m_guard; // null once the engine is gone, for the waits
    BrowserPanel *m_panel = nullptr; // owned by the dock or a page once made
    BrowserPages *m_pages = nullptr; // a child
    bool m_hiddenWhileInactive = false;
    std::unique_ptr<QTimer> m_autoRefresh;
    fileinfoclass *m_previewed = nullptr; // the document the preview shows; not owned
    bool m_navigatedOnce = false;
    bool m_refreshedAutomatically = false;
    bool m_creating = false;
    uint32_t m_lastAutoRefresh = 0;
    QString m_lastNavigation;
    // The page loading is the start's: a source tab it makes stays behind the user's document.
    bool m_sourceBehind = false;
    QString m_lastSourceUrl;
};
