#pragma once

#include <QObject>

class QMainWindow;
class QSplitter;
class interfaceclass;

// The first pane's width for a share of a splitter's width (the handle counts with the second
// pane); at least 0 and at most what the handle leaves.
int firstPaneWidth(float share, int width, int handle);

// Keeps the first pane of a side-by-side splitter at a share of the splitter's width: moving
// the handle stores the share, a resize gives the first pane that share again. The share is
// a setting that outlives the splitter.
class SplitterShare : public QObject
{
    Q_OBJECT

public:
    SplitterShare(QSplitter &splitter, float &share);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moved();
    void fit();

    QSplitter &m_splitter;
    float &m_share;
};

// The structure tab's and the scratch tab's splitters keep their stored shares once they exist.
void keepSplitterShares(QMainWindow &window, interfaceclass &settings);
