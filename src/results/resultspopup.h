#pragma once

#include "results/resultref.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <cstdint>
#include <vector>

class LinkCheck;
class LinksCommands;
class QAction;
class QMenu;
class ResultTabs;
class ResultsNavigation;
class ResultsPane;
class TVYXQEForm;
class fileinfoclass;
class msginfoclass;

// Where a message stands: the document, the result it was read from and its number in that
// result. Menu items keep this, never the message: a revalidation frees the messages, and a
// command whose message is gone does nothing.
using MessageRef = ResultRef<int32_t>; // index: the message's 1-based number in the result

// The right-click menu of the results lists and trees: validating, clearing and copying the
// results, the link commands, the library's options for the selected message (its program
// flags, its type, turning it off by id or by text) and the results window's own options.
class ResultsPopup : public QObject
{
    Q_OBJECT

public:
    ResultsPopup(TVYXQEForm &form, ResultsPane &pane, ResultTabs &tabs,
                 ResultsNavigation &navigation, LinkCheck &check, LinksCommands &links);

    void ResultsPopupMenuPopup();
    void ResultsPopupMessageOptionsPopup();
    void ResultsPopupOptionsPopup();
    // One program-flag item on top of Message Options.
    void AddFlagItem(int32_t flag);
    void DisableFlagClick(int32_t flag);
    void EnableFlagClick(int32_t flag);
    void FlagHelpClick(int32_t flag);
    // type: 1 error, 2 warning, 3 comment, 4 message, 5 default.
    void ResultsPopupChangeToErrorClick(int32_t type);
    void ResultsPopupDisableMessageUsingIDClick();
    void ResultsPopupDisableMessageUsingExactMatchClick();
    void ResultsPopupFlagOptionsClick();
    void ResultsPopupMessageIDOptionsClick();
    void ResultsPopupQuickHelpClick();
    // Clears or sets one bit of the results window's options.
    void toggleOption(uint32_t &word, uint32_t bit);

    // The message the reference names, when it is still there; null otherwise.
    static msginfoclass *resolve(const MessageRef &reference);
    MessageRef selectedMessage() const;
    // The flag items now on top of Message Options (for the tests).
    std::vector<QMenu *> flagItems() const;

private:
    void bindCommands();
    void connectViews();
    void removeFlagItems();
    // Asks whether to revalidate after a flag changed; Yes validates.
    void offerRevalidation(int32_t flag, bool enabled);
    void setFlag(int32_t flag, bool enable);
    bool hasStarted() const;
    // The library kept a change (result not negative); else says so in the status bar.
    bool changed(int32_t result);

    TVYXQEForm &m_form;
    ResultsPane &m_pane;
    ResultTabs &m_tabs;
    ResultsNavigation &m_navigation;
    LinkCheck &m_check;
    LinksCommands &m_links;
    std::vector<QPointer<QMenu>> m_flagItems; // in Message Options until its next opening
    QPointer<QAction> m_flagSeparator;
};
