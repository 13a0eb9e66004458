#pragma once

#include <cstdint>

class ResultTabs;
class ResultsPane;
class TVYXQEForm;

// The background check of the current document's links: starting it (by the user, by the
// link-check-only validation mode, by the idle pass after a validation), stopping it and the
// buttons that follow the library's count of link-check threads. The check runs on the
// library's threads; its progress comes back only as queued "-LinkCheckMessage" commands, so
// nothing here runs on any thread but the interface's.
class LinkCheck
{
public:
    // StartLinkCheck flags.
    static constexpr uint32_t kKeepPage = 0x2;
    static constexpr uint32_t kAutomatic = 0x4;
    static constexpr uint32_t kLinksPageFirst = 0x8;
    static constexpr uint32_t kEvenWhenDone = 0x10;
    // StartLinkCheck results.
    static constexpr int kEnding = -1;
    static constexpr int kStartedOrNothing = 0;
    static constexpr int kAlreadyDone = 2;
    static constexpr int kNothingToCheck = 3;

    LinkCheck(TVYXQEForm &form, ResultsPane &pane, ResultTabs &tabs);
    LinkCheck(const LinkCheck &) = delete;
    LinkCheck &operator=(const LinkCheck &) = delete;

    int StartLinkCheck(uint32_t flags);
    void UpdateLinkCheckButtons();
    // Check Links: after the library's cache was reset every link may be queued again.
    void LinksPlayBtnClick();
    void LinksStopBtnClick();
    void ResultsPopupResetLinkCacheClick();

    // Shows the Links page (when the settings hide it) and makes it the active one.
    void bringLinksPageForward();

private:
    // Makes the library's asynchronous link-check job; false when a call failed.
    bool runCheckJob();

    TVYXQEForm &m_form;
    ResultsPane &m_pane;
    ResultTabs &m_tabs;
};
