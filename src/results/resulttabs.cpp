/*
 * Builds the widgets and models behind the results tabs, the Message Window and the Document
 * Structure panel, and refills them from a document's results. The constructor makes the models at
 * once but, the Links list aside, puts empty hosts where the tab and structure views will go; a
 * host's Show event, or a getter asking for the view, fills it. updateResultTabs refreshes the
 * document's results, fills what the active sheet and the options call for, then updates captions
 * and images. Models belong to this object while adopted widgets belong to the pane, hence the
 * QPointers and the detaching in the destructor.
 */
#include "results/resulttabs.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "platform/utf.h"
#include "results/linklistmodel.h"
#include "results/messagelistmodel.h"
#include "results/messagetree.h"
#include "results/resultimages.h"
#include "results/resultsheetstack.h"
#include "results/tagcountmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

// The position here is the slot used for m_lists, m_listViews, the model kinds and the object
// names. updateResultTabs also uses slots 0 to 2 directly, so a new order must be carried through
// to those places.
constexpr ResultsSheet kListSheets[] = {ResultsSheet::Main, ResultsSheet::Errors,
                                        ResultsSheet::Warnings, ResultsSheet::Line};
// Slots for m_trees and m_treeViews. The order must match the values of MessageTreeModel::Which,
// because buildTreeSheets casts the slot number to that type.
constexpr ResultsSheet kTreeSheets[] = {ResultsSheet::Grouped, ResultsSheet::Accessibility,
                                        ResultsSheet::Styles};

// Common setup for the flat lists: the message lists, the links and the tag counts. The caller
// sets the model and connects the header clicks it wants to handle.
QTreeView *makeListView(const char *name, QWidget *parent)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRootIsDecorated(false);
    // Lets the tree view take one row's height for the whole list instead of measuring row by row,
    // which holds only while the rows are equally high.
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setSectionsClickable(true);
    view->header()->setStretchLastSection(true);
    return view;
}

// What holds a view that is made when first shown: sized as the view would be.
class LazyViewHost final : public QWidget
{
public:
    explicit LazyViewHost(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // An empty layout would give the pane next to nothing to size by, so a fixed hint stands in
    // until the view is added; from then on the layout's own hint counts.
    QSize sizeHint() const override
    {
        return layout()->count() > 0 ? QWidget::sizeHint() : QSize(256, 192);
    }
};

// The image of a tab from four counters by class: the worst class that has messages.
int worstClassImage(const IntStoreW *counters, uint32_t first)
{
    // Tries four neighbouring counters from the worst class down, and the offset of the first one
    // above zero is the image index. With first = 5 and counters[5] = 0, counters[6] = 2 the
    // result is 1. Missing counters, or a store too short to reach them, count as zero and lead to
    // the neutral image.
    for (uint32_t d = 0; d < 4; ++d)
        if (counters != nullptr && first + d < counters->getCount() && (*counters)[first + d] > 0)
            return int(d);
    return kNeutralImage;
}

// Reads one counter, taking a missing store or an index past its end as 0.
int32_t counter(const IntStoreW *counters, uint32_t i)
{
    return counters != nullptr && i < counters->getCount() ? (*counters)[i] : 0;
}

} // namespace

// The build steps ask the host for sheetPlace, so the host must be able to answer while this
// constructor runs. They also have to come before the loop over m_sheets, which registers the
// stacks they made.
ResultTabs::ResultTabs(ResultTabsHost &host, DocumentMaker emptyStructure, QObject *parent)
    : QObject(parent), m_host(host), m_makeEmptyStructure(std::move(emptyStructure))
{
    buildMessageSheets();
    buildTreeSheets();
    buildLinksSheet();
    buildStructureSheet();

    m_messageWindow = new QPlainTextEdit();
    m_messageWindow->setObjectName(QStringLiteral("LMDResultsMessageEdit"));
    m_messageWindow->setReadOnly(true);
    m_messageWindow->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_topWidgets.emplace_back(m_messageWindow);
    m_structurePanel = new LazyViewHost();
    m_structurePanel->installEventFilter(this);
    m_topWidgets.emplace_back(m_structurePanel);

    // A sheet that no build step filled has a null entry and is skipped. The stacks join
    // m_topWidgets so that the destructor can delete those that still have no parent.
    for (const QPointer<ResultSheetStack> &stack : m_sheets)
        if (stack) {
            m_topWidgets.emplace_back(stack);
            connect(stack.data(), &ResultSheetStack::placeholderClicked, this,
                    [this] { m_host.validateRequested(); });
        }
}

std::shared_ptr<SciEditDocument> ResultTabs::emptyStructure()
{
    // The result is kept, so the maker runs once as long as it delivers a document. If it returns
    // null, the next call asks it again; without a maker the result is null.
    if (!m_emptyStructure && m_makeEmptyStructure)
        m_emptyStructure = m_makeEmptyStructure();
    return m_emptyStructure;
}

ResultTabs::~ResultTabs()
{
    // Views a pane still holds must not paint from models that are gone.
    for (const QPointer<QTreeView> &view : m_listViews)
        if (view)
            view->setModel(nullptr);
    for (const QPointer<QTreeView> &view : m_treeViews)
        if (view)
            view->setModel(nullptr);
    if (m_linksView)
        m_linksView->setModel(nullptr);
    if (m_tagCountView)
        m_tagCountView->setModel(nullptr);
    // A widget with a parent is left to that parent, and one already deleted reads as null through
    // its QPointer. Deleting without these checks would destroy widgets under a living pane or a
    // second time.
    for (const QPointer<QWidget> &widget : m_topWidgets)
        if (widget && widget->parent() == nullptr)
            delete widget.data();
}

// Makes the four list models now and an empty host for each view, so a list can be filled and
// sorted before its sheet has ever been shown.
void ResultTabs::buildMessageSheets()
{
    static constexpr MessageListModel::Kind kKinds[] = {
        MessageListModel::Kind::Main, MessageListModel::Kind::Errors,
        MessageListModel::Kind::Warnings, MessageListModel::Kind::Line};
    for (int i = 0; i < 4; ++i) {
        m_lists[size_t(i)] = std::make_unique<MessageListModel>(kKinds[i]);
        const ResultsSheet sheet = kListSheets[i];
        // Each list is made when its sheet first shows (the Main one with the results pane).
        QWidget *place = m_host.sheetPlace(sheet);
        m_sheets[size_t(sheetIndex(sheet))] =
            new ResultSheetStack(lazyViewHost(sheet, place), place);
    }
}

// Makes the view of one list slot (0 to 3) on the model that already exists, so rows filled
// earlier appear at once.
QTreeView *ResultTabs::makeMessageListView(int slot, QWidget *parent)
{
    static const char *const kNames[] = {"ResultsListView", "ResultsErrorsListView",
                                         "ResultsWarningsListView", "ResultsLineListView"};
    QTreeView *view = makeListView(kNames[slot], parent);
    view->setModel(m_lists[size_t(slot)].get());
    // Widths come after setModel, because a header has no sections to resize until there is a
    // model with columns.
    view->setColumnWidth(0, 90);
    view->setColumnWidth(1, 60);
    m_listViews[size_t(slot)] = view;
    const ResultsSheet sheet = kListSheets[slot];
    // Clicks on the Line list's header are left unconnected, so they do not sort it.
    if (sheet != ResultsSheet::Line)
        connect(view->header(), &QHeaderView::sectionClicked, this,
                [this, sheet](int column) { ResultsListViewColumnClick(sheet, column); });
    return view;
}

void ResultTabs::buildTreeSheets()
{
    for (int i = 0; i < 3; ++i) {
        m_trees[size_t(i)] =
            std::make_unique<MessageTreeModel>(static_cast<MessageTreeModel::Which>(i));
        QWidget *place = m_host.sheetPlace(kTreeSheets[i]);
        m_sheets[size_t(sheetIndex(kTreeSheets[i]))] =
            new ResultSheetStack(lazyViewHost(kTreeSheets[i], place), place);
    }
}

// Makes the view of one tree slot (0 to 2). The delegate gets the view as its parent because
// setItemDelegate does not take ownership.
QTreeView *ResultTabs::makeMessageTreeView(int slot, QWidget *parent)
{
    static const char *const kNames[] = {"ResultsTreeViewNew", "AccessibilityTreeView",
                                         "StyleMessagesTreeView"};
    auto *view = new QTreeView(parent);
    view->setObjectName(QString::fromLatin1(kNames[slot]));
    view->setHeaderHidden(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(new HtmlItemDelegate(view));
    MessageTreeModel &tree = *m_trees[size_t(slot)];
    view->setModel(&tree);
    // As a fill leaves the view.
    if (tree.rowCount() > 0)
        view->expandAll();
    m_treeViews[size_t(slot)] = view;
    return view;
}

// Registers an empty host under its sheet and watches it, so that eventFilter can call
// makeSheetView on the Show event.
QWidget *ResultTabs::lazyViewHost(ResultsSheet sheet, QWidget *parent)
{
    auto *host = new LazyViewHost(parent);
    host->installEventFilter(this);
    m_viewHosts[size_t(sheetIndex(sheet))] = host;
    return host;
}

// Fills the sheet's host with its view, once. Returns null if the view was made before, the host
// is gone or the sheet has no such host (Links, for example), so callers that want the view in
// every case go on to madeView.
QTreeView *ResultTabs::makeSheetView(ResultsSheet sheet)
{
    const int index = sheetIndex(sheet);
    QWidget *host = index >= 0 && index < kResultsSheetCount ? m_viewHosts[size_t(index)] : nullptr;
    if (host == nullptr)
        return nullptr;
    // Forgetting the host first marks the view as made: a further call, even one from a slot of
    // sheetViewMade, stops at the null check above.
    m_viewHosts[size_t(index)] = nullptr;
    host->removeEventFilter(this);
    const int slot = sheetSlot(sheet);
    QTreeView *view = treeSheetSlot(sheet) ? makeMessageTreeView(slot, host)
                                           : makeMessageListView(slot, host);
    host->layout()->addWidget(view);
    host->setFocusProxy(view);
    // Qt does not show a child added to a parent that is already visible, which is the case when
    // the Show event brought us here.
    if (host->isVisible())
        view->show();
    // Sent last, when the view has its model and its place in the layout, so receivers can work on
    // it right away.
    emit sheetViewMade(sheet, view);
    return view;
}

bool ResultTabs::treeSheetSlot(ResultsSheet sheet)
{
    return std::find(std::begin(kTreeSheets), std::end(kTreeSheets), sheet) !=
           std::end(kTreeSheets);
}

// Unlike the other lists, the Links view is made here and not on first show; only its toolbar
// waits. The content's outer layout holds the column of list and labels, and the toolbar later
// goes in front of it at index 0.
void ResultTabs::buildLinksSheet()
{
    m_links = std::make_unique<LinkListModel>();
    QWidget *place = m_host.sheetPlace(ResultsSheet::Links);
    auto *content = new QWidget(place);
    // The toolbar stands at the list's left and the link's two texts share one line below
    // it: stacked above and below the list, they left the list one row at the pane's
    // default height.
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stack shows its first page at once, which lays that page out: it takes the content
    // while still empty, and the content is laid out when the sheet first shows.
    m_sheets[size_t(sheetIndex(ResultsSheet::Links))] = new ResultSheetStack(content, place);
    auto *panel = new QWidget(content);
    panel->setObjectName(QStringLiteral("LinksPanel"));
    auto *labels = new QHBoxLayout(panel);
    labels->setContentsMargins(4, 1, 4, 1);
    m_linkLabel = new QLabel(QStringLiteral("NA"), panel);
    m_linkLabel->setObjectName(QStringLiteral("LinkLabel"));
    m_absoluteLabel = new QLabel(QStringLiteral("NA"), panel);
    m_absoluteLabel->setObjectName(QStringLiteral("AbsoluteLabel"));
    for (QLabel *label : {m_linkLabel, m_absoluteLabel}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long address is cut at the pane's edge; it never widens the window.
        label->setMinimumWidth(1);
    }
    // The stretch factors give the absolute address two thirds of the spare width and the link
    // text one third.
    labels->addWidget(m_linkLabel, 1);
    labels->addWidget(m_absoluteLabel, 2);
    QTreeView *view = makeListView("LinksListView", content);
    view->setModel(m_links.get());
    m_linksView = view;
    column->addWidget(view, 1);
    column->addWidget(panel);
    layout->addLayout(column, 1);
    m_linksContent = content;
}

// Keeps the maker until the Links content shows, or uses it at once if the content is visible. An
// empty maker, or content that is already gone, leaves things as they are.
void ResultTabs::setLinksToolbarMaker(std::function<QWidget *()> makeToolbar)
{
    if (!m_linksContent || !makeToolbar)
        return;
    // The toolbar must not make the results pane taller than its smallest height.
    m_linksContent->setMinimumSize(1, 1);
    m_makeLinksToolbar = std::move(makeToolbar);
    if (m_linksContent->isVisible())
        insertLinksToolbar();
    else
        m_linksContent->installEventFilter(this);
}

void ResultTabs::insertLinksToolbar()
{
    if (!m_makeLinksToolbar)
        return;
    m_linksContent->removeEventFilter(this);
    // The exchange empties the member before the maker runs, so the toolbar is made once and a
    // later call ends at the check above.
    QWidget *toolbar = std::exchange(m_makeLinksToolbar, {})();
    if (auto *bar = qobject_cast<QToolBar *>(toolbar))
        bar->setOrientation(Qt::Vertical);
    // The cast relies on buildLinksSheet having given the content a QHBoxLayout; another kind of
    // layout there would break it.
    static_cast<QBoxLayout *>(m_linksContent->layout())->insertWidget(0, toolbar);
    if (m_linksContent->isVisible())
        toolbar->show();
}

void ResultTabs::buildStructureSheet()
{
    m_tagCounts = std::make_unique<TagCountModel>();
    QWidget *place = m_host.sheetPlace(ResultsSheet::Structure);
    auto *splitter = new QSplitter(Qt::Horizontal, place);
    splitter->setObjectName(QStringLiteral("StructureSplitter"));
    // The tag counts' list is made when the sheet first shows, like the structure view.
    m_tagCountHost = new LazyViewHost(splitter);
    m_tagCountHost->installEventFilter(this);
    m_structureHost = new LazyViewHost(splitter);
    m_structureHost->installEventFilter(this);
    splitter->addWidget(m_tagCountHost);
    splitter->addWidget(m_structureHost);
    // Index 1 is the structure host, by the order of the addWidget calls, so it takes the extra
    // width while the tag counts keep theirs.
    splitter->setStretchFactor(1, 1);
    m_sheets[size_t(sheetIndex(ResultsSheet::Structure))] = new ResultSheetStack(splitter, place);
}

QPlainTextEdit *ResultTabs::messageWindow() const
{
    return m_messageWindow;
}

QWidget *ResultTabs::structurePanel() const
{
    return m_structurePanel;
}

EditorView *ResultTabs::structurePanelView()
{
    return makeStructureView(m_structurePanelView, m_structurePanel, "LMDStructureEdit2");
}

EditorView *ResultTabs::structureView()
{
    return makeStructureView(m_structureView, m_structureHost, "LMDStructureEdit");
}

std::vector<EditorView *> ResultTabs::structureViewsMade() const
{
    std::vector<EditorView *> views;
    for (EditorView *view : {m_structureView.data(), m_structurePanelView.data()})
        if (view != nullptr)
            views.push_back(view);
    return views;
}

// Shared by the tab's and the panel's view. The QPointer is the caller's own member, passed by
// reference so that it is filled here; a view that exists is returned as it is, and a missing host
// gives null.
EditorView *ResultTabs::makeStructureView(QPointer<EditorView> &view, QWidget *host,
                                          const char *name)
{
    if (view || host == nullptr)
        return view;
    host->removeEventFilter(this);
    view = new EditorView(host);
    view->setObjectName(QString::fromLatin1(name));
    view->setReadOnly(true);
    // Catches up with what showInStructureViews stored before this view existed. Without a stored
    // document or wrap setting the editor keeps its defaults.
    if (m_structureShown)
        view->setEditDocument(m_structureShown);
    if (m_structureWrap)
        view->setWrapMode(*m_structureWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    host->layout()->addWidget(view);
    host->setFocusProxy(view);
    if (host->isVisible())
        view->show();
    emit structureViewMade(view);
    return view;
}

// Turns the first Show of a host into the making of its content. The makers remove the filter
// again, so later shows cost nothing, and the event itself goes on to the host through the base
// class.
bool ResultTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // makeSheetView sets the matching entry to null, which cannot match watched again, so the
        // loop may simply run on.
        for (int i = 0; i < kResultsSheetCount; ++i)
            if (watched == m_viewHosts[size_t(i)])
                makeSheetView(static_cast<ResultsSheet>(i));
        if (watched == m_tagCountHost)
            tagCountView();
        if (watched == m_linksContent)
            insertLinksToolbar();
        if (watched == m_structureHost)
            structureView();
        else if (watched == m_structurePanel)
            structurePanelView();
    }
    return QObject::eventFilter(watched, event);
}

void ResultTabs::showInStructureViews(const std::shared_ptr<SciEditDocument> &document,
                                      std::optional<bool> wrap)
{
    // Stored before the loop, so views made later start with the same document. A call without
    // wrap keeps the stored wrap setting as well.
    m_structureShown = document;
    if (wrap)
        m_structureWrap = wrap;
    for (EditorView *view : structureViewsMade()) {
        view->setEditDocument(document);
        if (wrap)
            view->setWrapMode(*wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    }
}

// Makes the tag-count list on first use, in the same way as makeSheetView; later calls return the
// same view, and null comes back when the host is gone.
QTreeView *ResultTabs::tagCountView()
{
    QWidget *host = m_tagCountHost;
    if (m_tagCountView || host == nullptr)
        return m_tagCountView;
    host->removeEventFilter(this);
    QTreeView *list = makeListView("TagCountListView", host);
    list->setModel(m_tagCounts.get());
    m_tagCountView = list;
    connect(list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { TagCountListViewColumnClick(column); });
    host->layout()->addWidget(list);
    host->setFocusProxy(list);
    if (host->isVisible())
        list->show();
    return m_tagCountView;
}

QLabel *ResultTabs::linkLabel() const
{
    return m_linkLabel;
}

QLabel *ResultTabs::absoluteLabel() const
{
    return m_absoluteLabel;
}

QWidget *ResultTabs::sheetWidget(ResultsSheet sheet) const
{
    return stackOf(sheet);
}

ResultSheetStack *ResultTabs::stackOf(ResultsSheet sheet) const
{
    const int index = sheetIndex(sheet);
    return index >= 0 && index < kResultsSheetCount ? m_sheets[size_t(index)] : nullptr;
}

// List and tree slots both count from 0, so Warnings and Styles both give 2; treeSheetSlot tells
// which arrays the number belongs to. -1 means the sheet shows no messages, as with Links and
// Structure, and updateResultTabs uses it as that test.
int ResultTabs::sheetSlot(ResultsSheet sheet)
{
    for (int i = 0; i < 4; ++i)
        if (kListSheets[i] == sheet)
            return i;
    for (int i = 0; i < 3; ++i)
        if (kTreeSheets[i] == sheet)
            return i;
    return -1;
}

// The argument indexes the array directly and must be 0 to 2.
ResultsSheet ResultTabs::treeSheet(int which)
{
    return kTreeSheets[which];
}

// makeSheetView returns null for a view made earlier, so the answer is taken from madeView. That
// also covers Links, which has no lazy host.
QTreeView *ResultTabs::listView(ResultsSheet sheet)
{
    if (treeSheetSlot(sheet))
        return nullptr;
    makeSheetView(sheet);
    return madeView(sheet);
}

QTreeView *ResultTabs::treeView(ResultsSheet sheet)
{
    if (!treeSheetSlot(sheet))
        return nullptr;
    makeSheetView(sheet);
    return madeView(sheet);
}

QTreeView *ResultTabs::madeView(ResultsSheet sheet) const
{
    if (sheet == ResultsSheet::Links)
        return m_linksView;
    for (int i = 0; i < 4; ++i)
        if (kListSheets[i] == sheet)
            return m_listViews[size_t(i)];
    for (int i = 0; i < 3; ++i)
        if (kTreeSheets[i] == sheet)
            return m_treeViews[size_t(i)];
    return nullptr;
}

MessageListModel *ResultTabs::messageList(ResultsSheet sheet) const
{
    for (int i = 0; i < 4; ++i)
        if (kListSheets[i] == sheet)
            return m_lists[size_t(i)].get();
    return nullptr;
}

MessageTreeModel *ResultTabs::messageTree(ResultsSheet sheet) const
{
    for (int i = 0; i < 3; ++i)
        if (kTreeSheets[i] == sheet)
            return m_trees[size_t(i)].get();
    return nullptr;
}

// A document counts as validated when its handle is 0 or higher. Otherwise the Message Window is
// emptied too, so that no details of an earlier message stay beside the placeholder.
bool ResultTabs::showPlaceholder(fileinfoclass *document, ResultSheetStack *stack)
{
    const bool validated = document != nullptr && document->validationHandle() >= 0;
    if (stack != nullptr)
        stack->setPlaceholderShown(!validated);
    if (!validated && m_messageWindow)
        m_messageWindow->clear();
    return !validated;
}

int ResultTabs::updateResultTabs(fileinfoclass *document, uint32_t options)
{
    if (!isProgramRunning())
        return 3;
    const ResultsSheet active = m_host.activeSheet();
    // Leaves before the document's results are refreshed and before the null check below, so
    // showLineMessages gets the document as it came, null included. Its own result is returned,
    // which can also be positive.
    if (options & kLineTabOnly)
        return active == ResultsSheet::Line ? showLineMessages(document, options) : 0;

    // Chosen now but shown after the fills, and then only if none of them failed. The Structure
    // sheet has no summary.
    enum class Summary { None, Links, Status } summary = Summary::None;
    if (options & kShowSummary) {
        if (active == ResultsSheet::Links)
            summary = Summary::Links;
        else if (sheetSlot(active) >= 0)
            summary = Summary::Status;
    }

    if (document == nullptr) {
        // No document at all: every tab asks for a validation, none keeps old rows.
        for (const auto &list : m_lists)
            list->clear();
        for (const auto &tree : m_trees)
            tree->clearTree();
        m_links->clear();
        m_tagCounts->clear();
        // Cleared along with the tag counts, so that a click on their header finds no document to
        // sort.
        m_structureDocument = nullptr;
        for (const QPointer<ResultSheetStack> &stack : m_sheets)
            showPlaceholder(nullptr, stack);
        setTabImagesAndCaptions(nullptr);
        return 0;
    }
    int result = 0;
    document->updateResults(fileinfoclass::kReadLinks | fileinfoclass::kKeepBuiltLinks);
    document->updateResults(fileinfoclass::kReadMessages);
    submitLinksToChecker(document->links.get(), nullptr);
    fileinfoclass::updateLinkArray(document->links.get(), (options & kCountLinksChecked) ? 3 : 5);

    // The fills get just these two options, plus a filter for Errors and Warnings. Options 0x13
    // become 0x3 here, and the Errors list is then filled with 0x103.
    const uint32_t fill = options & (kUpdateLineNumbers | kForce);
    // Keeps negative results only. A 2 for already shown leaves result at 0 and the next fill
    // runs, while a -3 makes the checks below skip the remaining fills.
    auto run = [&result](int filled) {
        if (filled < 0)
            result = filled;
    };
    // The panel can be open beside another tab, so the structure is filled for either of the two.
    if (m_host.isStructurePanelVisible() || active == ResultsSheet::Structure)
        run(updateStructureTab(document, fill));
    if (result >= 0 && (active == ResultsSheet::Links || (options & kFillLinks))) {
        try {
            run(updateLinksResults(document, fill));
        } catch (const std::logic_error &fault) {
            // A broken link list is our fault; the rest of the window keeps working.
            run(-3);
            if (MainWindowServices *window = mainWindowServices())
                window->ShowStatusText(utf8ToUtf16(fault.what()).c_str(),
                                       MainWindowServices::kStatusError);
        }
    }
    if (result >= 0) {
        if (active == ResultsSheet::Main)
            run(fillMessageList(document, *m_lists[0], fill));
        else if (active == ResultsSheet::Errors)
            run(fillMessageList(document, *m_lists[1], fill | kErrorsOnly));
        else if (active == ResultsSheet::Warnings)
            run(fillMessageList(document, *m_lists[2], fill | kWarningsOnly));
        else if (active == ResultsSheet::Line)
            run(showLineMessages(document, fill));
        else if (MessageTreeModel *tree = messageTree(active))
            run(buildMessageHtml(document, static_cast<int>(tree->which()), fill));
    }
    if (result >= 0) {
        if (summary == Summary::Links)
            updateLinkSummary(document, 1);
        else if (summary == Summary::Status)
            m_host.showValidationSummary();
    }
    // Done even after a failed fill: captions and images come from the document's counters, not
    // from the rows in the views.
    setTabImagesAndCaptions(document);
    if ((options & kShowSummary) && sheetSlot(active) >= 0)
        m_host.messageItemSelected(active);
    return result;
}

// Derives the tab images from groups of four counters: 1 to 4 for Main, 5 to 8 for Grouped, 9 to
// 12 for Styles and 13 to 16 for Accessibility. Without a validated document these tabs get the
// neutral image.
void ResultTabs::setTabImagesAndCaptions(fileinfoclass *document)
{
    // A validated document may still lack messages. The counters are null then and read as zero,
    // so the caption becomes "Errors (0)" with the neutral image.
    const bool validated = document != nullptr && document->validationHandle() >= 0;
    const IntStoreW *counters =
        validated && document->messages ? document->messages->getCounters() : nullptr;
    m_host.setSheetImage(ResultsSheet::Line, -1);
    m_host.setSheetImage(ResultsSheet::Main,
                         validated ? worstClassImage(counters, 1) : kNeutralImage);
    struct Counted
    {
        ResultsSheet sheet;
        const char *caption;
        uint32_t counter;
        int image;
    };
    static constexpr Counted kCounted[] = {{ResultsSheet::Errors, "Errors", 21, 0},
                                           {ResultsSheet::Warnings, "Warnings", 22, 1}};
    for (const Counted &c : kCounted) {
        QString caption = QString::fromLatin1(c.caption);
        int image = kNeutralImage;
        // Three warnings give "Warnings (3)" with image 1, none gives "Warnings (0)" with the
        // neutral image, and a document not validated gives plain "Warnings".
        if (validated) {
            const int32_t count = counter(counters, c.counter);
            caption += QStringLiteral(" (%1)").arg(count);
            if (count >= 1)
                image = c.image;
        }
        m_host.setSheetCaption(c.sheet, caption);
        m_host.setSheetImage(c.sheet, image);
    }
    m_host.setSheetImage(ResultsSheet::Grouped,
                         validated ? worstClassImage(counters, 5) : kNeutralImage);
    m_host.setSheetImage(ResultsSheet::Styles,
                         validated ? worstClassImage(counters, 9) : kNeutralImage);
    m_host.setSheetImage(ResultsSheet::Accessibility,
                         validated ? worstClassImage(counters, 13) : kNeutralImage);
    updateLinksTabImage(document, 1);
}

// Drops the pointers that the models and m_structureDocument hold to this document, while views
// showing another document keep their contents. Links and structure are emptied too but do not
// affect the return value.
bool ResultTabs::clearResultViews(fileinfoclass *document)
{
    if (document == nullptr)
        return false;
    bool messageView = false;
    for (const auto &list : m_lists)
        if (list->document() == document) {
            list->clear();
            messageView = true;
        }
    for (const auto &tree : m_trees)
        if (tree->document() == document) {
            tree->clearTree();
            messageView = true;
        }
    if (m_links->document() == document)
        m_links->clear();
    if (m_structureDocument == document) {
        m_tagCounts->clear();
        m_structureDocument = nullptr;
        // The structure views share one stored document, so it is replaced as well; otherwise a
        // view made later would show the old one. Word wrap stays as it was.
        showInStructureViews(emptyStructure(), std::nullopt);
    }
    return messageView;
}

fileinfoclass *ResultTabs::resultsListDocument() const
{
    return m_lists[0]->document();
}

// Sorts for the document the list itself holds, which need not be the current one. Without a list
// or a document the click does nothing.
void ResultTabs::ResultsListViewColumnClick(ResultsSheet sheet, int column)
{
    MessageListModel *list = messageList(sheet);
    if (list == nullptr || list->document() == nullptr)
        return;
    sortMessageList(list->document(), *list, column, kHeaderClicked);
}

void ResultTabs::TagCountListViewColumnClick(int column)
{
    if (m_structureDocument != nullptr)
        sortTagCountList(m_structureDocument, column, kHeaderClicked);
}
