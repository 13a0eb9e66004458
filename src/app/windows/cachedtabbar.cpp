#include "app/windows/cachedtabbar.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

CachedTabBar::CachedTabBar(QWidget *parent) : QTabBar(parent)
{
    connect(this, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (from >= 0 && to >= 0 && from < m_tabs.size() && to < m_tabs.size())
            m_tabs.move(from, to);
        for (int &held : m_held) {
            if (held == from)
                held = to;
            else if (from < held && held <= to)
                --held;
            else if (to <= held && held < from)
                ++held;
        }
        std::sort(m_held.begin(), m_held.end());
    });
}

void CachedTabBar::tabAboutToBeInserted(int index)
{
    if (m_tabs.size() == count() && index >= 0 && index <= m_tabs.size()) {
        m_tabs.insert(index, Measured());
        m_pending = 1;
    }
}

void CachedTabBar::tabAboutToBeRemoved(int index)
{
    if (m_tabs.size() == count() && index >= 0 && index < m_tabs.size()) {
        m_tabs.removeAt(index);
        m_pending = -1;
    }
}

void CachedTabBar::tabAboutToChange(int index)
{
    if (index >= 0 && index < m_tabs.size())
        m_tabs[index] = Measured();
}

void CachedTabBar::holdTab(int index)
{
    if (index < 0 || index >= count() || index == currentIndex() || !isTabVisible(index))
        return;
    const auto place = std::lower_bound(m_held.begin(), m_held.end(), index);
    if (place != m_held.end() && *place == index)
        return;
    m_held.insert(place, index);
    setTabVisible(index, false);
    // Nothing stays hidden once the window gets back to its events.
    if (!m_showQueued) {
        m_showQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_showQueued = false;
            showHeldTabs();
        });
    }
}

void CachedTabBar::showHeldTabs()
{
    const QList<int> held = std::exchange(m_held, {});
    for (int index : held)
        if (index >= 0 && index < count())
            setTabVisible(index, true);
    // Showing a tab only marks the layout as pending, and QTabBar::setTabVisible on a tab
    // already shown (the window does that when it selects one) marks it done again: the bar
    // would go on painting the tabs where they were, a tab shown again nowhere. Asking for a
    // tab's place lays them out now (only if still pending).
    if (!held.isEmpty())
        (void)tabRect(0);
}

void CachedTabBar::tabInserted(int index)
{
    for (int &held : m_held)
        if (held >= index)
            ++held;
    // Announced: the entry is already there.
    if (m_pending == 1) {
        m_pending = 0;
    } else if (index >= 0 && index <= m_tabs.size() && m_tabs.size() + 1 == count()) {
        m_tabs.insert(index, Measured());
    } else {
        forgetAll();
    }
    QTabBar::tabInserted(index);
}

void CachedTabBar::tabRemoved(int index)
{
    m_held.removeOne(index);
    for (int &held : m_held)
        if (held > index)
            --held;
    if (m_pending == -1) {
        m_pending = 0;
    } else if (index >= 0 && index < m_tabs.size() && m_tabs.size() - 1 == count()) {
        m_tabs.removeAt(index);
    } else {
        forgetAll();
    }
    QTabBar::tabRemoved(index);
}

void CachedTabBar::forgetAll() const
{
    m_tabs = QList<Measured>(count());
}

QSize CachedTabBar::cached(int index, bool minimum) const
{
    // What else a size depends on applies to the whole bar: a change of it forgets them all.
    if (!minimum && index <= m_lastAsked)
        m_iconSizeChecked = false;
    m_lastAsked = index;
    if (!m_iconSizeChecked) {
        m_iconSizeChecked = true;
        if (const QSize icons = iconSize(); icons != m_iconSize) {
            forgetAll();
            m_iconSize = icons;
        }
    }
    if (elideMode() != m_elideMode || shape() != m_shape) {
        forgetAll();
        m_elideMode = elideMode();
        m_shape = shape();
    }
    // Between a change and its report (or an announcement and its change) the entries do not
    // match the tabs; a tab with buttons of its own is measured each time.
    if (m_measuringMinimum || m_tabs.size() != count() || index < 0 || index >= m_tabs.size() ||
        tabButton(index, QTabBar::LeftSide) != nullptr ||
        tabButton(index, QTabBar::RightSide) != nullptr)
        return minimum ? QTabBar::minimumTabSizeHint(index) : QTabBar::tabSizeHint(index);
    Measured &tab = m_tabs[index];
    QSize &size = minimum ? tab.minimum : tab.size;
    if (!size.isValid()) {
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

void CachedTabBar::tabLayoutChange()
{
    m_iconSizeChecked = false;
    QTabBar::tabLayoutChange();
}

void CachedTabBar::changeEvent(QEvent *event)
{
    m_iconSizeChecked = false;
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetAll();
    QTabBar::changeEvent(event);
}
