/*
 * Opens the editor options dialog and, once it is accepted, saves the settings and applies them to
 * the scratch pads, the open documents and the views. The dialog object is created at first use
 * and reused. A cancelled dialog returns early, with nothing saved or applied here.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/services/resultsservices.h"
#include "app/settings/settingsregistry.h"
#include "app/ui/modaldialog.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "editor/scieditdocument.h"
#include "mainwindow/editoroptionsform.h"
#include "model/fileinfoclass.h"

#include <QApplication>

namespace {

// The wait cursor for the rest of a step, on every path.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

void TVYXQEForm::OptionsEditorOptionsClick()
{
    ShowEditorOptions(0);
}

void TVYXQEForm::ShowEditorOptions(uint32_t flags)
{
    if (!isProgramRunning() || !prg->runtime->startupCompleted)
        return;
    if (m_editorOptions == nullptr)
        m_editorOptions = new TEditorOptionsForm(*this);
    // A dialog that is already open is brought to the front; running it again would nest a second
    // modal loop.
    if (m_editorOptions->isVisible()) {
        m_editorOptions->raise();
        m_editorOptions->activateWindow();
        return;
    }
    KeepFormOnDesktop(m_editorOptions);
    // Bit 1 wins over bit 2, so flags of 3 open the file types page.
    m_editorOptions->startPage = (flags & 1)   ? TEditorOptionsForm::kStartFileTypes
                                 : (flags & 2) ? TEditorOptionsForm::kStartResultsWindow
                                               : TEditorOptionsForm::kNoStartPage;
    // The program is asked again because it may have stopped while the dialog's event loop ran.
    if (RunModalDialog(*m_editorOptions) != QDialog::Accepted || !isProgramRunning())
        return;
    const WaitCursor wait;
    // A failed save is only reported; the accepted settings are still applied below.
    if (!SaveSettingsToRegistry())
        ShowStatusText(u"The settings could not be saved.", kStatusError);
    if (ResultsServices *results = resultsServices()) {
        for (const std::shared_ptr<SciEditDocument> &pad : {m_scratchPad1, m_scratchPad2})
            results->applyMaxLineLengthToParse(pad.get(), 0);
    }
    updateAllDocuments(prg->runtime->documents.get(), 0);
    ApplyViewOptions(kViewOptionsRefreshAll | kViewOptionsKeepScheme);
    m_router.run(ActionId::ResultsListRefresh);
}
