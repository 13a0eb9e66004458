/*
 * Builds the browser panel's widgets and turns Go and Enter into one signal. The constructor
 * stacks toolbar, address row, page area and status bar in that order and leaves the actions
 * unconnected; the preview object binds them through the public pointers and puts the engine's
 * view into the page area. The address lives in the combo box's edit line, apart from the
 * drop-down list, so refilling the list must not lose what was typed. The widgets are Qt children
 * of the panel and go when it goes.
 */
#include "results/browserpanel.h"

#include "app/windows/icontheme.h"
#include "app/windows/screendensity.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The hint serves both as tool tip and as status tip, and the object name lets the action be found
// with findChild.
QAction *addButton(QToolBar *bar, const char *name, const QString &text, const QString &hint,
                   const char *icon)
{
    QAction *action = bar->addAction(lazyThemeIcon(QString::fromLatin1(icon)), text);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

// A checkable action flips its own mark when chosen, whatever its handler does; WBOptionsPopup
// sets the marks of the mode and option rows again from the settings.
QAction *addItem(QMenu *menu, const char *name, const QString &text, bool checkable = false)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    return action;
}

} // namespace

BrowserPanel::BrowserPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebBrowserPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("WBToolbar"));
    backButton = addButton(toolBar, "WBBackBtn", QStringLiteral("Back"), QStringLiteral("Back"),
                           "go-previous");
    forwardButton = addButton(toolBar, "WBForwardBtn", QStringLiteral("Forward"),
                              QStringLiteral("Forward"), "go-next");
    stopButton = addButton(toolBar, "WBStopButton", QStringLiteral("Stop"), QStringLiteral("Stop"),
                           "process-stop");
    refreshButton = addButton(toolBar, "WBRefreshBtn", QStringLiteral("Refresh"),
                              QStringLiteral("Refresh"), "view-refresh");
    sourceButton = addButton(toolBar, "ViewWBSourceBtn", QStringLiteral("WB Source"),
                             QStringLiteral("Goto Web Browser Source Tab in Editor"), "text-html");
    // Owned by the panel, since setMenu on the tool button below does not take ownership.
    optionsMenu = new QMenu(QStringLiteral("Options"), this);
    optionsMenu->setObjectName(QStringLiteral("WBOptions"));
    previewMode = addItem(optionsMenu, "WBOptionsPreview", QStringLiteral("&Preview Mode"), true);
    browseMode = addItem(optionsMenu, "WBOptionsBrowse", QStringLiteral("&Browse Mode"), true);
    optionsMenu->addSeparator();
    autoRefresh = addItem(optionsMenu, "WBOptionsAutoRefresh",
                          QStringLiteral("Auto &Refresh in Preview Mode"), true);
    autoValidate = addItem(optionsMenu, "WBOptionsAutoValidate",
                           QStringLiteral("Auto &Validate in Browse Mode"), true);
    hideWhenInactive = addItem(optionsMenu, "WBOptionsHideWhenInactive",
                               QStringLiteral("Hide When Inactive"), true);
    statusBarItem =
        addItem(optionsMenu, "WBOptionsStatusBar", QStringLiteral("View S&tatus Bar"), true);
    silentMode = addItem(optionsMenu, "WBOptionsSilent", QStringLiteral("Silent Mode"), true);
    pathMappingMenu = optionsMenu->addMenu(QStringLiteral("Pat&h Mapping"));
    pathMappingMenu->setObjectName(QStringLiteral("WBOptionsPathMappingSubmenu"));
    pathMappingEnable = addItem(pathMappingMenu, "WBOptionsPathMappingEnable",
                                QStringLiteral("Enable Path &Mapping"), true);
    pathMappingMenu->addSeparator();
    pathMappingInternalLinks = addItem(pathMappingMenu, "WBOptionsPathMappingInternalLinks",
                                       QStringLiteral("Map Internal Links"), true);
    pathMappingNavUrl = addItem(pathMappingMenu, "WBOptionsPathMappingNavUrl",
                                QStringLiteral("Map Navigated URL Only"), true);
    pathMappingMenu->addSeparator();
    pathMappingOptions = addItem(pathMappingMenu, "WBOptionsPathMappingOptions",
                                 QStringLiteral("Path Mapping &Options..."));
    quickDockMenu = optionsMenu->addMenu(QStringLiteral("&Quick Dock"));
    quickDockMenu->setObjectName(QStringLiteral("WBOptionsQuickDockSubmenu"));
    quickDockRight =
        addItem(quickDockMenu, "WBOptionsQuickDockRight", QStringLiteral("&Right"), true);
    quickDockLeft = addItem(quickDockMenu, "WBOptionsQuickDockLeft", QStringLiteral("&Left"), true);
    quickDockBottom =
        addItem(quickDockMenu, "WBOptionsQuickDockBottom", QStringLiteral("&Bottom"), true);
    quickDockTab = addItem(quickDockMenu, "WBOptionsQuickDockTab", QStringLiteral("&Tab"), true);
    quickDockUndock =
        addItem(quickDockMenu, "WBOptionsQuickDockUndock", QStringLiteral("&Undock"), true);
    optionsMenu->addSeparator();
    findItem = addItem(optionsMenu, "WBOptionsFind", QStringLiteral("&Find (on This Page)..."));
    printItem = addItem(optionsMenu, "WBOptionsPrint", QStringLiteral("Pri&nt"));
    clearHistory =
        addItem(optionsMenu, "WBOptionsClearHistory", QStringLiteral("Reset Browser History"));
    optionsMenu->addSeparator();
    helpItem =
        addItem(optionsMenu, "WBHelpBtn", QStringLiteral("&Help with Integrated Web Browser"));
    quickHelp = addItem(optionsMenu, "WBOptionsQuickHelp", QStringLiteral("Q&uick Help"));
    auto *optionsButton = new QToolButton(toolBar);
    optionsButton->setObjectName(QStringLiteral("WBOptionsButton"));
    optionsButton->setText(QStringLiteral("Options"));
    optionsButton->setMenu(optionsMenu);
    // The button has no action of its own, so a click opens the menu at once.
    optionsButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(optionsButton);
    layout->addWidget(toolBar);

    auto *addressBar = new QWidget(this);
    addressBar->setObjectName(QStringLiteral("WBAddressBarPanel"));
    auto *addressLayout = new QHBoxLayout(addressBar);
    addressLayout->setContentsMargins(1, 1, 1, 1);
    addressBox = new QComboBox(addressBar);
    addressBox->setObjectName(QStringLiteral("WBOpenCombo"));
    // Has to come before lineEdit() is used below: a combo box that is not editable returns null
    // there.
    addressBox->setEditable(true);
    // By default Qt adds typed text to the list on Enter; here the list changes only through
    // setAddresses.
    addressBox->setInsertPolicy(QComboBox::NoInsert);
    addressBox->setMinimumWidth(ScaleForDpi(50));
    // Takes the width the Go button leaves, while the height stays fixed.
    addressBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The box takes the keys typed into it and hands them to its line edit itself, past the
    // line edit's filters.
    addressBox->installEventFilter(this);
    // Both widgets are filtered, so Enter is caught whichever of them the key event is delivered
    // to.
    addressBox->lineEdit()->installEventFilter(this);
    addressLayout->addWidget(addressBox);
    goButton = new QToolButton(addressBar);
    goButton->setObjectName(QStringLiteral("WBGoButton"));
    goButton->setText(QStringLiteral("Go"));
    goButton->setToolTip(QStringLiteral("Go to the address"));
    // The click is passed on as the same signal that eventFilter emits for Enter, so the receiver
    // has one path for both.
    connect(goButton, &QToolButton::clicked, this, &BrowserPanel::goRequested);
    addressLayout->addWidget(goButton);
    layout->addWidget(addressBar);

    mainPanel = new QWidget(this);
    mainPanel->setObjectName(QStringLiteral("WBMainPanel"));
    m_pageLayout = new QVBoxLayout(mainPanel);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the page area the spare height; the bars keep their own.
    layout->addWidget(mainPanel, 1);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("WBStatusBar"));
    // A grip would resize the whole window from a bar that sits inside a panel.
    statusBar->setSizeGripEnabled(false);
    layout->addWidget(statusBar);
}

// The layout makes the view a child of mainPanel. A view added earlier is not removed, so call
// this once for each panel; null is ignored.
void BrowserPanel::setPageView(QWidget *view)
{
    if (view != nullptr)
        m_pageLayout->addWidget(view);
}

// Clearing the box empties its edit line, and adding items to an empty box makes the first one
// current. With abc typed and the list x, y, the box would end up showing x, so the text is saved
// first and put back last.
void BrowserPanel::setAddresses(const QStringList &addresses)
{
    const QString typed = address();
    addressBox->clear();
    addressBox->addItems(addresses);
    addressBox->setEditText(typed);
}

// Returns the edit line as it stands, outer spaces included; the preview trims it before use.
QString BrowserPanel::address() const
{
    return addressBox->currentText();
}

// Changes the edit line only: the list stays as it is and nothing is loaded.
void BrowserPanel::setAddress(const QString &address)
{
    addressBox->setEditText(address);
}

// Watches key presses for the combo box and its edit line; other events go on to the base class
// untouched.
bool BrowserPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == addressBox || watched == addressBox->lineEdit())) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt reports the main key as Return and the one on the number pad as Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit goRequested();
            // Ends the event at the widget that got it first, so one key press gives one
            // goRequested and the combo box does no Enter handling of its own.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
