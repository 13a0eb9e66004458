#pragma once

#include "foundation/pointerarraymanagert.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>

class EditDocument;
class QTimer;

// One pending line flash: the line of one editor view that holds a character offset is drawn
// in the flash colours from its first paint until the timer (the focus-line time) ends it.
// Entries wait in the program's flash list (volatileclass::flashes), looked up while views
// paint; a finished entry is dropped by the next lookup.
class FlashLineClass
{
public:
    FlashLineClass();
    FlashLineClass(const FlashLineClass &) = delete;
    FlashLineClass &operator=(const FlashLineClass &) = delete;
    ~FlashLineClass();

    // Starts the one-shot timer on the first paint; later calls change nothing.
    void Start();
    // The timer ended the flash: the entry is done and the view's row is repainted (after the
    // current event), unless the entry is disabled or the view shows another document now.
    void OnTimer();
    bool hasTimer() const { return m_timer != nullptr; }
    // The timer's interval in milliseconds; -1 before Start.
    int timerInterval() const;

    QPointer<QObject> view;               // the editor view; null once it is gone
    std::weak_ptr<EditDocument> document; // what the view showed when the flash was queued
    uint32_t background = 0x8000;         // TColor
    uint32_t textColour = 0xFFFFFF;       // TColor
    int32_t offset = -1;                  // the character whose line flashes
    bool done = false;
    bool enabled = true; // false: the timer does not repaint

private:
    bool viewShowsItsDocument() const;

    std::unique_ptr<QTimer> m_timer; // made by Start
};

using FlashLineList = PointerArrayManagerT<FlashLineClass>;

// Replaces any entry of the same view and offset (dropping finished ones on the way) by the
// entry, which the list then owns. False for a null entry or list (the entry is then deleted).
bool addFlashLine(FlashLineList *list, FlashLineClass *entry); // transfers ownership
// The first unfinished entry of the view and offset; null when none.
FlashLineClass *findFlashLine(FlashLineList *list, const QObject *view, int32_t offset);
// The first entry of the view whose offset lies on that screen row; null when none or when
// the view cannot say. Finished entries and entries of views that are gone are dropped.
FlashLineClass *findFlashLineAtRow(FlashLineList *list, QObject *view, int32_t row);
// Deletes the entries queued for the document (before a file is loaded into it); true when
// any was deleted.
bool removeFlashLinesOfDocument(FlashLineList *list, const EditDocument *document);
// Deletes the entries of the view (when it stops showing a document); true when any was.
bool removeFlashLinesOfView(FlashLineList *list, const QObject *view);
