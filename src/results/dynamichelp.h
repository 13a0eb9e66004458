#pragma once

#include "results/dynamichelptopic.h"

#include <QObject>
#include <QTimer>

#include <memory>

class EditorView;
class QAction;
class QShortcut;
class TVYXQEForm;

// The caret's surroundings: at most kRadius units either side of it on its line, so a tick on
// a page of one huge line costs no more than on a short one.
struct CaretWindow
{
    static constexpr int kRadius = 256;

    std::u16string text;
    int caret = 0;      // index of the caret in text
    long position = -1; // the caret's position in the editor; -1 without one
    long line = -1;
};
CaretWindow caretWindow(EditorView &view);

// Dynamic help: once a second, after the caret moved, the tag, CSS property or function near
// it is named on the menu-bar item ("color (F1)") and described on the status bar; the item and
// F1 open its online help page.
class DynamicHelp : public QObject
{
public:
    static constexpr int kIntervalMilliseconds = 1000;

    // library: the tables asked; null: the validator library's.
    explicit DynamicHelp(TVYXQEForm &form, DynamicHelpLibrary *library = nullptr);
    ~DynamicHelp() override;
    DynamicHelp(const DynamicHelp &) = delete;
    DynamicHelp &operator=(const DynamicHelp &) = delete;

    // The menu-bar item made at the end of the start-up.
    void connectItem(QAction *item);
    void ViewMenusDynamicHelpClick();
    // Shows or hides the item and runs or stops the timer by the option.
    void UpdateDynamicHelpTimer();
    void DynamicHelpTimerTimer();
    void DynamicHelpItemClick();

    const DynamicHelpTopic &topic() const { return m_topic; }
    bool isTimerActive() const { return m_timer.isActive(); }

private:
    bool isOn() const;
    void UpdateDynamicHelp();

    TVYXQEForm &m_form;
    std::unique_ptr<DynamicHelpLibrary> m_ownLibrary;
    DynamicHelpLibrary *m_library; // not owned, or m_ownLibrary
    QAction *m_item = nullptr;     // not owned; the menu bar's
    // F1 while the item is hidden (a hidden item's shortcut does not fire); owned by the form.
    QShortcut *m_offShortcut = nullptr;
    QTimer m_timer;
    DynamicHelpTopic m_topic;
    long m_lastPosition = -1;
    long m_lastLine = -1;
};
