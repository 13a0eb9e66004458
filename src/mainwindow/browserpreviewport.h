#pragma once

#include <cstdint>

class fileinfoclass;

// What the window and its document tabs ask of the embedded browser (the preview in the
// results library provides it; without it there is no browser).
class BrowserPreviewPort
{
public:
    // NavigateWebBrowser flags.
    static constexpr uint32_t kNavKeepPanel = 0x1;
    static constexpr uint32_t kNavToAddressBox = 0x2;
    static constexpr uint32_t kNavRestartTimer = 0x4;
    static constexpr uint32_t kNavPreview = 0x8;
    static constexpr uint32_t kNavFromAddressBox = 0x10;
    static constexpr uint32_t kNavHome = 0x40;
    static constexpr uint32_t kNavDontStop = 0x80;
    static constexpr uint32_t kNavUnlessShown = 0x100;
    // The source tab the page makes stays behind the user's document (the page of the start).
    static constexpr uint32_t kNavSourceBehind = 0x200;
    // NavigateWebBrowser results.
    static constexpr int kNavDone = 0;
    static constexpr int kNavNoText = 1;
    static constexpr int kNavBrowserGone = 2;
    static constexpr int kNavAlreadyShown = 3;
    static constexpr int kNavNoAddress = -1;
    // CanPreviewInBrowser flags.
    static constexpr uint32_t kCanDocument = 0x1;
    static constexpr uint32_t kCanPath = 0x2;
    static constexpr uint32_t kCanNeedsText = 0x4;

    virtual ~BrowserPreviewPort() = default;
    // True when the browser exists afterwards.
    virtual bool CreateWebBrowser() = 0;
    virtual bool hasBrowser() const = 0;
    // url may be null (flags 8, 0x10 and 0x40 find their own).
    virtual int NavigateWebBrowser(const char16_t *url, uint32_t flags) = 0;
    virtual void RefreshWebBrowser(uint32_t flags) = 0;
    virtual bool IsWebBrowserShowing() = 0;
    // The panel sits in the Preview or Browser page of the main page control, not its dock.
    virtual bool panelInPage() const = 0;
    // The panel goes back into its dock (it was switched off while in a page).
    virtual void returnPanelToDock() = 0;
    virtual bool CanPreviewInBrowser(fileinfoclass *document, const char16_t *path,
                                     uint32_t flags) = 0;
    // The document the preview shows; null when none.
    virtual fileinfoclass *previewedDocument() const = 0;
    // 0 back, 1 forward; anything else is ignored.
    virtual void WMUser(int direction) = 0;
    // Flags: 1 answer 1 when it is current, 2 find only, 0x40 keep the page and focus.
    virtual int GoToWBSourceDocument(uint32_t flags) = 0;
    // Shows the panel's own parts as the settings say.
    virtual void UpdateBrowserPanel() = 0;
    // The shutdown: the engine goes while the window still stands.
    virtual void deleteWebBrowser() = 0;
    // A document is going away: the preview forgets it.
    virtual void forgetDocument(fileinfoclass *document) = 0;
};
