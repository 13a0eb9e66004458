#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Applies the layout changes still waiting when a just-shown top-level window is first
// exposed, before it paints. What runs between show() and that paint (the first idle pass,
// the window's activation) changes layouts through posted layout requests, which Qt applies
// only after the expose has painted: that paint would show the window as it was, and a second
// one the window as it is. With them applied first, the first paint shows the window as it is.
class FirstPaintLayout : public QObject
{
public:
    // For a top-level window shown already; watches its first expose, then nothing.
    explicit FirstPaintLayout(QWidget &window);
    ~FirstPaintLayout() override;

    // Whether the window's first expose is still to come.
    bool isWaiting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stopWatching();

    QPointer<QWindow> m_handle;
};
