#pragma once

#include "foundation/pointerarraymanagert.h"
#include "mainwindow/documenttabs.h"

class TVYXQEForm;

// The documents in the window's tab bars until the document-tab commands take over: every
// open document has a tab in both bars at its index in the program's list of open documents,
// and each bar's view shows the document of the bar's current tab. Files are opened as they
// are; there are no questions, placeholders or closing here.
class SimpleDocumentTabs : public DocumentTabsPort
{
public:
    explicit SimpleDocumentTabs(TVYXQEForm &form);

    int AddNewFileTab(AddNewFileTabParmClass &request) override;
    fileinfoclass *currentDocument(int bar) override;
    void selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode) override;
    void selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode) override;
    void TabControlChange(int bar) override;
    int CloseALLFiles(uint32_t) override { return 0; }

private:
    // The program's list of open documents; made when make is set and there is none.
    PointerArrayManagerT<fileinfoclass> *documents(bool make);
    // Shows the document of the bar's current tab in the bar's view, title and status bar.
    void showCurrent(int bar);
    void select(int bar, int index);

    TVYXQEForm &m_form;
};
