#pragma once

#include "results/resultssheet.h"

#include <QObject>

#include <array>
#include <cstdint>

class EditorView;
class QTabWidget;
class QWidget;
class TVYXQEForm;

// The results window as a pane below the editors: showing and hiding it with its height
// rule, which of its tabs are visible, and the tab-level commands (a change of the active
// tab, Refresh View, Clear Results, the close button). It makes one sheet per tab; what the
// sheets hold comes from the tabs' contents, except the Scratch sheet's two scratch pads,
// which are made on the sheet's first show (or first question for them).
class ResultsPane : public QObject
{
    Q_OBJECT

public:
    // ShowResultsPane options.
    static constexpr uint32_t kApplyAlways = 0x1;

    // Builds the sheets into the form's results page control.
    explicit ResultsPane(TVYXQEForm &form);
    ResultsPane(const ResultsPane &) = delete;
    ResultsPane &operator=(const ResultsPane &) = delete;

    // Each sheet is a plain widget with an empty vertical layout for its views (Main holds
    // the frame's placeholder panel).
    QWidget *sheet(ResultsSheet sheet) const;
    ResultsSheet activeSheet() const;
    void setActiveSheet(ResultsSheet sheet);
    bool isSheetVisible(ResultsSheet sheet) const;
    // The pane is shown (it may still be off screen while the window is).
    bool isPaneShown() const;
    // pad 1 or 2; makes the Scratch sheet's views (and the pads) when they do not exist yet.
    EditorView *scratchPadView(int pad);

    // show 1 show, 0 hide, -1 keep; kApplyAlways applies the state even when it is so. 0.
    int ShowResultsPane(int show, uint32_t options);
    void ViewResultsClick();
    // "&Hide Results Window" of the results popup, and of the pane's own popup.
    void HideResultsWindowClick();
    void ResultsPopupHideResultsWindowClick();
    void UpdateResultsTabsVisibility();
    // The check marks of the Results Window Tabs submenu, when it opens.
    void ViewWindowsResultsWindowTabsPopup();
    void toggleSheet(ResultsSheet sheet); // one toggle of the Tabs submenu
    void ViewResultsTabsAllClick();
    void ResultsPageControlChange();
    void ResultsListRefreshClick();
    void ResultsListClearClick();
    void ResultsPageControlClose();

private:
    void buildSheets();
    // Once; the pads' documents with them.
    void buildScratchSheet();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void prepareScratchPads();
    void focusMainEditor();
    void refreshCurrentResults(uint32_t flags);

    TVYXQEForm &m_form;
    QTabWidget *m_pages = nullptr;                        // the form's
    std::array<QWidget *, kResultsSheetCount> m_sheets{}; // owned by the page control
    std::array<EditorView *, 2> m_scratchViews{};         // owned by the Scratch sheet
    int m_linksVisits = 0;
};
