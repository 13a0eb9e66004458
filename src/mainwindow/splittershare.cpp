/*
 * Turns a stored share into pane widths when a splitter is resized and turns a moved handle back
 * into a share. The two directions stay apart: setSizes does not emit splitterMoved, so fitting
 * the panes does not overwrite the share with a rounded one.
 */
#include "mainwindow/splittershare.h"

#include "app/settings/interfaceclass.h"

#include <QEvent>
#include <QMainWindow>
#include <QSplitter>

#include <algorithm>
#include <cmath>
#include <utility>

// With share 0.25, width 1000 and handle 5 the result is 250; share 1 gives 995, as the handle
// needs its 5. A share that is not a finite number counts as 0.
int firstPaneWidth(float share, int width, int handle)
{
    const int room = std::max(0, width - handle);
    // A stored share out of range counts as the nearest end.
    const float part = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    // Computed from a float and truncated.
    return std::min(static_cast<int>(part * static_cast<float>(width)), room);
}

// Being a child of the splitter, the object is deleted with it. The share is held by reference and
// must live at least as long.
SplitterShare::SplitterShare(QSplitter &splitter, float &share)
    : QObject(&splitter), m_splitter(splitter), m_share(share)
{
    splitter.installEventFilter(this);
    connect(&splitter, &QSplitter::splitterMoved, this, [this] { moved(); });
}

bool SplitterShare::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_splitter && event->type() == QEvent::Resize)
        fit();
    // The event is only observed; the splitter still has to handle its own resize.
    return QObject::eventFilter(watched, event);
}

void SplitterShare::moved()
{
    const QList<int> sizes = m_splitter.sizes();
    if (sizes.size() < 2 || m_splitter.width() <= 0)
        return;
    m_share = static_cast<float>(sizes[0]) / static_cast<float>(m_splitter.width());
}

void SplitterShare::fit()
{
    if (m_splitter.count() < 2 || m_splitter.width() <= 0)
        return;
    const int first = firstPaneWidth(m_share, m_splitter.width(), m_splitter.handleWidth());
    // The second pane gets the rest: 1000 - 5 - 250 = 745.
    m_splitter.setSizes({first, m_splitter.width() - m_splitter.handleWidth() - first});
}

void keepSplitterShares(QMainWindow &window, interfaceclass &settings)
{
    const std::pair<const char *, float interfaceclass::*> kept[] = {
        {"StructureSplitter", &interfaceclass::StructureSplitPosition},
        {"ScratchSplitter", &interfaceclass::ScratchPadSplitPosition},
    };
    for (const auto &[name, share] : kept) {
        auto *splitter = window.findChild<QSplitter *>(QString::fromLatin1(name));
        // A splitter that does not exist yet is passed over, and one that has its keeper gets no
        // second, so this can be called again as splitters appear.
        if (splitter != nullptr &&
            splitter->findChild<SplitterShare *>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
            new SplitterShare(*splitter, settings.*share);
    }
}
