#pragma once

#include <cstdint>

class fileinfoclass;
class tabinfoclass;

// A bar of document tabs as the core and the model see it: each tab carries the record of the
// document it shows. The main window wraps each of its tab controls in one.
class DocumentTabBar
{
public:
    virtual ~DocumentTabBar() = default;

    virtual int count() const = 0;
    // -1 when no tab is selected.
    virtual int currentIndex() const = 0;
    // The record the tab at index carries; null outside 0..count-1.
    virtual fileinfoclass *tabDocument(int index) const = 0;

    // Adds a tab at the end carrying the document (not owned); its index, or -1 when the tab
    // could not be added. colour is a TColor value (0x00BBGGRR, or a system colour).
    virtual int addTab(const char16_t *caption, const char16_t *hint, uint32_t colour,
                       fileinfoclass *document) = 0;
    // The calls below ignore an index outside 0..count-1.
    virtual void setTabDocument(int index, fileinfoclass *document) = 0;
    virtual void setTabTexts(int index, const char16_t *caption, const char16_t *hint) = 0;
    // The modified image, or none.
    virtual void setTabModified(int index, bool modified) = 0;
    virtual void setTabColour(int index, uint32_t colour) = 0;
    virtual void removeTab(int index) = 0;
    virtual void setCurrentIndex(int index) = 0;
    // While held, the bar does not tell the window that its current tab changed; returns
    // whether it was held before, so that a caller can put that back.
    virtual bool holdChangeReports(bool hold) = 0;

    // The record that binds the bar to a document list; null when none does.
    tabinfoclass *tabInfo() const { return m_tabInfo; }
    void setTabInfo(tabinfoclass *tabInfo) { m_tabInfo = tabInfo; }

private:
    tabinfoclass *m_tabInfo = nullptr; // not owned
};
