/*
 * Moves one browser panel and one set of editors between the pages of the main tab control and the
 * browser's dock. A tab change first puts the panel into the page that needs it, then lets that
 * page switch the mode, create the browser, refresh it or take the editors. The panel's place, the
 * page holding the editors and the page to go back to are kept from one change to the next. Mode
 * and on/off state are bits in the shared interface settings, which the preview object reads as
 * well.
 */
#include "results/browserpages.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "results/browserpanel.h"
#include "results/browserpreview.h"

#include <QDockWidget>
#include <QLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kPreviewMode = 0x40000;   // Flags2V45
constexpr uint32_t kBrowserPanelOn = 0x100000; // Flags40

constexpr const char *kEditorPage = "LMDEditorsSheet";
constexpr const char *kPreviewPage = "PreviewSheet";
constexpr const char *kBrowserPage = "BrowserSheet";
constexpr const char *kVerticalPage = "VertPreviewSheet";
constexpr const char *kHorizontalPage = "HorzPreviewSheet";

interfaceclass *settings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

// The running test comes first because the second operand dereferences prg->runtime.
bool hasStarted()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

bool panelOn()
{
    const interfaceclass *words = settings();
    return words != nullptr && (words->Flags40 & kBrowserPanelOn);
}

bool previewMode()
{
    const interfaceclass *words = settings();
    return words != nullptr && (words->Flags2V45 & kPreviewMode);
}

void setPreviewMode(bool on)
{
    if (interfaceclass *words = settings()) {
        if (on)
            words->Flags2V45 |= kPreviewMode;
        else
            words->Flags2V45 &= ~kPreviewMode;
    }
}

} // namespace

// Gives each page without a layout an empty one, since movePanelTo and moveEditorsTo call
// page->layout()->addWidget with no null test. The tab signal is connected last, once m_current
// and the remembered pages are filled in.
BrowserPages::BrowserPages(TVYXQEForm &form, BrowserPreview &preview)
    : QObject(&preview), m_form(form), m_preview(preview)
{
    QTabWidget *control = pages();
    if (control == nullptr)
        return;
    for (int index = 0; index < control->count(); ++index) {
        QWidget *page = control->widget(index);
        if (page->layout() == nullptr) {
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        control->setTabVisible(index, true);
    }
    m_current = control->currentIndex();
    m_editorPage = sheet(kEditorPage);
    m_pageBefore = m_editorPage;
    connect(control, &QTabWidget::currentChanged, this, [this](int index) {
        // Nothing moves while the window is being taken down.
        if (m_changing || TVYXQEForm::current() != &m_form)
            return;
        // The tab control has already switched when this runs; m_current still names the page
        // being left until both calls have returned.
        MainPageControlChanging(index);
        MainPageControlChange(index);
        // Read back from the control instead of taken from index, as the handler may have gone
        // back: on a change from tab 0 to tab 2 where no browser can be made, the control stands
        // at 0 again, and 0 is what must be kept.
        m_current = pages()->currentIndex();
    });
}

BrowserPages::~BrowserPages() = default;

QTabWidget *BrowserPages::pages() const
{
    return m_form.mainPageControl();
}

QDockWidget *BrowserPages::dock() const
{
    return m_form.findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX"));
}

// Searches by object name in tab order and returns the first match, or null when the control or
// the page is missing.
QWidget *BrowserPages::sheet(const char *name) const
{
    QTabWidget *control = pages();
    for (int index = 0; control != nullptr && index < control->count(); ++index) {
        if (control->widget(index)->objectName() == QLatin1String(name))
            return control->widget(index);
    }
    return nullptr;
}

bool BrowserPages::browserPageCurrent() const
{
    const QWidget *current = pages() != nullptr ? pages()->currentWidget() : nullptr;
    // The null test matters: with no current page and no such sheet, null would equal null and
    // count as a browser page.
    return current != nullptr &&
           (current == sheet(kPreviewPage) || current == sheet(kBrowserPage));
}

bool BrowserPages::pageShowing() const
{
    const QWidget *current = pages() != nullptr ? pages()->currentWidget() : nullptr;
    switch (m_place) {
    case Place::Dock:
        // Says nothing about the dock being visible; IsWebBrowserShowing looks at the dock itself
        // in that case.
        return true;
    case Place::PreviewPage:
        return current != nullptr && current == sheet(kPreviewPage);
    case Place::BrowserPage:
        return current != nullptr && current == sheet(kBrowserPage);
    }
    return false;
}

void BrowserPages::showPage(const char *name)
{
    if (QWidget *page = sheet(name); page != nullptr && pages() != nullptr)
        pages()->setCurrentWidget(page);
}

void BrowserPages::showPageBefore()
{
    // The QPointer turns null if that page is destroyed, and the Editor page then stands in.
    QWidget *page = m_pageBefore != nullptr ? m_pageBefore.data() : sheet(kEditorPage);
    if (page != nullptr && pages() != nullptr)
        pages()->setCurrentWidget(page);
}

// Reparents the panel by adding it to the page's layout or by making it the dock's widget. Until
// the browser has been created there is no panel, so the call does nothing and m_place stays Dock.
void BrowserPages::movePanelTo(QWidget *page)
{
    BrowserPanel *panel = m_preview.panel();
    QDockWidget *panelDock = dock();
    if (panel == nullptr || panelDock == nullptr)
        return;
    if (page != nullptr) {
        page->layout()->addWidget(panel);
        // A widget that was hidden stays hidden when a layout takes it, so it is shown explicitly.
        panel->show();
        panelDock->hide();
        // Set before UpdateBrowserPanel, which reads it through panelInPage. A page other than
        // Preview is recorded as Browser, so pass only those two.
        m_place = page == sheet(kPreviewPage) ? Place::PreviewPage : Place::BrowserPage;
        m_preview.UpdateBrowserPanel();
        return;
    }
    if (m_place == Place::Dock)
        return;
    m_place = Place::Dock;
    panelDock->setWidget(panel);
    if (panelOn())
        panelDock->show();
    m_preview.UpdateBrowserPanel();
}

void BrowserPages::returnPanelToDock()
{
    movePanelTo(nullptr);
    // A browser page without its panel has nothing to show.
    if (browserPageCurrent())
        showPageBefore();
}

void BrowserPages::moveEditorsTo(QWidget *page)
{
    QSplitter *editors = m_form.editsSplitter();
    if (page == nullptr || editors == nullptr || m_editorPage == page)
        return;
    // Qt takes the splitter out of its former layout, so the page left behind has no editors until
    // they are moved back.
    page->layout()->addWidget(editors);
    editors->show();
    m_editorPage = page;
}

void BrowserPages::focusEditor()
{
    if (m_form.activeEditView != nullptr)
        SafeFocusControl(m_form.activeEditView);
}

void BrowserPages::MainPageControlChanging(int to)
{
    QTabWidget *control = pages();
    if (!hasStarted() || control == nullptr)
        return;
    QWidget *target = control->widget(to);
    if (target != nullptr && (target == sheet(kPreviewPage) || target == sheet(kBrowserPage)))
        movePanelTo(target);
}

void BrowserPages::MainPageControlChange(int index)
{
    QTabWidget *control = pages();
    if (!hasStarted() || control == nullptr)
        return;
    QWidget *page = control->widget(index);
    QWidget *before = control->widget(m_current);
    // Read before the code below can flip the bit: the branches need the state the page change
    // started with.
    const bool on = panelOn();
    if (page == sheet(kEditorPage)) {
        // Leaving a split page whose browser stood beside the editors takes the browser along.
        QDockWidget *panelDock = dock();
        const Qt::DockWidgetArea area =
            panelDock != nullptr ? m_form.dockWidgetArea(panelDock) : Qt::NoDockWidgetArea;
        // A panel dragged elsewhere, say to the left while on the Vertical page, stays on.
        // IsWebBrowserShowing implies that the on bit is set, so flipping it here can only switch
        // the panel off.
        if (m_preview.IsWebBrowserShowing() && m_place == Place::Dock &&
            ((before == sheet(kHorizontalPage) && area == Qt::BottomDockWidgetArea) ||
             (before == sheet(kVerticalPage) && area == Qt::RightDockWidgetArea)))
            m_preview.ToggleWebBrowserPanel(1);
        moveEditorsTo(page);
        focusEditor();
        m_pageBefore = page;
    } else if (page == sheet(kBrowserPage) || page == sheet(kPreviewPage)) {
        const bool browsing = page == sheet(kBrowserPage);
        if (!on) {
            // CreateWebBrowser sets up its buttons by the mode, so the mode is chosen first.
            setPreviewMode(!browsing);
            // Made in its dock, then put into the page before it is switched on.
            if (!m_preview.CreateWebBrowser()) {
                // Goes back to the page that was left without running the page handler a second
                // time.
                const QSignalBlocker quiet(control);
                m_changing = true;
                control->setCurrentWidget(before != nullptr ? before : sheet(kEditorPage));
                m_changing = false;
                return;
            }
            // If the browser had not been made yet, MainPageControlChanging found no panel to
            // move, so the move is repeated.
            movePanelTo(page);
            // 1 flips the panel on and 2 keeps that from navigating, because the kNavHome call
            // below loads the page.
            m_preview.ToggleWebBrowserPanel(1 | 2);
            m_form.BrowserShownOnce = 1;
            m_preview.NavigateWebBrowser(nullptr, BrowserPreviewPort::kNavHome);
            m_preview.UpdateBrowserModeButtons();
        } else if (browsing) {
            // m_place is already BrowserPage here, so WBOptionsBrowseClick clears the mode bit
            // instead of changing pages again.
            if (previewMode())
                m_preview.WBOptionsBrowseClick();
            else
                m_preview.AutoRefreshWebBrowser(1);
        } else if (previewMode()) {
            m_preview.AutoRefreshWebBrowser(1);
        } else {
            m_preview.WBOptionsPreviewClick();
        }
    } else if (page == sheet(kVerticalPage) || page == sheet(kHorizontalPage)) {
        const bool vertical = page == sheet(kVerticalPage);
        moveEditorsTo(page);
        m_pageBefore = page;
        // Returns at once if the panel is docked; otherwise it is taken out of the browser page
        // before its dock is placed.
        movePanelTo(nullptr);
        if (QDockWidget *panelDock = dock()) {
            panelDock->setFloating(false);
            m_form.addDockWidget(vertical ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea,
                                 panelDock);
        }
        if (!on) {
            setPreviewMode(true);
            m_form.ShowStatusText(
                previewMode() ? u"The browser is in preview mode; change to browse mode to "
                                u"browse the Internet while checking the source."
                              : u"The browser is in browse mode; change to preview mode to "
                                u"preview the current document.",
                StatusFlags::kNotice);
            m_preview.ToggleWebBrowserPanel(1);
        } else if (previewMode()) {
            m_preview.AutoRefreshWebBrowser(1);
        }
        focusEditor();
    }
    m_form.UpdateWebBrowserButtons();
}
