/*
 * Checks the short highlight of an editor line, from queueing an entry to the repaint that ends
 * it. An entry is identified by its view and text offset; Start gives it a timer, and OnTimer
 * marks it done and queues a repaint of its row. Finished entries stay in the list until a lookup
 * passes, so findFlashLine and findFlashLineAtRow clean up as well as search. Most tests call
 * OnTimer directly and then process the queued events, while the last one lets a real timer run.
 */
#include "model/flashlineclass.h"

#include "app/prgclass.h"
#include "app/settings/prgconfigclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "model/memoryeditdocument.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Calls = std::vector<std::string>;

} // namespace

// Rows come from the recording main window: offset / 10 while on screen.
class LineFlashing : public testing::Test
{
protected:
    // The list takes the entry over, so the returned pointer is good just until a lookup, a
    // removal or a second flash of the same line drops it.
    FlashLineClass *flash(QObject *view, int32_t offset,
                          const std::shared_ptr<EditDocument> &document = nullptr)
    {
        auto *entry = new FlashLineClass();
        entry->view = view;
        entry->offset = offset;
        entry->document = document;
        EXPECT_TRUE(addFlashLine(&list, entry));
        return entry;
    }
    void runQueuedEvents() { QCoreApplication::processEvents(); }

    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    FlashLineList list;
    // Declared after the list, the views are destroyed before it; entries still queued then find
    // their view pointer null.
    QObject view;
    QObject otherView;
    std::shared_ptr<EditDocument> document = std::make_shared<MemoryEditDocument>();
};

TEST_F(LineFlashing, NewEntryStartsWithItsDefaults)
{
    FlashLineClass entry;
    EXPECT_EQ(entry.background, 0x8000u);
    EXPECT_EQ(entry.textColour, 0xFFFFFFu);
    EXPECT_EQ(entry.offset, -1);
    EXPECT_FALSE(entry.done);
    EXPECT_TRUE(entry.enabled);
    EXPECT_FALSE(entry.hasTimer());
    EXPECT_EQ(entry.timerInterval(), -1);
}

TEST_F(LineFlashing, SecondFlashOfTheSameLineReplacesTheFirst)
{
    // The middle entry has the same offset in another view and must survive. Of three additions
    // two remain, because the third replaces the first.
    FlashLineClass *first = flash(&view, 25);
    flash(&otherView, 25);
    FlashLineClass *second = flash(&view, 25);
    EXPECT_EQ(list.getInArray(), 2u);
    EXPECT_EQ(findFlashLine(&list, &view, 25), second);
    EXPECT_NE(list.getAt(0), first);
    EXPECT_FALSE(addFlashLine(&list, nullptr));
    EXPECT_FALSE(addFlashLine(nullptr, new FlashLineClass()));
}

TEST_F(LineFlashing, LookupsDropFinishedEntries)
{
    FlashLineClass *done = flash(&view, 5);
    FlashLineClass *waiting = flash(&view, 30);
    done->done = true;
    // The lookup removes the finished entry before searching, so the pointer "done" is dead from
    // here on.
    EXPECT_EQ(findFlashLine(&list, &view, 5), nullptr);
    EXPECT_EQ(list.getInArray(), 1u);
    EXPECT_EQ(findFlashLine(&list, &view, 30), waiting);

    // Offsets 30 and 33 both fall on row 3, so the row alone is not enough and the view has to
    // match too.
    flash(&otherView, 33);
    EXPECT_EQ(findFlashLineAtRow(&list, &view, 3), waiting);
    EXPECT_EQ(findFlashLineAtRow(&list, &otherView, 3), list.getAt(1));
    EXPECT_EQ(findFlashLineAtRow(&list, &view, 4), nullptr);
    // With 40 as the first visible offset, both 30 and 33 lie above the screen. They must not be
    // mistaken for row 0.
    mainWindow.firstVisibleOffset = 40; // scrolled away: the line is not on any row
    EXPECT_EQ(findFlashLineAtRow(&list, &view, 0), nullptr);
    waiting->done = true;
    // Clean-up covers the whole list: a lookup for the other view still drops the finished entry
    // of this one, leaving just the entry at 33.
    EXPECT_EQ(findFlashLineAtRow(&list, &otherView, 0), nullptr);
    EXPECT_EQ(list.getInArray(), 1u);
}

// A split view that was closed must not be repainted, nor kept in the list.
TEST_F(LineFlashing, EntryOfAClosedViewIsDropped)
{
    auto closing = std::make_unique<QObject>();
    FlashLineClass *entry = flash(closing.get(), 12);
    // Destroying the view clears the entry's guarded pointer but does not touch the list. The
    // entry goes at the next lookup, even one for a different view.
    closing.reset();
    EXPECT_TRUE(entry->view.isNull());
    EXPECT_EQ(findFlashLineAtRow(&list, &view, 1), nullptr);
    EXPECT_EQ(list.getInArray(), 0u);
}

TEST_F(LineFlashing, RemovalsByDocumentAndByView)
{
    auto other = std::make_shared<MemoryEditDocument>();
    flash(&view, 1, document);
    flash(&view, 2, other);
    flash(&otherView, 3, document);
    // Removal by document crosses views: offsets 1 and 3 go, and 2 stays because it belongs to the
    // other document. The result tells whether anything was removed, so repeating the call gives
    // false.
    EXPECT_TRUE(removeFlashLinesOfDocument(&list, document.get()));
    EXPECT_EQ(list.getInArray(), 1u);
    EXPECT_FALSE(removeFlashLinesOfDocument(&list, document.get()));
    EXPECT_FALSE(removeFlashLinesOfDocument(nullptr, document.get()));
    flash(&otherView, 4);
    // Removal by view ignores the document: offset 2 goes, and offset 4 in the other view stays
    // although it has no document.
    EXPECT_TRUE(removeFlashLinesOfView(&list, &view));
    EXPECT_EQ(list.getInArray(), 1u);
    EXPECT_FALSE(removeFlashLinesOfView(&list, &view));
}

TEST_F(LineFlashing, TimerRepaintsTheLineOnce)
{
    prgclass program;
    program.preferences->EditorFocusTime = 250;
    // OnTimer compares the document a view shows now with the one the entry was queued for, so the
    // recorder has to be told.
    mainWindow.shown[&view] = document.get();
    FlashLineClass *entry = flash(&view, 42, document);
    entry->Start();
    EXPECT_TRUE(entry->hasTimer());
    EXPECT_EQ(entry->timerInterval(), 250);
    // The focus time is read when the timer is created. If each repaint restarted the timer, a
    // line painted often would stay highlighted.
    program.preferences->EditorFocusTime = 900;
    entry->Start(); // painted again: the running timer stays
    EXPECT_EQ(entry->timerInterval(), 250);

    mainWindow.calls.clear();
    entry->OnTimer();
    EXPECT_TRUE(entry->done);
    EXPECT_TRUE(mainWindow.calls.empty()); // the repaint comes after the timer's event
    runQueuedEvents();
    EXPECT_EQ(mainWindow.calls, Calls{"repaintOffsetRow(ptr,42)"});
    // The repaint's lookup drops the finished entry.
    EXPECT_EQ(findFlashLineAtRow(&list, &view, 4), nullptr);
    EXPECT_EQ(list.getInArray(), 0u);
}

TEST_F(LineFlashing, TimerLeavesOtherDocumentsAlone)
{
    struct Case
    {
        const char *name;
        bool enabled;
        bool viewShowsOther;
        bool documentGone;
        bool queuedWithoutDocument;
        bool repainted;
    };
    // Each row changes what OnTimer finds when the time is up. The view may have moved to another
    // document in the meantime, and a repaint at the old offset would then hit an unrelated line.
    const Case cases[] = {
        {"shows its document", true, false, false, false, true},
        {"disabled", false, false, false, false, false},
        {"view shows another document", true, true, false, false, false},
        {"document gone", true, false, true, false, false},
        {"queued without a document", true, true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto queuedFor = std::make_shared<MemoryEditDocument>();
        auto other = std::make_shared<MemoryEditDocument>();
        mainWindow.shown[&view] = c.viewShowsOther ? other.get() : queuedFor.get();
        FlashLineClass entry;
        entry.view = &view;
        entry.offset = 7;
        entry.enabled = c.enabled;
        // An entry that was given no document repaints whatever its view shows, while one whose
        // document has died does not. OnTimer has to tell these two apart, and the entry must not
        // keep the document alive.
        if (!c.queuedWithoutDocument)
            entry.document = queuedFor;
        if (c.documentGone)
            queuedFor.reset();
        mainWindow.calls.clear();
        entry.OnTimer();
        runQueuedEvents();
        // Done is set even when nothing is repainted; otherwise the entry would escape the
        // clean-up.
        EXPECT_TRUE(entry.done);
        EXPECT_EQ(!mainWindow.calls.empty(), c.repainted);
    }
}

// The flash ends on its own: the timer fires once after the focus-line time and then stops.
TEST_F(LineFlashing, FlashEndsAfterTheFocusLineTime)
{
    prgclass program;
    program.preferences->EditorFocusTime = 1;
    mainWindow.shown[&view] = document.get();
    FlashLineClass *entry = flash(&view, 3, document);
    entry->Start();
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Limits the wait to ten seconds: if the flash does not end, the loop quits and the checks
    // below fail instead of hanging.
    guard.start(10000);
    QTimer poll;
    // Watches the log rather than the entry, because the repaint arrives one event later than the
    // timer that sets done.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!mainWindow.calls.empty())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    // The entry can still be read here, since the recorder logs the repaint without doing the
    // lookup that would drop it.
    ASSERT_TRUE(entry->done);
    EXPECT_EQ(mainWindow.calls, Calls{"repaintOffsetRow(ptr,3)"});
}
