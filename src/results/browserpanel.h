#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The contents of the "Web Browser" panel: the browser toolbar, the address box with its Go
// button, the page (WBMainPanel) and the panel's own status bar. Only widgets: the preview
// binds them.
class BrowserPanel : public QWidget
{
    Q_OBJECT

public:
    explicit BrowserPanel(QWidget *parent);

    // Puts the engine's view into the page area.
    void setPageView(QWidget *view);
    // Fills the address box's list, keeping the typed text.
    void setAddresses(const QStringList &addresses);
    QString address() const;
    void setAddress(const QString &address);

    QToolBar *toolBar = nullptr;
    QAction *backButton = nullptr;    // WBBackBtn
    QAction *forwardButton = nullptr; // WBForwardBtn
    QAction *stopButton = nullptr;    // WBStopButton
    QAction *refreshButton = nullptr; // WBRefreshBtn
    QAction *sourceButton = nullptr;  // ViewWBSourceBtn
    QMenu *optionsMenu = nullptr;     // WBOptions
    QAction *previewMode = nullptr;
    QAction *browseMode = nullptr;
    QAction *autoRefresh = nullptr;
    QAction *autoValidate = nullptr;
    QAction *hideWhenInactive = nullptr;
    QAction *statusBarItem = nullptr;
    QAction *silentMode = nullptr;
    QAction *findItem = nullptr;
    QAction *printItem = nullptr;
    QAction *clearHistory = nullptr;
    QAction *helpItem = nullptr;
    QAction *quickHelp = nullptr;
    QComboBox *addressBox = nullptr; // WBOpenCombo
    QToolButton *goButton = nullptr; // WBGoButton
    QWidget *mainPanel = nullptr;    // WBMainPanel, the page
    QStatusBar *statusBar = nullptr; // WBStatusBar

signals:
    // Go, or Enter in the address box (the key goes no further).
    void goRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_pageLayout = nullptr;
};
