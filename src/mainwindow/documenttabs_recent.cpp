/*
 * Keeps the menu items for recent files in step with the stored list and acts on clicks in them.
 * Adding a path or clearing the list leads to a full rebuild, which puts the same items into two
 * menus. A click handler holds just a position in the list, so a change to the list needs a
 * rebuild before the next click. The click looks the entry up again by that position and passes it
 * to the open dialog or to a new tab.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/recentlists.h"
#include "mainwindow/tvyxqeform.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr uint32_t kRecentMenuEntries = 15;

} // namespace

void DocumentTabsController::AddToRecentFiles(const StrStoreW &path, int32_t codePage)
{
    if (addToRecentLists(path, codePage))
        BuildRecentFilesMenu();
}

int DocumentTabsController::BuildRecentFilesMenu()
{
    // Deleting a QAction also takes it out of its menu. The pointers left in the list would
    // dangle, so it is emptied straight after.
    for (QAction *old : std::as_const(m_recentFileItems))
        delete old;
    m_recentFileItems.clear();
    const StringArrayStoreW *files = recentFilesList();
    if (files == nullptr)
        return 0;
    // Without a file the menus are left to make their items as they first open.
    if (files->getInArray() == 0)
        return 1;
    // The same items in "Open Recent File" and in the Open button's drop-down.
    for (DynamicSlot slot : {DynamicSlot::RecentFiles, DynamicSlot::RecentFilesDropDown}) {
        const ActionRegistry::SlotPlace place = m_form.commands().dynamicSlot(slot);
        if (place.menu == nullptr)
            continue;
        bool any = false;
        auto insert = [&](QAction *action) {
            place.menu->insertAction(place.before, action);
            m_recentFileItems.append(action);
        };
        // The limit counts positions, not items: with 20 entries, positions 0 to 14 are tried, and
        // one null entry among them leaves 14 items. Names and click handlers keep the list
        // position across such a gap.
        for (uint32_t i = 0; i < files->getInArray() && i < kRecentMenuEntries; ++i) {
            const StringArrayStoreObject *entry = files->entry(i);
            if (entry == nullptr)
                continue;
            const QString path = toQString(entry->text());
            auto *item = new QAction(path, place.menu);
            item->setObjectName(QStringLiteral("RecentFile%1").arg(i));
            item->setStatusTip(QStringLiteral("Open \"%1\".").arg(path));
            QObject::connect(item, &QAction::triggered, item,
                             [this, i] { OpenRecentFileClick(static_cast<int>(i)); });
            insert(item);
            any = true;
        }
        if (any) {
            auto *line = new QAction(place.menu);
            line->setSeparator(true);
            insert(line);
            auto *clear = new QAction(QStringLiteral("Clear Recent Files List"), place.menu);
            clear->setObjectName(QStringLiteral("ClearRecentFilesList"));
            clear->setStatusTip(QStringLiteral("Clear all entries in the recent files list."));
            QObject::connect(clear, &QAction::triggered, clear,
                             [this] { ClearRecentFilesList(); });
            insert(clear);
        }
    }
    return 1;
}

void DocumentTabsController::OpenRecentFileClick(int index)
{
    const StringArrayStoreW *files = recentFilesList();
    const StringArrayStoreObject *entry =
        (files != nullptr && index >= 0) ? files->entry(static_cast<uint32_t>(index)) : nullptr;
    if (entry == nullptr)
        return;
    const int codePage = files->getInt(static_cast<uint32_t>(index), 0);
    if (TriggeringInput::shiftHeld()) {
        // The dialog takes a pointer, so the text is held in a local that lives until the call
        // returns.
        const StrStoreW path = entry->text();
        ShowOpenDialog(true, nullptr, 0x7, codePage, &path);
        return;
    }
    AddNewFileTabParmClass request;
    request.fileName = entry->text();
    // Negative code pages are all folded to -1; 0 and above pass unchanged.
    request.codePage = codePage >= 0 ? codePage : -1;
    request.openFlags = kOpenFromRecentList;
    AddNewFileTab(request);
}

void DocumentTabsController::ClearRecentFilesList()
{
    StringArrayStoreW *files = recentFilesList();
    if (files == nullptr)
        return;
    if (TaskMessageBox(&m_form, u"Are you sure you want to clear the recent files list?",
                       u"Tessaline: Clear List?", MB_YESNO | MB_ICONQUESTION,
                       u"Are you sure?") != IDYES) {
        m_form.ShowStatusText(u"Clear cancelled.", 0);
        return;
    }
    // The rebuild must come second: it then finds an empty list, removes the old items and returns
    // before adding new ones.
    files->deleteAll();
    BuildRecentFilesMenu();
    m_form.ShowStatusText(u"Recent files list cleared.", 0);
}
