/*
 * Keeps a list of short line highlights, each tied to a view, a character offset and the document
 * it was queued for. Start runs an entry's timer, the timeout marks the entry done and may queue a
 * repaint, and a later lookup removes it. Adding, looking up and the two remove functions can all
 * delete entries, so a pointer returned by a lookup must not be kept past the next such call.
 */
#include "model/flashlineclass.h"

#include "app/services/mainwindowservices.h"
#include "app/settings/prgconfigclass.h"
#include "model/editdocument.h"
#include "model/modelsettings.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

namespace {

// Deletes the list's entries that match, keeping the order of the others.
template <class Match> bool deleteEntries(FlashLineList *list, Match match)
{
    if (list == nullptr)
        return false;
    bool any = false;
    // The index stays put after a removal, since the next entry moves into that slot: with A, B, C
    // and B removed at 1, C is examined at 1.
    for (uint32_t i = 0; i < list->getInArray();) {
        FlashLineClass *entry = list->getAt(i);
        if (entry != nullptr && match(*entry)) {
            list->remove(i);
            any = true;
        } else {
            ++i;
        }
    }
    return any;
}

// An entry no lookup can ever return again.
bool isFinished(const FlashLineClass &entry)
{
    return entry.done || entry.view.isNull();
}

} // namespace

FlashLineClass::FlashLineClass() = default;

// Defined here because the header only forward-declares QTimer, and destroying the unique_ptr
// needs the complete type.
FlashLineClass::~FlashLineClass() = default;

void FlashLineClass::Start()
{
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    // One shot: a finished flash has nothing left to time, so the timer does not go on
    // firing until a lookup drops the entry.
    m_timer->setSingleShot(true);
    m_timer->setInterval(modelPreferences().EditorFocusTime);
    // The entry owns the sender, so the connection ends with it and the captured pointer cannot
    // outlive the entry.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnTimer(); });
    m_timer->start();
}

int FlashLineClass::timerInterval() const
{
    return m_timer ? m_timer->interval() : -1;
}

void FlashLineClass::OnTimer()
{
    // Set before the early return, so a disabled entry is finished too and can be dropped.
    done = true;
    if (!enabled || view.isNull() || !viewShowsItsDocument())
        return;
    // The repaint runs after this event: painting looks the entries up and drops this one,
    // which must not happen while its own timer is still delivering the timeout.
    QPointer<QObject> target = view;
    // The queued call works on copies, since the entry may be deleted before it runs.
    const int32_t row = offset;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, row] {
            MainWindowServices *mainWindow = mainWindowServices();
            if (target.isNull() || mainWindow == nullptr)
                return;
            try {
                mainWindow->repaintOffsetRow(target, row);
            } catch (const std::exception &) {
                // A view that fails to repaint keeps its old colours; nothing else to do.
            }
        },
        Qt::QueuedConnection);
}

bool FlashLineClass::viewShowsItsDocument() const
{
    const std::weak_ptr<EditDocument> none;
    // An empty weak_ptr and an expired one both lock to null; comparing owners tells them apart.
    // Only an empty one counts as queued without a document, while an expired one makes the answer
    // false.
    const bool queuedWithoutDocument = !document.owner_before(none) && !none.owner_before(document);
    if (queuedWithoutDocument)
        return true;
    const std::shared_ptr<EditDocument> queuedFor = document.lock();
    MainWindowServices *mainWindow = mainWindowServices();
    return queuedFor && mainWindow && mainWindow->documentOfView(view) == queuedFor.get();
}

bool addFlashLine(FlashLineList *list, FlashLineClass *entry)
{
    if (entry == nullptr)
        return false;
    if (list == nullptr) {
        delete entry;
        return false;
    }
    const QObject *view = entry->view;
    const int32_t offset = entry->offset;
    // The new entry must not be in the list yet, as it would match itself here and be deleted
    // before add.
    deleteEntries(list, [&](const FlashLineClass &e) {
        return isFinished(e) || (e.view == view && e.offset == offset);
    });
    list->add(entry);
    return true;
}

FlashLineClass *findFlashLine(FlashLineList *list, const QObject *view, int32_t offset)
{
    if (list == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < list->getInArray();) {
        FlashLineClass *entry = list->getAt(i);
        if (entry != nullptr && isFinished(*entry)) {
            list->remove(i);
            continue;
        }
        if (entry != nullptr && entry->view == view && entry->offset == offset)
            return entry;
        ++i;
    }
    return nullptr;
}

FlashLineClass *findFlashLineAtRow(FlashLineList *list, QObject *view, int32_t row)
{
    MainWindowServices *mainWindow = mainWindowServices();
    if (list == nullptr || view == nullptr || mainWindow == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < list->getInArray();) {
        FlashLineClass *entry = list->getAt(i);
        if (entry != nullptr && isFinished(*entry)) {
            list->remove(i);
            continue;
        }
        ++i;
        if (entry == nullptr || entry->view != view)
            continue;
        try {
            if (mainWindow->rowOfOffset(view, entry->offset) == row)
                return entry;
        } catch (const std::exception &) {
            return nullptr;
        }
    }
    return nullptr;
}

bool removeFlashLinesOfDocument(FlashLineList *list, const EditDocument *document)
{
    // An expired or empty weak_ptr also locks to null, so a null document would match each such
    // entry.
    if (document == nullptr)
        return false;
    return deleteEntries(list, [&](const FlashLineClass &e) {
        const std::shared_ptr<EditDocument> queuedFor = e.document.lock();
        return queuedFor.get() == document;
    });
}

bool removeFlashLinesOfView(FlashLineList *list, const QObject *view)
{
    // An entry whose view is gone compares equal to null and would be deleted.
    if (view == nullptr)
        return false;
    return deleteEntries(list, [&](const FlashLineClass &e) { return e.view == view; });
}
