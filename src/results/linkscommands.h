#pragma once

#include "results/resultref.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class EditorLinkStore_Loc;
class LinkCheck;
class QAction;
class QMenu;
class QModelIndex;
class QToolBar;
class ResultTabs;
class ResultsPane;
class TVYXQEForm;
class fileinfoclass;
class fileinfoextraclass;

// Where a link of the Links tab stands: the document, the result it was read from and its
// place in the document's link list. Menu items keep this, not the link: a revalidation frees
// the links, and a command that finds its link gone does nothing.
using LinkRef = ResultRef<uint32_t>; // index: 0-based in the document's link list

// The commands of the Links tab: the row's details, finding its link in the editor, opening
// and copying links, the columns, the link exports, the information panel, the link-checking
// options and help, and the link items of the results popup.
class LinksCommands : public QObject
{
    Q_OBJECT

public:
    // Hooks of features built elsewhere; a command whose hook is empty stays disabled.
    // Shows the address in the integrated browser.
    std::function<void(const QString &url)> openInBrowser;
    // Fetches a web document into a new tab; takes the request.
    std::function<void(std::unique_ptr<fileinfoextraclass> request)> openWebRequest;

    LinksCommands(TVYXQEForm &form, ResultsPane &pane, ResultTabs &tabs, LinkCheck &check);

    void LinksListViewSelectItem(const QModelIndex &index);
    void LinksListViewDblClick();
    void LinksListViewColumnClick(int column);
    void ResultsPopupOpenLinkInEditorClick();
    void ResultsPopupOpenLinkInBrowserClick();
    void ResultsPopupCopyLinkToClipboardClick();
    // Every selected row's absolute URL, one a line.
    void copySelectedLinks();

    // Reads the column widths back into the settings: width 0 counts as hidden.
    void StoreLinksColumnFlags();
    void LinksColumnsPopup();
    void LinksColumnClick(int column);
    void LinksColumnsAllClick();
    void LinksColumnsDefaultClick();
    void ResultsPopupShowOnlyBadLinksClick();
    void ResultsPopupLinksPopup();
    void ResultsPopupExportLinksAllClick();
    void ResultsPopupExportLinksBadClick();
    void ResultsPopupExportLinksCSVAllClick();
    void LinksNetworkOptionsBtnClick();
    void LinksHelpBtnClick();

    // The results popup opens: the link items of an earlier opening go; on the Links tab a
    // selected row that names a link gets them on top. True when they were put there.
    bool prepareLinkItems(QMenu &popup);
    // The selected row of the Links list; a null document when none.
    LinkRef selectedLink() const;
    // The link the reference names, when it is still there; null otherwise.
    static EditorLinkStore_Loc *resolve(const LinkRef &reference);

    // Search memory of the Links tab's find, per editor view (0 main, 1 split).
    const QString &searchMemory(int view) const { return m_searchMemory[size_t(view)]; }

private:
    void connectList();
    void buildToolbar();
    void buildPanelMenu();
    void bindCommands();
    EditorLinkStore_Loc *linkOfAction(QAction *action) const;
    int selectedRow() const;
    void exportLinks(uint32_t options);
    bool hasStarted() const;

    TVYXQEForm &m_form;
    ResultsPane &m_pane;
    ResultTabs &m_tabs;
    LinkCheck &m_check;
    std::array<QString, 2> m_searchMemory;
    QPointer<QAction> m_linkItemsSeparator; // in the popup while the link items are
};
