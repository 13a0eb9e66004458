#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
class QWindow;

// Maps in the memory of a just-shown top-level window's backing store on the start-up helper
// thread (WarmUpThread) while the event loop is still busy with other work, so that the
// window's first paint writes into pages that are already there instead of taking a page
// fault for every 4 KB of window (on virtual machines these faults cost several times the
// painting itself).
//
// The helper only maps and reads the pages; it is stopped and waited for before the window is
// first painted, resized, hidden or closed, and when this object goes, so it never outlives the
// memory it touches. Until the first paint nothing else writes there but a scroll, and the
// helper's reads leave the contents alone.
class BackingStoreWarmUp : public QObject
{
public:
    // Starts for a shown, not minimised top-level window whose backing store is an image in this
    // process; otherwise does nothing.
    explicit BackingStoreWarmUp(QWidget &window);
    ~BackingStoreWarmUp() override;

    // Whether the helper's work has been started and not yet stopped.
    bool isRunning() const;
    // Stops the helper and waits for it (at most one slice of pages); work the helper has not
    // begun is dropped, so this never waits on a thread that did not start.
    void finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Job;

    std::unique_ptr<Job> m_job;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
};
