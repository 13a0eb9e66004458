#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>

class BrowserPreview;
class QDockWidget;
class QTabWidget;
class QWidget;
class TVYXQEForm;

// The browser's pages of the main page control. The Preview and Browser pages take the
// browser panel itself (out of its dock, for as long as it stays there); the Vertical and
// Horizontal Split pages take the editors and dock the panel to the right of or below them.
// Leaving a browser page for the Editor page leaves the panel in that page, not showing.
class BrowserPages : public QObject
{
public:
    enum class Place : uint8_t { Dock, PreviewPage, BrowserPage };

    BrowserPages(TVYXQEForm &form, BrowserPreview &preview);
    ~BrowserPages() override;
    BrowserPages(const BrowserPages &) = delete;
    BrowserPages &operator=(const BrowserPages &) = delete;

    // Where the browser panel is.
    Place place() const { return m_place; }
    bool panelInPage() const { return m_place != Place::Dock; }
    // In a page: whether that page is the current one. In the dock: true.
    bool pageShowing() const;
    // Whether the current page is the Preview or the Browser page.
    bool browserPageCurrent() const;

    // The page change, as the page control reports it: first the panel moves into the page
    // it goes to, then the page does what it is for.
    void MainPageControlChanging(int to);
    void MainPageControlChange(int index);

    // Switches to a page by its name ("PreviewSheet", "BrowserSheet", ...).
    void showPage(const char *name);
    // Back to the page that was current before the browser page (or the Editor page).
    void showPageBefore();
    // The panel goes back into its dock (when the panel is switched off in a page).
    void returnPanelToDock();

    QWidget *sheet(const char *name) const;

private:
    QTabWidget *pages() const;
    QDockWidget *dock() const;
    // Into the page, or back into the dock with a null page.
    void movePanelTo(QWidget *page);
    void moveEditorsTo(QWidget *page);
    void focusEditor();

    TVYXQEForm &m_form;
    BrowserPreview &m_preview;
    Place m_place = Place::Dock;
    int m_current = 0;                // the page before a change
    QPointer<QWidget> m_pageBefore;   // the page F8 goes back to from a browser page
    QPointer<QWidget> m_editorPage;   // the page the editors are on
    bool m_changing = false;
};
