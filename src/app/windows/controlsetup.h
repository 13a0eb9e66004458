#pragma once

#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class QAbstractItemView;
class QDockWidget;
class QMenu;
class QObject;

class QTabBar;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// One set-up per kind of control, so every instance looks and behaves alike. The window's
// handlers come in as callbacks: the set-ups work before the main window exists. Calling a
// set-up again replaces the handlers it connected before. Sizes are designed at 96 pixels
// per inch and scaled to the screen.

// A new child of the control to own the connections, filters and delegates of a set-up; the
// one of the set-up before is deleted, and everything it owned goes with it.
QObject *freshSetupContext(QObject *control);

void SetupDockablePanel(QDockWidget *panel);
void SetupListView(QAbstractItemView *view);

// SetupTabControl flags.
constexpr uint32_t kTabsOnTop = 0x8;
constexpr uint32_t kTabsSlanted = 0x10;
// A tab bar, or the bar of a tab widget; -1 for a null control, else 0.
int SetupTabControl(QWidget *control, uint32_t flags);

// SetupDocumentTabControl flags.
constexpr uint32_t kDocumentTabsFirstSetup = 0x1; // implies kDocumentTabsRecolour
constexpr uint32_t kDocumentTabsRecolour = 0x2;

// What the document tab bar reports, and what its window decides for it.
struct DocumentTabSetup
{
    std::function<void(int index)> changed;                   // the current tab changed
    std::function<void(int index, Qt::MouseButtons)> pressed; // a tab was pressed
    QPointer<QMenu> popupMenu;                                // not owned
    bool multiLine = false; // all tabs kept in view rather than scrolled
};
void SetupDocumentTabControl(QTabBar *tabBar, uint32_t flags, const DocumentTabSetup &setup);

// The file-browser panels. Both are read-only views of the file system: a drop onto them
// only opens the dropped files, it never moves or copies them.
struct ShellListHandlers
{
    std::function<void(const QStringList &paths)> open; // double-clicked or dropped
    QPointer<QMenu> popupMenu;                          // not owned
};
struct ShellTreeHandlers
{
    std::function<void(const QString &folder)> changed;
    std::function<void(const QStringList &paths)> open; // dropped
};
void SetupShellList(QTreeView *list, const ShellListHandlers &handlers);
void SetupShellTree(QTreeView *tree, const ShellTreeHandlers &handlers);

// SetupMenuBarToolbar flags: the toolbar serves as a menu bar.
constexpr uint32_t kToolbarMainMenu = 0x1;
constexpr uint32_t kToolbarWindowMenu = 0x2;
void SetupMenuBarToolbar(QToolBar *toolbar, uint32_t flags);

// SetupResultTreeView flags.
constexpr uint32_t kResultTreeMessages = 0x1;
constexpr uint32_t kResultTreeStyles = 0x2;
constexpr uint32_t kResultTreeSource = 0x4;
constexpr uint32_t kResultTreeAccessibility = 0x8;
constexpr uint32_t kResultTreeAllOfMainWindow = 0x10; // the three trees below instead

struct ResultTreeHandlers
{
    std::function<void(QTreeWidgetItem *)> changed;
    std::function<void(QTreeWidgetItem *)> clicked;
    std::function<void(QTreeWidgetItem *)> doubleClicked;
    QPointer<QMenu> popupMenu; // not owned
    // The main window's messages, styles and accessibility trees; not owned.
    std::array<QTreeWidget *, 3> mainWindowTrees{};
};
// -1 for a null tree (without kResultTreeAllOfMainWindow), else 0. itemHeight 0 or less
// means 16.
int SetupResultTreeView(QTreeWidget *tree, uint32_t flags, int itemHeight,
                        const ResultTreeHandlers &handlers);
