#pragma once

#include "results/resultssheet.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class QModelIndex;
class QTreeView;
class ResultTabs;
class ResultsPane;
class TVYXQEForm;
class ValidateCommands;
class fileinfoclass;
class msginfoclass;

// From the results to the text: a selected, clicked or double-clicked message is shown in the
// Message Window and the caret goes to it with a flash; Next and Previous Message walk the
// active tab's messages; Next and Previous Results Window Tab walk the visible tabs.
class ResultsNavigation : public QObject
{
    Q_OBJECT

public:
    // MessageItemSelected options.
    static constexpr uint32_t kFromGroupedTree = 0x1;
    static constexpr uint32_t kFromActiveTab = 0x2;
    static constexpr uint32_t kFromStylesTree = 0x4;
    static constexpr uint32_t kTextOnly = 0x8;
    static constexpr uint32_t kFromView = 0x10;
    static constexpr uint32_t kFromAccessibilityTree = 0x20;
    static constexpr uint32_t kFromLineList = 0x40;
    // GoToNextMessage options.
    static constexpr uint32_t kNextOrdinary = 0x1;
    static constexpr uint32_t kErrorsAndWarnings = 0x2;
    static constexpr uint32_t kToMain = 0x4;
    static constexpr uint32_t kToGrouped = 0x8;
    static constexpr uint32_t kToStyles = 0x10;
    static constexpr uint32_t kToAccessibility = 0x20;
    static constexpr uint32_t kKeepResultsFocus = 0x40;
    // How long the same message is not shown again.
    static constexpr int kRepeatGuardMs = 750;

    ResultsNavigation(TVYXQEForm &form, ResultsPane &pane, ResultTabs &tabs,
                      ValidateCommands &validate);

    // Option 1: only the Message Window text, the caret stays.
    void ShowSelectedMessage(fileinfoclass *document, msginfoclass *message, uint32_t options);
    void MessageItemSelected(msginfoclass *message, uint32_t options);
    // The message selected (or focused) on the active tab; null for a category or none.
    msginfoclass *GetSelectedMessage() const;
    void GoToNextMessage(uint32_t options);
    void ViewNextMessageClick();
    void ViewPreviousMessageClick();
    void ViewNextResultsPageClick();
    void ViewPreviousResultsPageClick();
    // "There are no messages available." with which 1.
    void ShowNotAvailableMessage(uint32_t which);
    // The message of the sheet's view shown again after a refill.
    void reselect(ResultsSheet sheet);
    // A click in a structure view: the main editor goes to the element's source.
    void StructureEdit2MouseUp(QObject *view, Qt::KeyboardModifiers modifiers);
    // View > Message.
    void ViewMessageClick();
    // False (after saying why) while beginner mode keeps the shown Message Window open.
    bool CanCloseMessageWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectViews();
    void connectView(ResultsSheet sheet, QTreeView *view);
    void jumpToMessage(QTreeView *view, int how);
    QTreeView *viewOf(ResultsSheet sheet) const;
    bool isTree(ResultsSheet sheet) const;
    msginfoclass *messageAt(ResultsSheet sheet, const QModelIndex &index) const;
    // One step of Next Message on the active tab; false when the tab changed and the step
    // is to be taken again.
    bool nextMessageStep(uint32_t options);
    void selectRow(QTreeView *view, const QModelIndex &index, uint32_t options);
    void stepTab(int direction);
    bool hasStarted() const;

    TVYXQEForm &m_form;
    ResultsPane &m_pane;
    ResultTabs &m_tabs;
    ValidateCommands &m_validate;
    QTimer m_repeatGuard;                    // single shot; runs while the last message is guarded
    const msginfoclass *m_guarded = nullptr; // the message last shown; compared, never used
};
