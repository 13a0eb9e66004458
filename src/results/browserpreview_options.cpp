// The browser panel's Path Mapping and Quick Dock rows of its Options menu.
#include "results/browserpreview.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags5.h"
#include "app/volatileclass.h"
#include "mainwindow/tvyxqeform.h"
#include "results/browserdocking.h"
#include "results/browserpages.h"
#include "results/browserpanel.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int32_t kPathMappingOptionsPage = 128;
constexpr uint32_t kPreviewMode = 0x40000; // Flags2V45

// Answers null while prg or its interfaceSettings pointer is null, so the handlers below test the
// result before they touch a flag word.
interfaceclass *settings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

} // namespace

// Needs m_panel set: it is dereferenced without a test. Run it once per panel, because a second
// run would connect every row twice, and the Path Mapping toggle, an exclusive or, would then undo
// itself on each click. With this as the context object, Qt drops the connections when the preview
// is destroyed.
void BrowserPreview::bindPanelRows()
{
    BrowserPanel &p = *m_panel;
    connect(p.pathMappingMenu, &QMenu::aboutToShow, this,
            [this] { WBOptionsPathMappingSubmenuPopup(); });
    connect(p.quickDockMenu, &QMenu::aboutToShow, this,
            [this] { WBOptionsQuickDockSubmenuPopup(); });
    const std::pair<QAction *, void (BrowserPreview::*)()> items[] = {
        {p.pathMappingEnable, &BrowserPreview::WBOptionsPathMappingEnableClick},
        {p.pathMappingInternalLinks, &BrowserPreview::WBOptionsPathMappingInternalLinksClick},
        {p.pathMappingNavUrl, &BrowserPreview::WBOptionsPathMappingNavUrlClick},
        {p.pathMappingOptions, &BrowserPreview::WBOptionsPathMappingOptionsClick},
        {p.quickDockTab, &BrowserPreview::WBOptionsQuickDockTabClick},
        {p.quickDockUndock, &BrowserPreview::WBOptionsQuickDockUndockClick}};
    // The init-capture copies the member pointer into the lambda. A structured binding cannot be
    // captured by name before C++20, and a reference would dangle once this local table is gone.
    for (const auto &[action, handler] : items)
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { (this->*handler)(); });
    const std::pair<QAction *, Qt::DockWidgetArea> sides[] = {
        {p.quickDockRight, Qt::RightDockWidgetArea},
        {p.quickDockLeft, Qt::LeftDockWidgetArea},
        {p.quickDockBottom, Qt::BottomDockWidgetArea}};
    for (const auto &[action, area] : sides)
        connect(action, &QAction::triggered, this,
                [this, area = area] { WBOptionsQuickDockClick(area); });
}

// Two rows show one bit in opposite senses: with kMapNavigatedUrlOnly clear, internal links is
// checked and the navigated address row is not; with it set, the reverse.
void BrowserPreview::WBOptionsPathMappingSubmenuPopup()
{
    const interfaceclass *words = settings();
    if (m_panel == nullptr || words == nullptr)
        return;
    const InterfaceFlags5 flags{words->Flags5};
    m_panel->pathMappingEnable->setChecked(flags.has(InterfaceFlags5::kPathMapping));
    m_panel->pathMappingInternalLinks->setChecked(
        !flags.has(InterfaceFlags5::kMapNavigatedUrlOnly));
    m_panel->pathMappingNavUrl->setChecked(flags.has(InterfaceFlags5::kMapNavigatedUrlOnly));
}

// Refreshes whichever way the bit flips, since switching the mapping on or off both matter to the
// page on show.
void BrowserPreview::WBOptionsPathMappingEnableClick()
{
    if (interfaceclass *words = settings()) {
        words->Flags5 ^= InterfaceFlags5::kPathMapping;
        WBRefreshBtnClick();
    }
}

void BrowserPreview::WBOptionsPathMappingInternalLinksClick()
{
    if (interfaceclass *words = settings()) {
        words->Flags5 &= ~InterfaceFlags5::kMapNavigatedUrlOnly;
        // The choice is stored even while mapping is off, but the page is reloaded only when
        // mapping is on and the choice can affect it.
        if (words->Flags5 & InterfaceFlags5::kPathMapping)
            WBRefreshBtnClick();
    }
}

void BrowserPreview::WBOptionsPathMappingNavUrlClick()
{
    if (interfaceclass *words = settings()) {
        // Sets the bit that the internal links row clears, so choosing the same row again leaves
        // the setting as it is, where a toggle would switch to the other row.
        words->Flags5 |= InterfaceFlags5::kMapNavigatedUrlOnly;
        if (words->Flags5 & InterfaceFlags5::kPathMapping)
            WBRefreshBtnClick();
    }
}

void BrowserPreview::WBOptionsPathMappingOptionsClick()
{
    // The order of the tests matters: prg->runtime is read only after isProgramRunning() has
    // answered true.
    if (isProgramRunning() && prg->runtime->startupCompleted)
        OpenValidatorOptions(&m_form, kPathMappingOptionsPage);
}

void BrowserPreview::WBOptionsQuickDockSubmenuPopup()
{
    if (m_panel == nullptr)
        return;
    // A panel in the Preview or Browser page is "Tab" alone: its dock stays behind, hidden.
    const bool inPage = m_pages->panelInPage();
    const BrowserDocking::Checks checks =
        inPage ? BrowserDocking::Checks{} : m_docking.quickDockChecks();
    m_panel->quickDockRight->setChecked(checks.right);
    m_panel->quickDockLeft->setChecked(checks.left);
    m_panel->quickDockBottom->setChecked(checks.bottom);
    m_panel->quickDockTab->setChecked(inPage);
    m_panel->quickDockUndock->setChecked(checks.undock);
}

// The panel must be back in its dock before QuickDock runs, as that call places the dock and not
// the page's content.
void BrowserPreview::WBOptionsQuickDockClick(Qt::DockWidgetArea area)
{
    if (m_pages->panelInPage())
        m_pages->returnPanelToDock();
    m_docking.QuickDock(area);
}

// The mode is read from the settings at each click. With Flags2V45 at 0x40001 the mask leaves
// 0x40000 and PreviewSheet is shown; at 0x1 it leaves 0 and BrowserSheet is shown.
void BrowserPreview::WBOptionsQuickDockTabClick()
{
    const interfaceclass *words = settings();
    if (words == nullptr)
        return;
    // The page change moves the panel in and shows what the mode asks for.
    m_pages->showPage((words->Flags2V45 & kPreviewMode) ? "PreviewSheet" : "BrowserSheet");
}

void BrowserPreview::WBOptionsQuickDockUndockClick()
{
    // Out of a browser page the panel goes back into its dock, and a browser page left
    // without it gives way to the editors' page.
    if (m_pages->panelInPage())
        m_pages->returnPanelToDock();
    m_docking.QuickDockUndock();
}
