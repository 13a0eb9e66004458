#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/editviewtext.h"
#include "mainwindow/shellpanels.h"
#include "model/fileinfoclass.h"

#include <QTabBar>

#include <Qsci/qsciscintillabase.h>

bool TVYXQEForm::holdViewPlace(QObject *object, ViewPlace &place)
{
    EditorView *view = editorViewOf(object);
    if (view == nullptr)
        return false;
    const long firstShown = view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    place.topLine = static_cast<int32_t>(
        view->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, firstShown));
    const CursorPosition caret = GetCursorColumnLine(view);
    place.line = caret.line;
    place.column = caret.column;
    view->setUpdatesEnabled(false);
    return true;
}

void TVYXQEForm::restoreViewPlace(QObject *object, const ViewPlace &place)
{
    EditorView *view = editorViewOf(object);
    if (view == nullptr)
        return;
    SetTopLine(view, place.topLine);
    // A shorter text may no longer have the line; the caret then stays where it is.
    (void)TryGoToLineColumn(view, place.column, place.line, kGoNoScroll | kGoNoFocus);
    view->setUpdatesEnabled(true);
}

void TVYXQEForm::disableForShutdown()
{
    // The shutdown disables the window itself where events can still reach it. The tabs still
    // carry records that the shutdown frees; nothing may act on a tab change.
    for (int bar = 0; bar < 2; ++bar)
        if (QTabBar *tabs = tabControl(bar))
            tabs->blockSignals(true);
}

void TVYXQEForm::freeSnapshotsAndSaveScratchPads()
{
    if (prg != nullptr && prg->runtime != nullptr)
        freeMajorChangeSnapshots(prg->runtime->documents.get());
    SaveScratchPads(editorInstallation().context);
}

void TVYXQEForm::storeColumnWidths()
{
    if (m_shellPanels != nullptr)
        m_shellPanels->storeColumnWidths();
}

void TVYXQEForm::storeSelectedFolders()
{
    if (m_shellPanels != nullptr)
        m_shellPanels->storeSelectedFolders();
}
