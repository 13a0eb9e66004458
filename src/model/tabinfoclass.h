#pragma once

#include "foundation/pointerarraymanagert.h"

#include <cstdint>

class DocumentTabBar;
class QObject;
class fileinfoclass;

// Binds one document tab bar to the list of documents it shows. The run-time state keeps one
// per bar in its tab-bar list; the operations keep every bar bound to a list in step with it.
class tabinfoclass
{
public:
    // Results of the operations.
    static constexpr int kDone = 0;
    static constexpr int kNullArgument = -2;
    static constexpr int kNoTabControl = -3;
    static constexpr int kNoDocument = -4;
    static constexpr int kTabNotAdded = -5;

    // UpdateTab flags.
    static constexpr uint32_t kNullDocumentIsFine = 0x1;
    // UpdateForFileInfoChange flags.
    static constexpr uint32_t kReplaceInList = 0x1;
    static constexpr uint32_t kReplaceInOpenedList = 0x2;
    static constexpr uint32_t kRefreshCaption = 0x4;
    static constexpr uint32_t kKeepSelection = 0x8;
    // DeleteTab flags.
    static constexpr uint32_t kDeleteDocument = 0x1; // out of the list and destroyed
    static constexpr uint32_t kNoReselect = 0x2;
    static constexpr uint32_t kReselectMode68 = 0x4;
    static constexpr uint32_t kReselect1000 = 0x1000;

    tabinfoclass() = default;
    tabinfoclass(const tabinfoclass &) = delete;
    tabinfoclass &operator=(const tabinfoclass &) = delete;
    // Unbinds the tab bar.
    ~tabinfoclass();

    // Adds a tab for the document to every bar bound to the list; a bar that had no selected
    // tab selects its last one.
    static int AddTab(PointerArrayManagerT<tabinfoclass> *bars,
                      PointerArrayManagerT<fileinfoclass> *documents, fileinfoclass *document);
    // Refreshes the document's caption, hint, modified image and colour in every bound bar.
    static int UpdateTab(PointerArrayManagerT<tabinfoclass> *bars, fileinfoclass *document,
                         PointerArrayManagerT<fileinfoclass> *documents, uint32_t flags);
    // The tabs of oldDocument carry newDocument from now on. Throws when kReplaceInList is
    // given and oldDocument is not in the list.
    static int UpdateForFileInfoChange(PointerArrayManagerT<tabinfoclass> *bars,
                                       fileinfoclass *newDocument, fileinfoclass *oldDocument,
                                       PointerArrayManagerT<fileinfoclass> *documents,
                                       uint32_t flags);
    // Removes the document's tab from every bound bar and selects the tab that takes its place
    // through the main window. Throws when an argument is null.
    static void DeleteTab(PointerArrayManagerT<tabinfoclass> *bars, fileinfoclass *document,
                          PointerArrayManagerT<fileinfoclass> *documents, uint32_t flags);

    // Binds the bar to this record (the bar's tag) and remembers it; null unbinds.
    void bindTabBar(DocumentTabBar *bar);

    PointerArrayManagerT<fileinfoclass> *documents = nullptr; // not owned; what the bar shows
    QObject *editView = nullptr;      // not owned; the view that shows the selected document
    DocumentTabBar *tabBar = nullptr; // not owned; set with bindTabBar
};
