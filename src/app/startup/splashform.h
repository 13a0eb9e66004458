#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QMouseEvent;
class QPaintEvent;

// The start-up window in the middle of the screen: what is being loaded, the step that runs,
// the maker's notice and a link to its web site. It has no title bar; the user drags it by any
// point.
class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *parent = nullptr);

    // The maker's notice, cut with an ellipsis when it does not fit.
    void setCopyrightText(const QString &text);
    // Shows the window with all of it painted and handed to the screen.
    void showWhole();
    // Paints the new status text at once (the start keeps the event loop waiting) and hands the
    // whole window to the screen again, in case its first showing came before it was mapped.
    void showStatusNow();
    // While the left button is down, the window manager moves the window with the mouse.
    void FormMouseMove(Qt::MouseButtons buttons);

    QFrame *Panel1 = nullptr; // the controls are owned by the window
    QLabel *LoadingLabel = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *VyxHomeLinkLabel = nullptr;
    QLabel *StatusLabel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeLabels();

    bool m_paintedWhole = false;
};
