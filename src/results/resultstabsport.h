#pragma once

#include <cstdint>

class EditDocument;
class fileinfoclass;
class msginfoclass;

// What the results window asks of the contents of its tabs: the message lists and trees, the
// Links and Structure tabs, the Message Window. The pane and its sheets are the window's; the
// views inside them come from the implementation installed with
// ResultsWindow::setResultsTabs. Calls come from the user-interface thread only.
class ResultsTabsPort
{
public:
    virtual ~ResultsTabsPort() = default;

    // Fills the tabs from the document's results; 3 while the program ends, else the first
    // failing fill's result or 0. Flag 1 recompute line numbers, 2 refill, 4 the results are
    // new, 8 fill Links even when hidden, 0x10 summary and reselection, 0x20 count links with
    // option 3, 0x80 only the Line tab.
    virtual int updateResultTabs(fileinfoclass *document, uint32_t flags) = 0;
    // Empties every result view that shows the document; true when a message view was one.
    virtual bool clearResultViews(fileinfoclass *document) = 0;
    // The document the main messages list shows; null when none.
    virtual fileinfoclass *resultsListDocument() = 0;
    virtual fileinfoclass *updateTabCaption(fileinfoclass *document, uint32_t flags) = 0;
    virtual void updateLinksTabImage(fileinfoclass *document, uint32_t flags) = 0;
    virtual void updateLinksResults(fileinfoclass *document, uint32_t flags) = 0;
    virtual void updateLinkSummary(fileinfoclass *document, uint32_t flags) = 0;
    virtual void showMessageDetails(fileinfoclass *document, msginfoclass *message) = 0;
    virtual void setMessageBookmarks(fileinfoclass *document) = 0;
    // Null text: only the "---" line.
    virtual void setMessagePaneText(const char16_t *text, uint32_t flags) = 0;
    virtual void applyMaxLineLengthToParse(EditDocument *document, uint32_t options) = 0;
};

// The tabs before their contents exist: nothing is shown and nothing is filled.
class EmptyResultsTabs : public ResultsTabsPort
{
public:
    int updateResultTabs(fileinfoclass *, uint32_t) override { return 0; }
    bool clearResultViews(fileinfoclass *) override { return false; }
    fileinfoclass *resultsListDocument() override { return nullptr; }
    fileinfoclass *updateTabCaption(fileinfoclass *document, uint32_t) override { return document; }
    void updateLinksTabImage(fileinfoclass *, uint32_t) override {}
    void updateLinksResults(fileinfoclass *, uint32_t) override {}
    void updateLinkSummary(fileinfoclass *, uint32_t) override {}
    void showMessageDetails(fileinfoclass *, msginfoclass *) override {}
    void setMessageBookmarks(fileinfoclass *) override {}
    void setMessagePaneText(const char16_t *, uint32_t) override {}
    void applyMaxLineLengthToParse(EditDocument *, uint32_t) override {}
};
