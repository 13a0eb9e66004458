/*
 * Answers both size hints of a tab from sizes kept by index, and lets QTabBar measure only when an
 * entry has none that still fits. Both overrides go through cached, which first drops outdated
 * entries, then compares caption and icon, then measures. A font or style change empties the list
 * before QTabBar handles the event, so a layout made there measures afresh.
 */
#include "mainwindow/cachedtabbar.h"

#include <QEvent>

QSize CachedTabBar::cached(int index, bool minimum) const
{
    // What else a size depends on applies to the whole bar: a change of it forgets them all.
    if (elideMode() != m_elideMode || shape() != m_shape || iconSize() != m_iconSize) {
        m_tabs.clear();
        m_elideMode = elideMode();
        m_shape = shape();
        m_iconSize = iconSize();
    }
    m_tabs.resize(count());
    // A tab with buttons of its own is measured each time.
    if (m_measuringMinimum || index < 0 || index >= m_tabs.size() ||
        tabButton(index, QTabBar::LeftSide) != nullptr ||
        tabButton(index, QTabBar::RightSide) != nullptr)
        return minimum ? QTabBar::minimumTabSizeHint(index) : QTabBar::tabSizeHint(index);
    Measured &tab = m_tabs[index];
    const QString text = tabText(index);
    const bool hasIcon = !tabIcon(index).isNull();
    if (tab.text != text || tab.hasIcon != hasIcon)
        tab = Measured{text, hasIcon, QSize(), QSize()};
    QSize &size = minimum ? tab.minimum : tab.size;
    if (!size.isValid()) {
        // While this is set, a nested tabSizeHint call goes straight to QTabBar, so the elided
        // size never lands in tab.size.
        m_measuringMinimum = minimum;
        size = minimum ? QTabBar::minimumTabSizeHint(index) : QTabBar::tabSizeHint(index);
        m_measuringMinimum = false;
    }
    return size;
}

QSize CachedTabBar::tabSizeHint(int index) const
{
    return cached(index, false);
}

QSize CachedTabBar::minimumTabSizeHint(int index) const
{
    return cached(index, true);
}

void CachedTabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_tabs.clear();
    QTabBar::changeEvent(event);
}
