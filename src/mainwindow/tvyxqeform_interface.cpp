/*
 * Brings the window in line with the settings after they change. UpdateInterface takes a bit mask,
 * interfaceSteps turns it into a list of steps, and runInterfaceStep carries out one step at a
 * time on the menus, tabs, docks, toolbars and the two editor views. The steps follow prg's
 * settings, preferences and runtime pointers without testing them, so they depend on the checks at
 * the top of UpdateInterface. UpdateMessageLineHighlighting makes its own checks and remembers the
 * last state in LineHighlightingActive, so that the documents are renewed only when it changes.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/volatileclass.h"
#include "app/windows/controlsetup.h"
#include "app/windows/screendensity.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/documenttabs.h"
#include "mainwindow/editorviewoptions.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

#include <cstdio>
#include <exception>

namespace {

constexpr int kResultsFontSize = 8;

// Menus of the menu bar that the interface words show or hide, by their object names.
struct ToggledMenu
{
    const char *name;
    uint32_t flags4Bit;
};
constexpr ToggledMenu kToggledMenus[] = {
    {"MainDragAndDropSubmenu", InterfaceFlags4::kDragAndDropMenu},
    {"MainTagsSubmenu", InterfaceFlags4::kTagsMenu},
};

// A font step that fails leaves the rest of the pass to run.
template <class Work> void guarded(const char *step, Work work)
{
    // Only exceptions derived from std::exception stop here; others still leave the step and end
    // the pass.
    try {
        work();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tessaline: %s: %s\n", step, error.what());
    }
}

} // namespace

void TVYXQEForm::UpdateInterface(uint32_t mask)
{
    if (prg == nullptr || prg->interfaceSettings == nullptr || prg->preferences == nullptr ||
        prg->runtime == nullptr || prg->runtime->shuttingDown || QCoreApplication::closingDown())
        return;
    // Bit 0x1 also refreshes the Message Window's buttons: its dock has no minimise button here.
    for (InterfaceStep step : interfaceSteps(mask))
        runInterfaceStep(step, mask);
}

void TVYXQEForm::runInterfaceStep(InterfaceStep step, uint32_t mask)
{
    interfaceclass &settings = *prg->interfaceSettings;
    const prgconfigclass &options = *prg->preferences;
    switch (step) {
    case InterfaceStep::ValidateDropDown:
        rebuildValidateDropDown();
        break;
    case InterfaceStep::TemplateMenu:
        buildTemplateMenu();
        break;
    case InterfaceStep::OpenDocumentsCaption: {
        const PointerArrayManagerT<fileinfoclass> *documents = prg->runtime->documents.get();
        // A missing document list counts as 0. Three open documents give the title "(3) Open
        // Documents".
        const uint32_t count = documents != nullptr ? documents->getCount() : 0;
        if (QDockWidget *dock = panel("OpenDockablePanelSPX"))
            dock->setWindowTitle(QStringLiteral("(%1) Open Documents").arg(count));
        break;
    }
    case InterfaceStep::WrapRulerColumn:
        for (EditorView *view : {LMDEdit1, LMDEdit2})
            setRightMarginColumn(*view, options.RightMargin);
        break;
    case InterfaceStep::MaxLineLengthToParse:
        updateAllDocuments(prg->runtime->documents.get(), 1);
        break;
    case InterfaceStep::ViewFonts:
        guarded("editor fonts", [this] {
            for (EditorView *view : {LMDEdit1, LMDEdit2})
                ApplyViewFonts(view, kFontsEditor, m_editor.context);
        });
        break;
    case InterfaceStep::LineHighlighting:
        UpdateMessageLineHighlighting();
        break;
    case InterfaceStep::BrowserPanel:
        // A browser page without the browser panel in it shows the editor instead.
        if (MainPageControl->currentWidget()->objectName() == QLatin1String("BrowserSheet") &&
            (!(settings.Flags40 & InterfaceFlags40::kWebBrowser) || browserPreview == nullptr ||
             !browserPreview->panelInPage()))
            showEditorSheet();
        if (browserPreview != nullptr)
            browserPreview->UpdateBrowserPanel();
        break;
    case InterfaceStep::ViewButtons:
        UpdateViewButtons();
        break;
    case InterfaceStep::RememberWindow:
        RememberWindowPosition();
        break;
    case InterfaceStep::ResultsTabs:
        if (ResultsServices *results = resultsServices())
            results->UpdateResultsTabsVisibility();
        break;
    case InterfaceStep::LiveSpelling:
        applyLiveSpelling();
        break;
    case InterfaceStep::BoldItalicKeys:
        swapBoldAndItalicKeys(settings.Flags3 & InterfaceFlags3::kStrongAndEmKeys);
        break;
    case InterfaceStep::LinksColumns:
        if (auto *links = findChild<QTreeView *>(QStringLiteral("LinksListView"))) {
            QHeaderView *header = links->header();
            std::vector<int> widths;
            // A hidden column goes in with width 0, the same value that stands for hidden in the
            // fitted widths, so the two lists can be compared directly.
            for (int column = 0; column < header->count(); ++column)
                widths.push_back(header->isSectionHidden(column) ? 0 : header->sectionSize(column));
            const std::vector<int> fitted =
                linksColumnWidths(widths, settings.Flags3, settings.Flags4, GetScreenDpi());
            // Bounded by both lengths, so a shorter list of fitted widths leaves the remaining
            // columns as they are.
            for (int column = 0; column < header->count() && column < int(fitted.size());
                 ++column) {
                // Column 3 is left alone whatever width was worked out for it. Columns whose width
                // did not change are skipped too, which spares the header needless layout.
                if (column == 3 || fitted[column] == widths[column])
                    continue;
                // A fitted width of 0 hides the column and skips the resize, so the header keeps
                // its old size for later. A column going from 0 to 80 is shown first and then
                // given its 80 pixels.
                header->setSectionHidden(column, fitted[column] == 0);
                if (fitted[column] > 0)
                    header->resizeSection(column, fitted[column]);
            }
        }
        break;
    case InterfaceStep::Menus:
        for (QAction *entry : m_actions->menuBar()->actions()) {
            // Menu bar entries whose object name is not in the table keep their visibility.
            for (const ToggledMenu &menu : kToggledMenus) {
                if (entry->objectName() == QLatin1String(menu.name))
                    entry->setVisible(settings.Flags4 & menu.flags4Bit);
            }
        }
        break;
    case InterfaceStep::DocumentTabs:
        for (int bar = 0; bar < 2; ++bar) {
            DocumentTabSetup setup;
            setup.multiLine = settings.Flags5 & InterfaceFlags5::kMultiLineTabs;
            SetupDocumentTabControl(tabControl(bar), kDocumentTabsRecolour, setup);
        }
        break;
    case InterfaceStep::ResultsFonts:
        guarded("results fonts", [this, &settings] {
            QFont font = ResultsPageControl->font();
            const QString name = toQString(settings.ResultsWindowFontName);
            // With no font name in the settings, the family the results tabs already have is kept.
            if (!name.isEmpty())
                font.setFamily(name);
            // The size starts at 8 points. Segoe UI adds one and the larger font flag adds
            // another, so Segoe UI with the flag set gives 10, and a different font without the
            // flag stays at 8.
            int size = kResultsFontSize;
            if (name.compare(QLatin1String("Segoe UI"), Qt::CaseInsensitive) == 0)
                ++size;
            if (settings.Flags4 & InterfaceFlags4::kLargerResultsFont)
                ++size;
            font.setPointSize(size);
            ResultsPageControl->setFont(font);
            // The editor context holds a second copy of this font; setting both in the same step
            // keeps them equal.
            m_editor.context.resultsFont = font;
        });
        break;
    case InterfaceStep::ToolbarLock: {
        // The mask counts here as well as the stored flag, which is why runInterfaceStep receives
        // it at all; no other step reads it.
        const bool locked =
            toolbarsLockedBy(mask, settings.Flags4 & InterfaceFlags4::kToolbarsLocked);
        // Direct children only: a toolbar nested inside a panel keeps its own movable state.
        for (QToolBar *toolbar : findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
            toolbar->setMovable(!locked);
        break;
    }
    case InterfaceStep::RepaintEditors:
        for (EditorView *view : {LMDEdit1, LMDEdit2})
            view->viewport()->update();
        break;
    }
}

void TVYXQEForm::swapBoldAndItalicKeys(bool strongAndEm)
{
    // The Tags menu's items: the window's commands, the first of its actions of their names.
    const std::pair<ActionId, const char *> keys[] = {
        {strongAndEm ? ActionId::TagsTextSTRONG : ActionId::TagsBold, "Ctrl+B"},
        {strongAndEm ? ActionId::TagsTextEM : ActionId::TagsItalic, "Ctrl+I"},
        {strongAndEm ? ActionId::TagsBold : ActionId::TagsTextSTRONG, nullptr},
        {strongAndEm ? ActionId::TagsItalic : ActionId::TagsTextEM, nullptr},
    };
    // The views only lose their bindings of the window's keys: moving a key from one of these
    // items to another leaves the views as they are.
    QList<QKeySequence> had;
    // Changes are gathered first and made in a second loop, so that had holds the old shortcuts of
    // all four items before any is touched.
    std::vector<std::pair<QAction *, QKeySequence>> changes;
    for (const auto &[id, key] : keys) {
        QAction *item = m_actions->action(id);
        if (item == nullptr)
            continue;
        had.append(item->shortcut());
        const QKeySequence wanted =
            key != nullptr ? QKeySequence(QLatin1String(key)) : QKeySequence();
        if (item->shortcut() != wanted)
            changes.emplace_back(item, wanted);
    }
    bool newKey = false;
    for (const auto &[item, wanted] : changes) {
        item->setShortcut(wanted);
        // Only a key that none of the four items held before counts as new. When Ctrl+B moves from
        // TagsBold to TagsTextSTRONG, had already contains it and the views keep their bindings;
        // when none of them had it, the views' bindings have to be cleared.
        newKey = newKey || (!wanted.isEmpty() && !had.contains(wanted));
    }
    if (newKey)
        clearViewKeyBindings();
}

void TVYXQEForm::UpdateMessageLineHighlighting()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr || prg->preferences == nullptr ||
        prg->runtime == nullptr)
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    // Highlighting needs its option switched on and a program that is not shutting down. If lines
    // are to be coloured only with results, the results pane must be switched on as well; with the
    // pane off, the option alone is not enough.
    bool active = (prg->preferences->Flags40 & OptionsFlags40::kMessageLineHighlighting) &&
                  !prg->runtime->shuttingDown;
    if ((settings.Flags5 & InterfaceFlags5::kLinesColouredOnlyWithResults) &&
        !(settings.Flags40 & InterfaceFlags40::kResultsPane))
        active = false;
    // The views are set before the comparison with LineHighlightingActive, because a single view
    // can differ from the wanted state even when the shared state has not changed.
    for (EditorView *view : {LMDEdit1, LMDEdit2}) {
        if (view->lineHighlighting() != active)
            view->setLineHighlighting(active);
    }
    if (LineHighlightingActive == static_cast<uint8_t>(active))
        return;
    // Stored before the document pass, so code that reads it during the pass finds the new state.
    LineHighlightingActive = active;
    // Renews every document's line marks, then repaints the editors.
    updateAllDocuments(prg->runtime->documents.get(), 2);
}
