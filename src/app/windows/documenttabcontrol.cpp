/*
 * Shows documents as tabs on a Qt tab bar, storing each record's address as a number in its tab's
 * data and reading it back from there. Work on one tab first checks that the bar still exists and
 * that the index is in range; otherwise it does nothing or gives null. When the bar is a
 * CachedTabBar, insertions, removals and changes of caption or icon are announced to it before
 * they happen. Change reports are held by blocking the bar's signals, and the destructor ends a
 * hold still in force.
 */
#include "app/windows/documenttabcontrol.h"

#include "app/qstringadapter.h"
#include "app/windows/cachedtabbar.h"

#include <QColor>
#include <QStyle>
#include <QTabBar>
#include <QVariant>

namespace {

// TColor values with the high byte set name system colours: the bar's own text colour then.
QColor textColourOf(uint32_t colour)
{
    if (colour & 0xFF000000u)
        return QColor();
    // The lowest byte is red, then green, then blue: 0x00C0FFFF gives red 255, green 255, blue
    // 192, a light yellow. Darkening by 250 divides its brightness by 2.5, from 255 to 102.
    const QColor background(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    // Tab colours are light backgrounds; a dark shade of the same hue stays readable as text.
    return background.darker(250);
}

} // namespace

DocumentTabControl::DocumentTabControl(QTabBar *tabs) : m_tabs(tabs)
{
}

DocumentTabControl::~DocumentTabControl()
{
    releaseHold();
}

void DocumentTabControl::releaseHold()
{
    // Puts back the blocking found before the hold instead of simply unblocking, so a block set
    // elsewhere stays.
    if (m_held && m_tabs != nullptr)
        m_tabs->blockSignals(m_wasBlocked);
    m_held = false;
}

CachedTabBar *DocumentTabControl::cachedBar() const
{
    return qobject_cast<CachedTabBar *>(m_tabs.data());
}

bool DocumentTabControl::isTab(int index) const
{
    return m_tabs != nullptr && index >= 0 && index < m_tabs->count();
}

int DocumentTabControl::count() const
{
    return m_tabs != nullptr ? m_tabs->count() : 0;
}

int DocumentTabControl::currentIndex() const
{
    return m_tabs != nullptr ? m_tabs->currentIndex() : -1;
}

fileinfoclass *DocumentTabControl::tabDocument(int index) const
{
    return isTab(index)
               ? reinterpret_cast<fileinfoclass *>(m_tabs->tabData(index).value<quintptr>())
               : nullptr;
}

int DocumentTabControl::addTab(const char16_t *caption, const char16_t *hint, uint32_t colour,
                               fileinfoclass *document)
{
    if (m_tabs == nullptr)
        return -1;
    // Adding appends, so the count before it is the new tab's index.
    if (CachedTabBar *sizes = cachedBar())
        sizes->tabAboutToBeInserted(m_tabs->count());
    const int index = m_tabs->addTab(toQString(caption));
    if (index < 0)
        return -1;
    m_tabs->setTabToolTip(index, toQString(hint));
    m_tabs->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(document)));
    m_tabs->setTabTextColor(index, textColourOf(colour));
    // A hidden bar does not ask its layout again when it gets its first tab.
    m_tabs->updateGeometry();
    return index;
}

void DocumentTabControl::setTabDocument(int index, fileinfoclass *document)
{
    if (!isTab(index))
        return;
    m_tabs->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(document)));
}

void DocumentTabControl::setTabTexts(int index, const char16_t *caption, const char16_t *hint)
{
    if (!isTab(index))
        return;
    const QString text = toQString(caption);
    // An unchanged caption skips the announcement; the hint is set either way.
    if (m_tabs->tabText(index) != text) {
        if (CachedTabBar *sizes = cachedBar())
            sizes->tabAboutToChange(index);
        m_tabs->setTabText(index, text);
    }
    m_tabs->setTabToolTip(index, toQString(hint));
}

void DocumentTabControl::setTabModified(int index, bool modified)
{
    if (!isTab(index))
        return;
    if (CachedTabBar *sizes = cachedBar())
        sizes->tabAboutToChange(index);
    m_tabs->setTabIcon(index, modified ? m_tabs->style()->standardIcon(QStyle::SP_DialogSaveButton)
                                       : QIcon());
}

void DocumentTabControl::setTabColour(int index, uint32_t colour)
{
    if (!isTab(index))
        return;
    m_tabs->setTabTextColor(index, textColourOf(colour));
}

void DocumentTabControl::removeTab(int index)
{
    if (!isTab(index))
        return;
    if (CachedTabBar *sizes = cachedBar()) {
        // The bar chooses the next current tab among the shown ones.
        sizes->showHeldTabs();
        sizes->tabAboutToBeRemoved(index);
    }
    m_tabs->removeTab(index);
}

void DocumentTabControl::setCurrentIndex(int index)
{
    if (!isTab(index))
        return;
    if (CachedTabBar *sizes = cachedBar())
        sizes->showHeldTabs();
    m_tabs->setCurrentIndex(index);
}

// Returns whether a hold was already on, so a nested caller can put that back. A second hold
// changes nothing: saving the blocking again would record true, and the release would then leave
// the bar blocked.
bool DocumentTabControl::holdChangeReports(bool hold)
{
    const bool wasHeld = m_held;
    if (hold && !wasHeld && m_tabs != nullptr) {
        m_wasBlocked = m_tabs->blockSignals(true);
        m_held = true;
    } else if (!hold) {
        releaseHold();
    }
    return wasHeld;
}
