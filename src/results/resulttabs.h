#pragma once

#include "results/resultssheet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EditorView;
class LinkListModel;
class MessageListModel;
class MessageTreeModel;
class QLabel;
class QPlainTextEdit;
class QTreeView;
class QWidget;
class ResultSheetStack;
class SciEditDocument;
class TagCountModel;
class fileinfoclass;
class msginfoclass;

// What the results tabs need of the pane that holds them (the pane implements it).
class ResultTabsHost
{
public:
    virtual ~ResultTabsHost() = default;
    virtual ResultsSheet activeSheet() = 0;
    // The Document Structure panel is shown.
    virtual bool isStructurePanelVisible() = 0;
    virtual void setSheetCaption(ResultsSheet sheet, const QString &caption) = 0;
    // image: index of the results image list; -1 none.
    virtual void setSheetImage(ResultsSheet sheet, int image) = 0;
    // 1-based line of the main editor view's caret; 0 without one.
    virtual int32_t caretLine() = 0;
    virtual void showValidationSummary() = 0;
    // Shows the message selected in the sheet's view again (after a refill).
    virtual void messageItemSelected(ResultsSheet sheet) = 0;
    virtual void updateLinkCheckButtons() = 0;
    // The placeholder was clicked: validate the current document.
    virtual void validateRequested() = 0;
    // Where the sheet's contents will live, if the pane already has it. Made there, they take
    // its font at once rather than changing fonts (and measuring again) when moved into it.
    virtual QWidget *sheetPlace(ResultsSheet) { return nullptr; }
};

// The contents of the results tabs and of the Message Window, filled from one document's
// results: message lists, message trees, links, structure, tab captions and images, and the
// placeholder of a document that was not validated. The pane puts sheetWidget(sheet) into
// its tab sheets and messageWindow() / structurePanel() into their docks, which then own
// them; widgets no pane adopted go with this object.
class ResultTabs : public QObject
{
    Q_OBJECT

public:
    // updateResultTabs options.
    static constexpr uint32_t kUpdateLineNumbers = 0x1;
    static constexpr uint32_t kForce = 0x2;
    static constexpr uint32_t kFillLinks = 0x8;
    static constexpr uint32_t kShowSummary = 0x10;
    static constexpr uint32_t kCountLinksChecked = 0x20;
    static constexpr uint32_t kLineTabOnly = 0x80;
    // fillMessageList options (with kUpdateLineNumbers and kForce).
    static constexpr uint32_t kErrorsOnly = 0x100;
    static constexpr uint32_t kWarningsOnly = 0x200;
    // Sort options.
    static constexpr uint32_t kHeaderClicked = 0x1;

    // emptyStructure: makes what the structure views show without an output document, asked
    // the first time they need it; may be empty (they show nothing then).
    using DocumentMaker = std::function<std::shared_ptr<SciEditDocument>()>;
    ResultTabs(ResultTabsHost &host, DocumentMaker emptyStructure, QObject *parent = nullptr);
    ~ResultTabs() override;
    ResultTabs(const ResultTabs &) = delete;
    ResultTabs &operator=(const ResultTabs &) = delete;

    // The widget the pane shows in the sheet; null for the Scratch sheet.
    QWidget *sheetWidget(ResultsSheet sheet) const;
    QPlainTextEdit *messageWindow() const;
    // The Document Structure panel's content; its view is made when the panel is first shown.
    QWidget *structurePanel() const;
    // The two structure views (the Structure tab's and the panel's) are made when first shown
    // or asked for here; a view made late shows what the structure views show.
    EditorView *structurePanelView();
    EditorView *structureView();
    // Those made so far.
    std::vector<EditorView *> structureViewsMade() const;
    // The views of the Errors, Warnings, Line, Grouped, Accessibility and Styles sheets are made
    // when each is first shown or asked for here (sheetViewMade tells); a view made late shows
    // what its model holds.
    QTreeView *listView(ResultsSheet sheet); // Main, Errors, Warnings, Line, Links
    QTreeView *treeView(ResultsSheet sheet); // Grouped, Accessibility, Styles
    // The sheet's list or tree view if it was made; null if not (yet).
    QTreeView *madeView(ResultsSheet sheet) const;
    MessageListModel *messageList(ResultsSheet sheet) const;
    MessageTreeModel *messageTree(ResultsSheet sheet) const;
    LinkListModel *linkList() const { return m_links.get(); }
    TagCountModel *tagCounts() const { return m_tagCounts.get(); }
    QLabel *linkLabel() const;
    // The toolbar above the Links list is made when the list first shows (at once if it
    // shows now); the sheet owns it.
    void setLinksToolbarMaker(std::function<QWidget *()> makeToolbar);
    // The Comment column was hidden by the last fill because no link had a comment.
    bool isCommentColumnEmpty() const { return m_commentColumnEmpty; }
    QLabel *absoluteLabel() const;
    // Made when the Structure sheet first shows or when asked for.
    QTreeView *tagCountView();

    // Fills the tabs from the document's results (the options above). 3 while the program
    // is ending, else the result of the first failing fill, or 0.
    int updateResultTabs(fileinfoclass *document, uint32_t options);
    // -1 no list or edit document, 1 not validated, 2 already shown, 0 filled.
    int fillMessageList(fileinfoclass *document, MessageListModel &list, uint32_t options);
    int showLineMessages(fileinfoclass *document, uint32_t options);
    // which: 0 Grouped, 1 Accessibility, 2 Styles (else -7).
    int buildMessageHtml(fileinfoclass *document, int which, uint32_t options);
    // 2 already shown, 1 not validated, -3 links unreadable, 0 filled.
    int updateLinksResults(fileinfoclass *document, uint32_t options);
    void updateLinksTabImage(fileinfoclass *document, uint32_t options);
    void updateLinkSummary(fileinfoclass *document, uint32_t options);
    // -1 no list, 1 not validated, 2 already shown, 0 filled.
    int updateStructureTab(fileinfoclass *document, uint32_t options);
    void updateMessageLineNumbers(fileinfoclass *document);
    // Numbered bookmarks that tie each message to its place in the text. -8 without an edit
    // document, else 0.
    int setMessageBookmarks(fileinfoclass *document);

    // column: the clicked column, or -1. Returns the state (messages) or 0 / -1 (no list).
    uint32_t sortMessageList(fileinfoclass *document, MessageListModel &list, int column,
                             uint32_t options);
    int sortLinkList(fileinfoclass *document, int column, uint32_t options);
    int sortTagCountList(fileinfoclass *document, int column, uint32_t options);

    // The Message Window: the text (null: none) and "---"; option 1 leaves it alone.
    void setMessagePaneText(const char16_t *text, uint32_t options);
    void showMessageDetails(fileinfoclass *document, msginfoclass *message);

    // Empties every view that shows the document; true when a message view was one.
    bool clearResultViews(fileinfoclass *document);
    // The document the Main list shows; null when none.
    fileinfoclass *resultsListDocument() const;

    // Header clicks of the Main, Errors and Warnings lists and of the tag-count list.
    void ResultsListViewColumnClick(ResultsSheet sheet, int column);
    void TagCountListViewColumnClick(int column);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void structureViewMade(EditorView *view);
    void sheetViewMade(ResultsSheet sheet, QTreeView *view);

private:
    void buildMessageSheets();
    QTreeView *makeMessageListView(int slot, QWidget *parent = nullptr);
    void buildTreeSheets();
    QTreeView *makeMessageTreeView(int slot, QWidget *parent);
    // What stands for the sheet's view until makeSheetView makes it.
    QWidget *lazyViewHost(ResultsSheet sheet, QWidget *parent);
    QTreeView *makeSheetView(ResultsSheet sheet);
    static bool treeSheetSlot(ResultsSheet sheet);
    void buildLinksSheet();
    void insertLinksToolbar();
    void buildStructureSheet();
    void setTabImagesAndCaptions(fileinfoclass *document);
    // Shows the placeholder over the sheet when the document has no result; true then.
    bool showPlaceholder(fileinfoclass *document, ResultSheetStack *stack);
    ResultSheetStack *stackOf(ResultsSheet sheet) const;
    static int sheetSlot(ResultsSheet sheet);
    // which: 0 Grouped, 1 Accessibility, 2 Styles.
    static ResultsSheet treeSheet(int which);

    ResultTabsHost &m_host;
    // What the structure views show without an output document, made on first use.
    std::shared_ptr<SciEditDocument> emptyStructure();
    // Shows the document in the structure views made so far and keeps it for those made later;
    // wrap: word wrap on or off, none to leave it as it is.
    void showInStructureViews(const std::shared_ptr<SciEditDocument> &document,
                              std::optional<bool> wrap);
    EditorView *makeStructureView(QPointer<EditorView> &view, QWidget *host, const char *name);

    DocumentMaker m_makeEmptyStructure;
    std::shared_ptr<SciEditDocument> m_emptyStructure; // null until first needed
    std::array<QPointer<ResultSheetStack>, kResultsSheetCount> m_sheets; // in m_topWidgets
    std::array<std::unique_ptr<MessageListModel>, 4> m_lists; // Main, Errors, Warnings, Line
    std::array<QPointer<QTreeView>, 4> m_listViews;           // in m_sheets
    std::array<std::unique_ptr<MessageTreeModel>, 3> m_trees; // Grouped, Accessibility, Styles
    std::array<QPointer<QTreeView>, 3> m_treeViews;           // in m_sheets
    // By sheet: the host of a view not made yet.
    std::array<QPointer<QWidget>, kResultsSheetCount> m_viewHosts;
    std::unique_ptr<LinkListModel> m_links;
    QPointer<QTreeView> m_linksView; // in m_sheets
    QPointer<QWidget> m_linksContent; // in m_sheets
    std::function<QWidget *()> m_makeLinksToolbar; // until the toolbar is made
    bool m_commentColumnEmpty = false;
    QPointer<QLabel> m_linkLabel;
    QPointer<QLabel> m_absoluteLabel;
    std::unique_ptr<TagCountModel> m_tagCounts;
    QPointer<QTreeView> m_tagCountView;           // in m_tagCountHost once made
    QPointer<QWidget> m_tagCountHost;             // in m_sheets
    QPointer<QWidget> m_structureHost;            // in m_sheets; holds m_structureView
    QPointer<EditorView> m_structureView;         // null until first shown or asked for
    fileinfoclass *m_structureDocument = nullptr; // the document the Structure tab shows
    QPointer<QWidget> m_structurePanel;           // holds m_structurePanelView
    QPointer<EditorView> m_structurePanelView;    // null until first shown or asked for
    std::shared_ptr<SciEditDocument> m_structureShown; // what the structure views show
    std::optional<bool> m_structureWrap;
    QPointer<QPlainTextEdit> m_messageWindow;
    bool m_manyLinksNoticeShown = false; // once per run
    bool m_bookmarkWarningShown = false; // once per run
    // Widgets made here without a parent; those no pane adopted are deleted here.
    std::vector<QPointer<QWidget>> m_topWidgets;
};
