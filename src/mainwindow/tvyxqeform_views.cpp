/*
 * Gives the rest of the program access to the window's tabs and editor views. Tab requests are
 * passed on to m_tabs, with a fixed answer while that is empty. View requests take a plain
 * QObject, which editorViewOf narrows to an editor of this window, and a null or foreign object
 * generally leaves them without effect. Text offsets are checked against the document and
 * converted to control positions before Scintilla receives them.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/qstringadapter.h"
#include "editor/editormarkers.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/scieditdocument.h"
#include "mainwindow/documenttabs.h"

#include <QApplication>
#include <QClipboard>
#include <QSplitter>
#include <QTabWidget>

namespace {

using Sci = QsciScintillaBase;

// Scintilla counts positions in bytes, so they need not equal the document's offsets: in UTF-8
// text the offset 1 after a leading é is position 2. The view must have a document, which callers
// establish with holdsOffset.
unsigned long viewPosition(EditorView &view, int32_t offset)
{
    return static_cast<unsigned long>(view.editDocument()->viewPositionOfOffset(offset));
}

// The end of the text counts as a valid offset: with 10 characters 0 to 10 are accepted and 11 is
// not. This lets a range end behind the last character.
bool holdsOffset(const EditorView *view, int32_t offset)
{
    return view != nullptr && view->editDocument() != nullptr && offset >= 0 &&
           offset <= view->editDocument()->charCount();
}

} // namespace

// Answers 3 while there is no tab object; CloseALLFiles answers 0 in the same situation.
int TVYXQEForm::AddNewFileTab(AddNewFileTabParmClass &request)
{
    return m_tabs ? m_tabs->AddNewFileTab(request) : 3;
}

// Null when no bar is current or the tabs do not exist, so callers test the result.
fileinfoclass *TVYXQEForm::GetCurrentFileInfo()
{
    const int bar = currentBar();
    return (bar >= 0 && m_tabs) ? m_tabs->currentDocument(bar) : nullptr;
}

void TVYXQEForm::selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode)
{
    if (m_tabs)
        m_tabs->selectTab(tabBar, document, mode);
}

void TVYXQEForm::selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode)
{
    if (m_tabs)
        m_tabs->selectTabWithIndex(tabBar, index, mode);
}

int TVYXQEForm::CloseALLFiles(uint32_t flags)
{
    return m_tabs ? m_tabs->CloseALLFiles(flags) : 0;
}

void TVYXQEForm::DeleteRetiredDocuments()
{
    retiredDocuments.clear();
}

// Gives null for a null object, for another kind of object and for an editor that belongs to none
// of this window's bars. The methods below rely on this one test for the views they are handed.
EditorView *TVYXQEForm::editorViewOf(QObject *object) const
{
    auto *view = qobject_cast<EditorView *>(object);
    return barOfView(view) >= 0 ? view : nullptr;
}

// When the focus is elsewhere, such as in a panel or dialog, the active view is used, and that may
// be null.
EditorView *TVYXQEForm::focusedOrActiveView() const
{
    if (EditorView *focused = editorViewOf(QApplication::focusWidget()))
        return focused;
    return activeEditView;
}

QObject *TVYXQEForm::ActiveEditorView()
{
    return activeEditView;
}

EditDocument *TVYXQEForm::documentOfView(QObject *view)
{
    EditorView *editor = editorViewOf(view);
    return editor ? editor->editDocument() : nullptr;
}

bool TVYXQEForm::isEditorSheetShown()
{
    // The split pages show the editors beside the browser.
    const QWidget *page = MainPageControl->currentWidget();
    return page != nullptr && page->isAncestorOf(LMDEditsSplitter);
}

void TVYXQEForm::showEditorSheet()
{
    MainPageControl->setCurrentWidget(LMDEditorsSheet);
}

// A null document means both views, whereas ClearEditorHighlights does nothing for null. The same
// document can be open in both views, so the loop does not stop at the first match.
void TVYXQEForm::InvalidateDocumentViews(EditDocument *document)
{
    for (EditorView *view : {LMDEdit1, LMDEdit2}) {
        if (document == nullptr || view->editDocument() == document)
            view->viewport()->update();
    }
}

void TVYXQEForm::ClearEditorHighlights(EditDocument *document)
{
    for (EditorView *view : {LMDEdit1, LMDEdit2}) {
        if (document != nullptr && view->editDocument() == document) {
            // The clear message works on the current indicator, so this one has to be selected
            // first. The range runs from 0 over the full length, which removes this indicator
            // throughout the text and leaves others alone.
            view->SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kHighlight);
            view->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL,
                                view->SendScintilla(Sci::SCI_GETLENGTH));
        }
    }
}

void TVYXQEForm::cancelSelectionAndHighlights(QObject *view)
{
    EditorView *editor = editorViewOf(view);
    if (editor == nullptr)
        return;
    // Collapses the selection at the caret, which stays where it is, and does not scroll the view.
    editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                          editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
    ClearEditorHighlights(editor->editDocument());
}

bool TVYXQEForm::GoToOffset(QObject *view, int32_t offset, uint32_t flags)
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::GoToOffset(editorViewOf(view), offset, flags);
}

bool TVYXQEForm::wrapsToWindow(QObject *view)
{
    EditorView *editor = editorViewOf(view);
    return editor != nullptr && editor->wrapMode() != QsciScintilla::WrapNone;
}

void TVYXQEForm::moveCursorTo(QObject *view, int32_t offset)
{
    ::GoToOffset(editorViewOf(view), offset, 0);
}

void TVYXQEForm::selectRange(QObject *view, int32_t start, int32_t end)
{
    EditorView *editor = editorViewOf(view);
    // Both ends are checked before anything is sent, so an invalid range keeps the present
    // selection. Scintilla gives negative values a special meaning in this message, and the check
    // keeps them out.
    if (!holdsOffset(editor, start) || !holdsOffset(editor, end))
        return;
    editor->SendScintilla(Sci::SCI_SETSEL, viewPosition(*editor, start),
                          static_cast<long>(viewPosition(*editor, end)));
}

void TVYXQEForm::addHighlight(QObject *view, int32_t offset, int32_t length)
{
    EditorView *editor = editorViewOf(view);
    if (length <= 0 || !holdsOffset(editor, offset) || !holdsOffset(editor, offset + length))
        return;
    // The fill message wants a length in control positions, so both ends are converted and then
    // subtracted. One character that takes two bytes, at offset 0, runs from 0 to 2 and needs a
    // fill length of 2, not 1.
    const unsigned long start = viewPosition(*editor, offset);
    const unsigned long end = viewPosition(*editor, offset + length);
    editor->SendScintilla(Sci::SCI_INDICSETSTYLE, EditorMarkers::kHighlight,
                          static_cast<long>(Sci::INDIC_ROUNDBOX));
    editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kHighlight);
    editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, start, static_cast<long>(end - start));
}

int32_t TVYXQEForm::rowOfOffset(QObject *, int32_t)
{
    // Flashes are painted by the control as line markers: no row is ever asked for.
    return -1;
}

// The offset is ignored and the whole viewport is scheduled for repainting, which includes the
// row.
void TVYXQEForm::repaintOffsetRow(QObject *view, int32_t)
{
    if (EditorView *editor = editorViewOf(view))
        editor->viewport()->update();
}

void TVYXQEForm::setClipboardText(const char16_t *text)
{
    QGuiApplication::clipboard()->setText(toQString(text));
}

void TVYXQEForm::takeClipboardText(QString text)
{
    QGuiApplication::clipboard()->setText(std::move(text));
}
