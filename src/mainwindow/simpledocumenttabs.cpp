/*
 * Keeps two tab bars in step with the program's list of open documents by giving a document the
 * same index in both bars and in the list. Opening a file adds its record to the list, then a tab
 * to each bar, then selects the new tab in one of them. A selection comes back through
 * TabControlChange to showCurrent, which finds the record by the bar's current index and attaches
 * its text to the bar's view. The tabs hold no pointer to their documents, so list and bars must
 * keep the same order.
 */
#include "mainwindow/simpledocumenttabs.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/volatileclass.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>

#include <memory>

SimpleDocumentTabs::SimpleDocumentTabs(TVYXQEForm &form) : m_form(form)
{
}

PointerArrayManagerT<fileinfoclass> *SimpleDocumentTabs::documents(bool make)
{
    if (prg == nullptr || prg->runtime == nullptr)
        return nullptr;
    if (make)
        return &prg->runtime->documents.make();
    return prg->runtime->documents.get();
}

int SimpleDocumentTabs::AddNewFileTab(AddNewFileTabParmClass &request)
{
    if (!isProgramRunning())
        return 3;
    PointerArrayManagerT<fileinfoclass> *list = documents(true);
    // Held by the unique_ptr until the file has loaded, so the early returns below free the record
    // before the list or a tab refers to it.
    auto record = std::make_unique<fileinfoclass>(list);
    StrStoreW notice;
    if (!request.fileName.isEmpty()) {
        auto *text = dynamic_cast<SciEditDocument *>(record->editDocument.get());
        const QString path =
            QDir::cleanPath(QFileInfo(toQString(request.fileName)).absoluteFilePath());
        ErrorStoreW error;
        if (text == nullptr) {
            m_form.ShowStatusText(u"No editor is available.", StatusFlags::kError);
            return -6;
        }
        if (!openFileInDocument(path, request.codePage, *text, error, notice)) {
            m_form.ShowStatusText(error.getText().getString(), StatusFlags::kError);
            return -6;
        }
        // Set only once loading has succeeded. An empty file name skips this whole block, and the
        // record is added without a path.
        assignQString(record->path, path);
        record->isFile = 1;
    }
    fileinfoclass *added = record.release();
    // The record must be in the list before its tabs exist: Qt makes the first tab of an empty bar
    // current at once, and the change event looks the record up by index. After a negative result
    // the record is still owned here, hence the delete.
    if (list->add(added) < 0) {
        delete added;
        return -2;
    }
    StrStoreW caption;
    StrStoreW hint;
    added->getFileName(caption, fileinfoclass::kNameTabCaption);
    added->getFileName(hint, fileinfoclass::kNamePathOrUrl);
    for (int bar = 0; bar < 2; ++bar) {
        QTabBar *tabs = m_form.tabControl(bar);
        const int index = tabs->addTab(toQString(caption));
        tabs->setTabToolTip(index, toQString(hint));
        // A hidden bar does not ask its layout again when it gets its first tab.
        tabs->updateGeometry();
    }
    const int bar = m_form.currentBar() >= 0 ? m_form.currentBar() : 0;
    // The new record is the last one: with three documents open before, the count is now 4 and
    // index 3 is selected.
    select(bar, static_cast<int>(list->getCount()) - 1);
    if (request.result != nullptr)
        *request.result = added;
    // An earlier file's error no longer applies, even while the status bar still holds it.
    m_form.ShowStatusText(nullptr, StatusFlags::kClear | StatusFlags::kError);
    // Comes after the clearing call, which would otherwise wipe the notice.
    if (!notice.isEmpty())
        m_form.ShowStatusText(notice.getString(), StatusFlags::kNotice);
    return 0;
}

fileinfoclass *SimpleDocumentTabs::currentDocument(int bar)
{
    const QTabBar *tabs = m_form.tabControl(bar);
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    if (tabs == nullptr || list == nullptr || tabs->currentIndex() < 0)
        return nullptr;
    return list->getAt(static_cast<uint32_t>(tabs->currentIndex()));
}

void SimpleDocumentTabs::selectTab(tabinfoclass *, fileinfoclass *document, uint32_t)
{
    PointerArrayManagerT<fileinfoclass> *list = documents(false);
    const int index = list ? list->findPointer(document) : -1;
    if (index >= 0)
        select(m_form.currentBar() >= 0 ? m_form.currentBar() : 0, index);
}

void SimpleDocumentTabs::selectTabWithIndex(tabinfoclass *, int index, uint32_t)
{
    const int bar = m_form.currentBar() >= 0 ? m_form.currentBar() : 0;
    QTabBar *tabs = m_form.tabControl(bar);
    if (tabs->count() == 0)
        return;
    // A negative index stands for the current tab, or the first if none is current. One past the
    // end is cut to the last: 7 with three tabs becomes 2.
    if (index < 0)
        index = std::max(tabs->currentIndex(), 0);
    select(bar, std::min(index, tabs->count() - 1));
}

void SimpleDocumentTabs::select(int bar, int index)
{
    QTabBar *tabs = m_form.tabControl(bar);
    // Setting the index a bar already has emits no change signal, so that case must show the
    // document directly. It arises for the first file, whose tab became current when it was added.
    if (tabs->currentIndex() != index)
        tabs->setCurrentIndex(index); // its change event shows the document
    else
        showCurrent(bar);
}

void SimpleDocumentTabs::TabControlChange(int bar)
{
    showCurrent(bar);
}

void SimpleDocumentTabs::showCurrent(int bar)
{
    EditorView *view = m_form.editView(bar);
    fileinfoclass *document = currentDocument(bar);
    if (view == nullptr || document == nullptr)
        return;
    auto text = std::dynamic_pointer_cast<SciEditDocument>(document->editDocument);
    if (text && view->editDocument() != text.get())
        AttachDocumentToView(view, text, m_form.editorInstallation().context);
    // The other bar's view may change too, but the title and status bar describe the current bar.
    if (bar == m_form.currentBar()) {
        m_form.UpdateTitle(bar, nullptr);
        m_form.UpdateStatusBar(StatusOutput::kInsertMode | StatusOutput::kLocation |
                               StatusOutput::kDocumentState);
    }
}
