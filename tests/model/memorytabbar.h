#pragma once

#include "app/services/documenttabbar.h"

#include <initializer_list>
#include <string>
#include <vector>

// A tab bar in memory that, unlike Qt's, selects nothing by itself when its first tab comes,
// so that the selection rules of the operations show. It counts the selection changes the
// window would be told of.
class MemoryTabBar : public DocumentTabBar
{
public:
    struct Tab
    {
        std::u16string caption;
        std::u16string hint;
        uint32_t colour = 0;
        fileinfoclass *document = nullptr;
        bool modified = false;
    };

    int count() const override { return static_cast<int>(tabs.size()); }
    int currentIndex() const override { return current; }
    fileinfoclass *tabDocument(int index) const override
    {
        return isTab(index) ? tabs[static_cast<size_t>(index)].document : nullptr;
    }
    int addTab(const char16_t *caption, const char16_t *hint, uint32_t colour,
               fileinfoclass *document) override
    {
        if (refuseTabs)
            return -1;
        tabs.push_back({caption, hint, colour, document, false});
        return count() - 1;
    }
    void setTabDocument(int index, fileinfoclass *document) override
    {
        if (isTab(index))
            tabs[static_cast<size_t>(index)].document = document;
    }
    void setTabTexts(int index, const char16_t *caption, const char16_t *hint) override
    {
        if (isTab(index)) {
            tabs[static_cast<size_t>(index)].caption = caption;
            tabs[static_cast<size_t>(index)].hint = hint;
        }
    }
    void setTabModified(int index, bool modified) override
    {
        if (isTab(index))
            tabs[static_cast<size_t>(index)].modified = modified;
    }
    void setTabColour(int index, uint32_t colour) override
    {
        if (isTab(index))
            tabs[static_cast<size_t>(index)].colour = colour;
    }
    // As a real bar: the selection follows its tab, or moves to the neighbour that takes the
    // place of a removed selected tab.
    void removeTab(int index) override
    {
        if (!isTab(index))
            return;
        tabs.erase(tabs.begin() + index);
        const int before = current;
        if (tabs.empty())
            current = -1;
        else if (index < current || current >= count())
            --current;
        if (current != before || index == before)
            changed();
    }
    void setCurrentIndex(int index) override
    {
        if (isTab(index) && index != current) {
            current = index;
            changed();
        }
    }
    bool holdChangeReports(bool hold) override
    {
        const bool was = held;
        held = hold;
        return was;
    }

    // Tabs that carry the documents, with no texts.
    void setDocuments(std::initializer_list<fileinfoclass *> documents)
    {
        tabs.clear();
        for (fileinfoclass *document : documents)
            tabs.push_back({u"", u"", 0, document, false});
    }
    void clear()
    {
        tabs.clear();
        current = -1;
        held = false;
        reportedChanges = 0;
    }

    std::vector<Tab> tabs;
    int current = -1;
    bool held = false;
    bool refuseTabs = false;
    int reportedChanges = 0; // changes while not held

private:
    bool isTab(int index) const { return index >= 0 && index < count(); }
    void changed()
    {
        if (!held)
            ++reportedChanges;
    }
};
