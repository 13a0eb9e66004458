#pragma once

#include <QList>
#include <QSize>
#include <QTabBar>

// A tab bar that measures each caption once. QTabBar lays out all its tabs whenever one is
// added, renamed or selected, measuring every caption again each time, so filling a bar tab by
// tab grows with the square of the count; with the sizes kept, a layout only adds them up.
class CachedTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit CachedTabBar(QWidget *parent = nullptr) : QTabBar(parent) {}

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent *event) override;

private:
    // The sizes of one tab, for the caption they were measured with.
    struct Measured
    {
        QString text;
        bool hasIcon = false;
        QSize size;    // invalid: not measured
        QSize minimum; // invalid: not measured
    };
    QSize cached(int index, bool minimum) const;

    // By index; a tab whose caption differs from its entry's (tabs moved up or down after an
    // insertion or removal) is measured again.
    mutable QList<Measured> m_tabs;
    mutable Qt::TextElideMode m_elideMode = Qt::ElideNone;
    mutable QTabBar::Shape m_shape = QTabBar::RoundedNorth;
    mutable QSize m_iconSize;
    // QTabBar measures the minimum size through tabSizeHint with the caption elided for the
    // moment: that size is not the tab's.
    mutable bool m_measuringMinimum = false;
};
