#pragma once

#include <QList>
#include <QSize>
#include <QTabBar>

// A tab bar that measures each tab once. QTabBar lays out all its tabs whenever one is added,
// removed, renamed or selected, asking every tab's size again each time, so filling a bar tab
// by tab grows with the square of the count; with the sizes kept, a layout only adds them up.
// The kept sizes follow the tabs by index, so the bar must hear of changes it cannot see: the
// owner announces an insertion, a removal or a new caption or icon just before making it
// (DocumentTabControl does). An insertion or removal made without notice is still shown
// right: layouts measure every tab while the kept list and the tabs disagree.
class CachedTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit CachedTabBar(QWidget *parent = nullptr);

    // A tab is about to be inserted at index (count() to append).
    void tabAboutToBeInserted(int index);
    // The tab at index is about to be removed.
    void tabAboutToBeRemoved(int index);
    // The caption or icon of the tab at index is about to change.
    void tabAboutToChange(int index);

    // Hides the tab at index for the moment (the current tab is left alone): it is shown again
    // by showHeldTabs or, at the latest, on the event loop's next pass. Each insertion lays out
    // every shown tab, so a bar filled with many tabs at once holds the new ones back and lays
    // them out once at the end.
    void holdTab(int index);
    // Shows every held tab again.
    void showHeldTabs();
    bool holdsTabs() const { return !m_held.isEmpty(); }

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent *event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void tabLayoutChange() override;

private:
    // The sizes of one tab; invalid: not measured.
    struct Measured
    {
        QSize size;
        QSize minimum;
    };
    QSize cached(int index, bool minimum) const;
    void forgetAll() const;

    // The held tabs by index, ascending; they follow insertions, removals and moves.
    QList<int> m_held;
    bool m_showQueued = false;
    // By index, as many as the bar has tabs except between an unannounced change and its report.
    mutable QList<Measured> m_tabs;
    // An announced change not yet made (+1 insertion, -1 removal).
    int m_pending = 0;
    mutable Qt::TextElideMode m_elideMode = Qt::ElideNone;
    mutable QTabBar::Shape m_shape = QTabBar::RoundedNorth;
    mutable QSize m_iconSize;
    // The icon size is a style query, too slow to make for every tab of every layout: it is
    // compared once per layout (when the sizes asked for start again from a lower tab, and
    // after each layout).
    mutable bool m_iconSizeChecked = false;
    mutable int m_lastAsked = -1;
    // QTabBar measures the minimum size through tabSizeHint with the caption elided for the
    // moment: that size is not the tab's.
    mutable bool m_measuringMinimum = false;
};
