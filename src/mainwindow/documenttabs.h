#pragma once

#include <cstdint>

class AddNewFileTabParmClass;
class fileinfoclass;
class tabinfoclass;

// The documents of the window's two tab bars as the frame reaches them. The frame holds one
// implementation and goes through it for everything about documents in tabs; the document-tab
// commands implement it (DocumentTabsController).
class DocumentTabsPort
{
public:
    virtual ~DocumentTabsPort() = default;

    // Opens or creates a document in a new tab: 0 done, 3 shutting down, negative failures.
    virtual int AddNewFileTab(AddNewFileTabParmClass &request) = 0;
    // The document of the bar's current tab (bar 0 or 1); null when it has none.
    virtual fileinfoclass *currentDocument(int bar) = 0;
    // tabBar null: the current bar.
    virtual void selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode) = 0;
    virtual void selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode) = 0;
    // The current tab of the bar changed (the bar's change event).
    virtual void TabControlChange(int bar) = 0;
    // 1 refused or failed, 2 not ready, else 0.
    virtual int CloseALLFiles(uint32_t flags) = 0;
    // The Open Documents list (flags: 1 add, 2 remove, 4 update, 8 sort).
    virtual void updateOpenedListDocument(fileinfoclass *, uint32_t) {}
    // Flags bit 1: the moved rows are refreshed.
    virtual void replaceOpenedListDocument(fileinfoclass *, fileinfoclass *, uint32_t) {}
};
