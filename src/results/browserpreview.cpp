/*
 * Runs the integrated browser: it creates the engine and its panel on first use, decides what to
 * load, and copies the source of finished pages into a marked editor document. Requests from
 * buttons, tabs and the timer meet in NavigateWebBrowser or RefreshWebBrowser; the engine's
 * loadFinished signal then leads to QvWBDocumentComplete or showLoadFailure. The mode bit decides
 * whether the current document or a typed address is shown. Waiting runs the event loop, so the
 * engine can vanish during a wait: code that follows one must ask m_guard again before using it.
 */
#include "results/browserpreview.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags5.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "app/ui/modaldialog.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "foundation/addresstext.h"
#include "foundation/pathprocessorw.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/interfacerefreshplan.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/documentfile.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/registry.h"
#include "results/browserpages.h"
#include "results/browserpanel.h"
#include "results/validatecommands.h"
#include "validator/vyx_api.h"
#include "app/bridge/validatorfunctions.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char16_t *kHistoryKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenInWebBrowser";
constexpr const char *kHomePage = "https://www.brindlecote.com/";

// Interface bits of the browser.
constexpr uint32_t kPreviewMode = 0x40000;         // Flags2V45; clear: browse mode
constexpr uint32_t kAutoRefresh = 0x80000;         // Flags2V45
constexpr uint32_t kAutoValidate = 0x100000;       // Flags2V45
constexpr uint32_t kStatusBar = 0x10000000;        // Flags3
constexpr uint32_t kHideWhenInactive = 0x20000000; // Flags3
constexpr uint32_t kHideSourceTab = 0x20;          // Flags4
constexpr uint32_t kSilent = InterfaceFlags5::kBrowserSilent;
constexpr uint32_t kPathMapping = InterfaceFlags5::kPathMapping;
constexpr uint32_t kMapNavigatedUrl = InterfaceFlags5::kMapNavigatedUrlOnly;
constexpr uint32_t kBrowserPanelOn = 0x100000; // Flags40

// Waits advance in steps of this many milliseconds and count the steps, not the clock, so a limit
// is nominal: a step that takes longer stretches it.
constexpr int kWaitStep = 100;

interfaceclass *settings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

// The extension list compares without case; a list entry may carry a leading dot.
bool extensionListed(const QString &path)
{
    if (prg == nullptr || prg->preferences == nullptr)
        return false;
    // suffix() is the part after the last dot, without the dot: report.old.html gives html. A name
    // with no extension is not listed.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    const QStringList listed =
        toQString(prg->preferences->BrowserPreviewExtensions).split(QLatin1Char(','));
    for (QString entry : listed) {
        // Entries may carry blanks and a dot: in the list "htm, .HTML" the second entry becomes
        // HTML and matches page.html.
        entry = entry.trimmed();
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The type a web document is shown as, as a browser shows what its server gave: HTML as HTML,
// XML (XHTML, SVG) by the XML parser, and anything else, JSON and types the engine does not
// show, as plain text.
QByteArray shownWebType(const QByteArray &received)
{
    // Compared exactly, so the caller passes lower case. image/svg+xml is kept because of its
    // ending, application/json becomes text/plain.
    if (received == "text/html")
        return received;
    if (received == "text/xml" || received == "application/xml" || received.endsWith("+xml"))
        return received;
    return "text/plain";
}

// The address a typed text leads to, read as the browser engine reads it.
QUrl addressToUrl(const QString &address)
{
    // A leading slash means a file on this machine. fromLocalFile keeps # and ? as part of the
    // name, which the parsing below would take as the start of a fragment or a query.
    if (address.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(address);
    return QUrl::fromUserInput(
        QString::fromStdU16String(engineSpelledAddress(address.toStdU16String())));
}

// A typed address that sends a password to a web server, in the spelling it is read in ("http://"
// before one typed without a scheme); any other text as it is.
std::u16string addressAsRead(const QString &typed)
{
    const QUrl read = addressToUrl(typed);
    const bool webPassword =
        (read.scheme() == QLatin1String("http") || read.scheme() == QLatin1String("https")) &&
        !read.password().isEmpty();
    return (webPassword ? read.toString() : typed).toStdU16String();
}

// The address for what is kept and put in the address box: without a password.
QString withoutAddressPassword(const QString &text)
{
    return QString::fromStdU16String(withAddressPasswordRemoved(addressAsRead(text)));
}

} // namespace

// The form is the Qt parent and gets a pointer back to this object. Clock, activity test and find
// prompt are callable members set here, so they can be replaced without touching the code that
// calls them.
BrowserPreview::BrowserPreview(TVYXQEForm &form, ValidateCommands &validate,
                               BrowserDocking &docking)
    : QObject(&form), m_form(form), m_validate(validate), m_docking(docking)
{
    // Cut to 32 bits, so it wraps about every 49.7 days; AutoRefreshWebBrowser only subtracts such
    // values, which stays right across the wrap.
    tickCount = [] { return static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()); };
    // With no active window, or with one named TBatchWizardForm, the program counts as inactive
    // and automatic refresh holds off.
    applicationActive = [] {
        const QWidget *active = QApplication::activeWindow();
        return active != nullptr && active->objectName() != QLatin1String("TBatchWizardForm");
    };
    askFindText = [this](const QString &) {
        QInputDialog dialog(m_panel);
        dialog.setWindowTitle(QStringLiteral("Tessaline: Find on This Page"));
        dialog.setLabelText(QStringLiteral("Find:"));
        // Cancel and an empty entry both come back as an empty string, which WBOptionsFindClick
        // takes as no search.
        return RunModalDialog(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
    };
    form.browserPreview = this;
    m_pages = new BrowserPages(form, *this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                applicationActivity(state == Qt::ApplicationActive);
            });
}

BrowserPreview::~BrowserPreview()
{
    // The form's pointer is reset only while the form is still the current one and still points
    // here, so a preview destroyed during the window's teardown leaves the form alone.
    if (TVYXQEForm::current() == &m_form && m_form.browserPreview == this)
        m_form.browserPreview = nullptr;
    deleteWebBrowser();
}

// Stops the timer before the engine goes, so that no tick asks for a refresh meanwhile. m_panel is
// only cleared here; the widget itself belongs to its Qt parent.
void BrowserPreview::deleteWebBrowser()
{
    if (m_autoRefresh != nullptr)
        m_autoRefresh->stop();
    // The engine takes its view and page with it; the waits see it gone.
    m_engine.reset();
    m_panel = nullptr;
}

QDockWidget *BrowserPreview::dock() const
{
    return m_form.findChild<QDockWidget *>(QStringLiteral("WebBrowserPanelSPX"));
}

// Tells whether the panel is switched on, not whether it can be seen: a panel in a page that is
// not current is on yet not showing. IsWebBrowserShowing answers the second question.
bool BrowserPreview::panelOn() const
{
    const interfaceclass *words = settings();
    return words != nullptr && (words->Flags40 & kBrowserPanelOn);
}

bool BrowserPreview::previewMode() const
{
    const interfaceclass *words = settings();
    return words != nullptr && (words->Flags2V45 & kPreviewMode);
}

bool BrowserPreview::isEnding() const
{
    return !isProgramRunning();
}

bool BrowserPreview::quitAsked() const
{
    // isEnding is asked first, so runtime is not read once the program has stopped running.
    return isEnding() || (prg->runtime->runState &
                          (volatileclass::kQuitAtIdle | volatileclass::kQuitRequested)) != 0;
}

// Lets events through while waiting, unless waitStep replaces it. A step can run handlers that
// delete the engine, so callers go back to m_guard afterwards.
void BrowserPreview::runWaitStep(int milliseconds)
{
    if (waitStep)
        waitStep(milliseconds);
    else
        waitKeepingInterfaceAlive(milliseconds);
}

// True means that the engine still exists, not that it is idle: when kBrowserBusyLimitMilliseconds
// runs out the engine may still be busy and the result is true all the same. Callers about to load
// therefore ask isBusy themselves. False means the engine has gone or a quit was asked for.
bool BrowserPreview::waitWhileBusy(uint32_t flags)
{
    if (m_guard.isNull())
        return false;
    if (flags & kBrowserStopFirst) {
        // Pending messages run before the stop, and one of them may finish the load or delete the
        // engine; hence the second test of m_guard.
        ProcessPendingMessages();
        if (m_guard.isNull())
            return false;
        if (m_guard->isBusy())
            m_guard->stop();
    }
    for (int waited = 0;
         !m_guard.isNull() && m_guard->isBusy() && waited < kBrowserBusyLimitMilliseconds;
         waited += kWaitStep) {
        if (quitAsked())
            return endWaitForQuit();
        runWaitStep(kWaitStep);
    }
    return !m_guard.isNull();
}

bool BrowserPreview::waitForReady()
{
    // Waits 25 rounds of 200 ms, about 5 seconds. Running out gives false with the engine still
    // there, so the caller tells a slow page from a lost engine by testing m_guard.
    constexpr int kRounds = 25;
    for (int round = 0; !m_guard.isNull() && m_guard->readyState() != BrowserState::kReadyComplete;
         ++round) {
        if (round == kRounds)
            return false;
        if (quitAsked())
            return endWaitForQuit();
        runWaitStep(200);
    }
    return !m_guard.isNull();
}

// The result is false in every case, so the waits can return this call directly.
bool BrowserPreview::endWaitForQuit()
{
    // The quit goes on once this wait has returned, at the next idle pass, asked for here
    // rather than left to the next tick; what the page still waits for is dropped.
    if (!m_guard.isNull() && m_guard->isBusy())
        m_guard->stop();
    if (prg != nullptr && prg->runtime != nullptr && prg->runtime->requestIdlePass)
        prg->runtime->requestIdlePass();
    return false;
}

bool BrowserPreview::CreateWebBrowser()
{
    if (m_engine != nullptr)
        return true;
    // Making the engine or showing the message box below may run events, and one of those could
    // ask for the browser again. m_creating refuses that second call, so it has to be cleared on
    // both ways out.
    if (m_creating)
        return false;
    m_creating = true;
    QDockWidget *panelDock = dock();
    QString error;
    std::unique_ptr<BrowserEngine> made;
    if (panelDock != nullptr && browserEngineFactory()) {
        // A factory can fail by throwing or by returning null; both end as a null engine, with
        // whatever error text there is added to the message.
        try {
            made = browserEngineFactory()(panelDock, error);
        } catch (const std::exception &caught) {
            error = QString::fromUtf8(caught.what());
            made.reset();
        }
    }
    if (made == nullptr) {
        m_creating = false;
        std::u16string text =
            u"Could not create the web browser. This feature needs Qt WebEngine (the package "
            u"libqt6webenginewidgets6) and a display it can draw on.";
        if (!error.isEmpty())
            text += u"\n\nMore info: " + error.toStdU16String();
        m_form.ShowMessageBox(text.c_str(), u"Tessaline: Can't Create Web Browser Object", nullptr,
                              u"Can't create browser object.", MainWindowServices::kBoxError);
        UpdateBrowserModeButtons();
        return false;
    }
    m_engine = std::move(made);
    m_guard = m_engine.get();
    // Blocks refreshing until NavigateWebBrowser has run with this engine, as there is no page to
    // reload yet.
    m_navigatedOnce = false;
    m_panel = new BrowserPanel(panelDock);
    m_panel->setPageView(m_engine->view());
    panelDock->setWidget(m_panel);
    bindPanel();
    bindEngine();
    // Stop stays off until the engine reports a load. Back and Forward are set again by
    // UpdateBrowserModeButtons further down, which switches them on in preview mode.
    m_panel->backButton->setEnabled(false);
    m_panel->forwardButton->setEnabled(false);
    m_panel->stopButton->setEnabled(false);
    loadHistory();
    interfaceclass &words = *settings();
    // An empty history gets one entry, so that the address box has something to start with. It is
    // added in memory only; the registry gets it with the next saveHistory.
    if (words.openInWebBrowser.getInArray() == 0) {
        (void)words.openInWebBrowser.addStringEx2(u"https://www.brindlecote.com/",
                                                  StringArrayStoreW::kPtrText, nullptr, 0);
        (void)kHomePage;
    }
    fillAddressBox();
    // Entry 0 is the address used last, because WBGoButtonClick adds at the front.
    if (const StringArrayStoreObject *first = words.openInWebBrowser.entry(0))
        m_panel->setAddress(toQString(first->text()));
    m_engine->setSilent(words.Flags5 & kSilent);
    m_panel->silentMode->setChecked(words.Flags5 & kSilent);
    m_autoRefresh = std::make_unique<QTimer>();
    m_autoRefresh->setInterval(kAutoRefreshInterval);
    connect(m_autoRefresh.get(), &QTimer::timeout, this, [this] { WBAutoRefreshTimerTimer(); });
    // The timer runs in both modes and with the option off; AutoRefreshWebBrowser checks mode,
    // option and document when it ticks.
    m_autoRefresh->start();
    UpdateBrowserPanel();
    UpdateBrowserModeButtons();
    m_creating = false;
    return true;
}

void BrowserPreview::bindPanel()
{
    BrowserPanel &p = *m_panel;
    connect(p.backButton, &QAction::triggered, this, [this] { WBBackBtnClick(); });
    connect(p.forwardButton, &QAction::triggered, this, [this] { WBForwardBtnClick(); });
    connect(p.stopButton, &QAction::triggered, this, [this] { WBStopButtonClick(); });
    connect(p.refreshButton, &QAction::triggered, this, [this] { WBRefreshBtnClick(); });
    connect(p.sourceButton, &QAction::triggered, this, [this] { ViewWBSourceBtnClick(); });
    connect(&p, &BrowserPanel::goRequested, this, [this] { WBGoButtonClick(); });
    connect(p.optionsMenu, &QMenu::aboutToShow, this, [this] { WBOptionsPopup(); });
    const std::pair<QAction *, void (BrowserPreview::*)()> items[] = {
        {p.previewMode, &BrowserPreview::WBOptionsPreviewClick},
        {p.browseMode, &BrowserPreview::WBOptionsBrowseClick},
        {p.autoRefresh, &BrowserPreview::WBOptionsAutoRefreshClick},
        {p.autoValidate, &BrowserPreview::WBOptionsAutoValidateClick},
        {p.hideWhenInactive, &BrowserPreview::WBOptionsHideWhenInactiveClick},
        {p.statusBarItem, &BrowserPreview::WBOptionsStatusBarClick},
        {p.silentMode, &BrowserPreview::WBOptionsSilentClick},
        {p.findItem, &BrowserPreview::WBOptionsFindClick},
        {p.printItem, &BrowserPreview::WBOptionsPrintClick},
        {p.clearHistory, &BrowserPreview::WBOptionsClearHistoryClick},
        {p.helpItem, &BrowserPreview::WBHelpBtnClick},
        {p.quickHelp, &BrowserPreview::WBOptionsQuickHelpClick}};
    // The member pointer is copied into the lambda: C++17 cannot capture a structured binding by
    // name, and the table no longer exists when the action fires.
    for (const auto &[action, handler] : items)
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { (this->*handler)(); });
    bindPanelRows();
}

void BrowserPreview::bindEngine()
{
    BrowserEngine *engine = m_engine.get();
    connect(engine, &BrowserEngine::loadFinished, this, [this](bool ok) {
        // The focus stays where it was: a page that finished loading takes nothing.
        QPointer<QWidget> focused = QApplication::focusWidget();
        // A failed load with no error text is treated like a finished one and takes the
        // QvWBDocumentComplete path.
        const QString why = ok || m_engine == nullptr ? QString() : m_engine->loadError();
        // Qt does not support exceptions passing out of a slot, and QvWBDocumentComplete throws
        // when there is no engine.
        try {
            if (why.isEmpty())
                QvWBDocumentComplete(kCompleteEvent);
            else
                showLoadFailure(why);
        } catch (const Exception &) {
        }
        // Cleared only now, because GetWBSourceDocument reads it during the call above to open the
        // tab unselected. It holds for one load.
        m_sourceBehind = false;
        if (focused != nullptr && QApplication::focusWidget() != focused)
            focused->setFocus();
    });
    connect(engine, &BrowserEngine::commandStateChanged, this, [this] {
        if (m_engine == nullptr || m_panel == nullptr)
            return;
        m_panel->stopButton->setEnabled(m_engine->isBusy());
        // In preview mode these buttons step through documents, so the engine's history must not
        // switch them off.
        if (!previewMode()) {
            m_panel->backButton->setEnabled(m_engine->canGoBack());
            m_panel->forwardButton->setEnabled(m_engine->canGoForward());
        }
    });
    // A hovered link's address shows no password written in it.
    connect(engine, &BrowserEngine::statusTextChanged, this, [this](const QString &text) {
        setStatusText(QString::fromStdU16String(withAddressPasswordHidden(text.toStdU16String())));
    });
    connect(engine, &BrowserEngine::titleChanged, this, [this](const QString &title) {
        if (isEnding() || !panelOn())
            return;
        if (QDockWidget *panelDock = dock())
            panelDock->setWindowTitle(title.isEmpty() ? QStringLiteral("Web Browser Window")
                                                      : title + QStringLiteral(" - Tessaline Pro"));
    });
    connect(engine, &BrowserEngine::closeRequested, this, [this] {
        if (isEnding())
            return;
        m_form.ShowMessageBox(
            u"The integrated web browser is attempting to close but this is not allowed.",
            u"Tessaline: Trying To Close Browser", nullptr, u"Browser is not allowed to close.",
            MainWindowServices::kBoxInformation);
    });
}

// While the dock floats, the text goes to the panel's own status bar, otherwise to the main
// window's. Nothing is shown when the panel is off or the program is ending.
void BrowserPreview::setStatusText(const QString &text)
{
    if (isEnding() || !panelOn())
        return;
    QDockWidget *panelDock = dock();
    if (panelDock != nullptr && panelDock->isFloating() && m_panel != nullptr)
        m_panel->statusBar->showMessage(text);
    else
        m_form.ShowStatusText(text.toStdU16String().c_str(), 0);
}

// Runs the stored addresses through withoutAddressPassword and writes the registry back only if
// removeAddressPasswords returns true.
void BrowserPreview::loadHistory()
{
    StringArrayStoreW &history = settings()->openInWebBrowser;
    (void)history.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, kHistoryKey, -1,
                                   0);
    // Addresses kept by earlier versions may hold a password: it goes from the file too.
    if (removeAddressPasswords(history, [](std::u16string_view address) {
            return withoutAddressPassword(QString::fromStdU16String(std::u16string(address)))
                .toStdU16String();
        }))
        saveHistory();
}

void BrowserPreview::saveHistory()
{
    (void)settings()->openInWebBrowser.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                                      kHistoryKey, -1, 0);
}

// Rebuilds the whole list from the history; setAddresses keeps the text being typed.
void BrowserPreview::fillAddressBox()
{
    if (m_panel == nullptr)
        return;
    QStringList addresses;
    const StringArrayStoreW &history = settings()->openInWebBrowser;
    for (uint32_t i = 0; i < history.getInArray(); ++i)
        addresses << toQString(history.entry(i)->text());
    m_panel->setAddresses(addresses);
}

// Collects what a preview needs: the encoded text, a local address, a web address if there is one,
// and the type. An empty web address tells callers to show the text under its local name. If the
// text cannot be encoded, the status line says why and the result is empty.
std::optional<BrowserPreview::PreviewText> BrowserPreview::previewText(fileinfoclass &document)
{
    // The code page a copy of the document is written in: without one, UTF-8 with a mark.
    const int32_t codePage = document.requestedCodePage;
    // With -1 this gives 65001 and a mark; with 1252 it stays 1252, and a mark is written only if
    // requestedBom says so.
    const int32_t usedCodePage = codePage < 0 ? 65001 : codePage;
    std::string bytes;
    std::u16string error;
    if (!encodeDocument(*document.editDocument, usedCodePage, codePage < 0 || document.requestedBom,
                        bytes, error)) {
        const std::u16string text = u"Cannot preview the document: " + error + u".";
        m_form.ShowStatusText(text.c_str(), StatusFlags::kError);
        return std::nullopt;
    }
    PreviewText text;
    text.bytes = QByteArray::fromStdString(bytes);
    StrStoreW name;
    document.getFileName(name, fileinfoclass::kNameFileOrTempName);
    text.local = QUrl::fromLocalFile(toQString(name));
    if (document.isWebDocument()) {
        text.web = QUrl(toQString(document.getFinalSourceName()));
        // A user name and password given with the address show nowhere.
        text.web.setUserInfo(QString());
    } else if (document.isRealFile() && settings() != nullptr &&
               (settings()->Flags5 & (kPathMapping | kMapNavigatedUrl)) ==
                   (kPathMapping | kMapNavigatedUrl) &&
               vyxFn.VyxGetString5W != nullptr) {
        // Asked only for real files and with both mapping bits set. A null or empty answer leaves
        // text.web empty, and the file is shown from its local address.
        const char16_t *mapped = vyxFn.VyxGetString5W(vyx::kPathMappedUrl, name.getString());
        if (mapped != nullptr && *mapped != 0)
            text.web = QUrl(QString::fromStdU16String(mapped));
    }
    // A page from the web is shown as its server's type is, whatever its name; any other
    // document goes by its name's extension: HTML unless it says plain text or XHTML.
    const fileinfoextraclass *request = document.isWebDocument() ? document.request : nullptr;
    // Lower case because shownWebType compares exactly. It is empty when there is no request or no
    // media type, which leaves the choice to the extension.
    const QByteArray received = request != nullptr && request->mediaType != nullptr
                                    ? toQString(*request->mediaType).toLower().toLatin1()
                                    : QByteArray();
    // Taken from the path alone, so a query does not count: page.xhtml?from=a.txt gives xhtml.
    const QString suffix =
        QFileInfo((text.web.isEmpty() ? text.local : text.web).path()).suffix().toLower();
    if (!received.isEmpty())
        text.mimeType = shownWebType(received);
    else
        text.mimeType = suffix == QLatin1String("txt")     ? "text/plain"
                        : suffix == QLatin1String("xhtml") ? "application/xhtml+xml"
                                                           : "text/html";
    // The server's charset comes before the page's own declaration, as in a browser; the text
    // is in it when the editor read the page in it.
    const QString charset =
        request != nullptr ? toQString(request->charset).trimmed().toLower() : QString();
    const int named =
        request != nullptr ? StrStoreW::charsetToCodePage(request->charset.getString()) : -1;
    // The replacement encoding's decoder gives one replacement character for the whole text:
    // a browser shows nothing of such a page and runs none of its scripts.
    if (named == static_cast<int>(kCodePageReplacement)) {
        // These three bytes are U+FFFD in UTF-8, hence the charset added below. An empty page
        // stays empty.
        text.bytes = text.bytes.isEmpty() ? QByteArray() : QByteArray("\xEF\xBF\xBD");
        text.mimeType += "; charset=utf-8";
    } else if (!charset.isEmpty() && named == usedCodePage) {
        // Named only when the bytes really are in that charset. If the server said windows-1251
        // but the document is encoded as 65001, then 1251 differs from 65001 and no charset is
        // given, since a wrong one would garble the text.
        text.mimeType += "; charset=" + charset.toLatin1();
    }
    return text;
}

// The caller must know that m_guard is alive. Text with a web address is loaded under that
// address, so that relative links resolve there.
void BrowserPreview::showPreviewText(const PreviewText &text)
{
    if (!text.web.isEmpty()) {
        m_guard->loadWebPage(text.web, text.bytes, text.mimeType);
        return;
    }
    // The text is handed over before the load, so that the page can be shown from it rather than
    // from the file on disk.
    m_guard->setLocalPage(text.local, text.bytes, text.mimeType);
    m_guard->load(text.local);
}

// Tells whether the engine's page is the given local file. Absolute paths are compared without
// resolving symbolic links, so one file reached by two paths counts as two.
bool BrowserPreview::showsFile(const QString &path) const
{
    // The page's local path against the copy's, exactly: file names differ by case here.
    if (m_engine == nullptr)
        return false;
    const QUrl shown = m_engine->url();
    return shown.isLocalFile() &&
           QFileInfo(shown.toLocalFile()).absoluteFilePath() == QFileInfo(path).absoluteFilePath();
}

// Picks the address, stops what is loading, waits for the engine and loads. With kNavPreview the
// document's address replaces url, and kNavFromAddressBox overrides both. Early results name the
// reason: no text, no address or the browser gone. The address box and the timer come last, so
// they are left alone when the call ends early.
int BrowserPreview::NavigateWebBrowser(const char16_t *url, uint32_t flags)
{
    // Home means the current document in preview mode and the address box in browse mode. It is
    // rewritten into the flags for that and the method calls itself; of the flags given, only
    // kNavSourceBehind is carried over.
    if (flags & kNavHome)
        return NavigateWebBrowser(nullptr, (flags & kNavSourceBehind) |
                                               (previewMode() ? (kNavKeepPanel | kNavToAddressBox |
                                                                 kNavRestartTimer | kNavPreview)
                                                              : (kNavKeepPanel | kNavFromAddressBox)));
    // 3 is 1 plus 2: switch the panel on, and do not navigate for it, since this call does.
    if (!(flags & kNavKeepPanel) && !panelOn())
        ToggleWebBrowserPanel(3);
    QString address = url != nullptr ? QString::fromStdU16String(url) : QString();
    bool navigate = true;
    int result = kNavDone;
    std::optional<PreviewText> text;
    if (flags & kNavPreview) {
        fileinfoclass *document = m_form.GetCurrentFileInfo();
        if (document == nullptr || !document->hasText())
            return kNavNoText;
        text = previewText(*document);
        if (text && text->web.isEmpty()) {
            address = text->local.toLocalFile();
            // The same file is on show already, so only its new text is handed over.
            // kNavAlreadyShown then tells WBRefreshBtnClick to reload.
            if ((flags & kNavUnlessShown) && m_engine != nullptr && showsFile(address)) {
                // The page shown takes the new text when it is refreshed.
                m_engine->setLocalPage(text->local, text->bytes, text->mimeType);
                navigate = false;
                result = kNavAlreadyShown;
            }
        } else if (text) {
            address = text->web.toString();
        }
        // ViewWebBrowserClick compares this with the current document to choose between a fresh
        // preview and hiding the panel.
        m_previewed = text ? document : nullptr;
    } else if (m_engine != nullptr) {
        // Browsing shows local files as they are on disk.
        m_engine->setLocalPage(QUrl(), {}, {});
    }
    if ((flags & kNavFromAddressBox) && m_panel != nullptr)
        address = m_panel->address().trimmed();
    if (address.isEmpty())
        return kNavNoAddress;
    const std::u16string path = address.toStdU16String();
    // Web addresses pass; a local path needs a listed extension. If the test fails, nothing is
    // loaded and the address box stays as it was.
    if (!CanPreviewInBrowser(nullptr, path.c_str(), kCanPath))
        return result;
    if (m_engine != nullptr) {
        if (!(flags & kNavDontStop) && !waitWhileBusy(kBrowserStopFirst))
            return kNavBrowserGone;
        // Asked again because waitWhileBusy also returns true when its limit has run out.
        if (!m_guard->isBusy()) {
            // An engine that is not ready, or whose page area is hidden, gets one 200 ms step
            // before the ready state is polled. Running out of time does not end the call here; a
            // lost engine does.
            if (m_guard->readyState() != BrowserState::kReadyComplete ||
                (m_panel != nullptr && m_panel->mainPanel->isHidden())) {
                runWaitStep(200);
                if (!waitForReady() && m_guard.isNull())
                    return kNavBrowserGone;
            }
            if (navigate) {
                m_lastNavigation = address;
                // Set before the load, as the loadFinished handler reads it and then clears it.
                m_sourceBehind = (flags & kNavSourceBehind) != 0;
                if (text)
                    showPreviewText(*text);
                else
                    m_guard->load(addressToUrl(address));
            }
        }
        m_navigatedOnce = true;
    }
    // The load above used the full address; the box shows it without its password.
    if ((flags & kNavToAddressBox) && m_panel != nullptr)
        m_panel->setAddress(withoutAddressPassword(address));
    if ((flags & kNavRestartTimer) && m_autoRefresh != nullptr) {
        // Starts the interval anew, so that an automatic refresh does not follow right behind this
        // load.
        m_autoRefresh->stop();
        m_autoRefresh->start();
    }
    return result;
}

// Answers for a path or for a document; if both flags are given, kCanPath decides and the document
// is ignored. With neither flag the answer is false.
bool BrowserPreview::CanPreviewInBrowser(fileinfoclass *document, const char16_t *path,
                                         uint32_t flags)
{
    if (flags & kCanPath) {
        if (path == nullptr)
            return false;
        const QString text = QString::fromStdU16String(path);
        return extensionListed(text) || !PathProcessorW::isLocalFilePath(path);
    }
    if (flags & kCanDocument) {
        if (document == nullptr)
            return false;
        // A document with no file has no extension to judge, so it passes this test as it is.
        bool can = !document->isRealFile() || extensionListed(toQString(document->path));
        if (can && (flags & kCanNeedsText))
            can = document->hasText();
        return can;
    }
    return false;
}

bool BrowserPreview::IsWebBrowserShowing()
{
    if (!panelOn())
        return false;
    if (m_pages->panelInPage())
        return m_pages->pageShowing();
    QDockWidget *panelDock = dock();
    // isHidden tells whether the dock itself was hidden; unlike isVisible it does not depend on
    // the main window being shown.
    return panelDock != nullptr && !panelDock->isHidden();
}

bool BrowserPreview::panelInPage() const
{
    return m_pages->panelInPage();
}

void BrowserPreview::returnPanelToDock()
{
    m_pages->returnPanelToDock();
}

// Bit 1 flips the on/off setting and bit 2 keeps the panel update from navigating; 2 alone updates
// without flipping. The setting has to change before the two updates, which bring panel and
// buttons in line with it. Returns 2 while the program is ending, otherwise 0.
int BrowserPreview::ToggleWebBrowserPanel(uint32_t flags)
{
    if (isEnding())
        return 2;
    interfaceclass *words = settings();
    if (words == nullptr)
        return 0;
    if (flags & 1)
        words->Flags40 ^= kBrowserPanelOn;
    m_form.UpdateWebBrowserPanel((flags & 2) ? TVYXQEForm::kViewOptionsNoNavigation : 0);
    m_form.UpdateWebBrowserButtons();
    return 0;
}

// Stops a running load, reloads, and then stores the source through the kCompleteRefresh path,
// which waits for the reload and takes the text even when the address is the same.
void BrowserPreview::RefreshWebBrowser(uint32_t)
{
    if (!waitWhileBusy(kBrowserStopFirst))
        return;
    if (!m_guard->isBusy())
        m_guard->reload();
    try {
        QvWBDocumentComplete(kCompleteRefresh);
    } catch (const Exception &) {
    }
}

// Finds the document by its kBrowserSource flag, not by name. Bit 1 of flags allows making one
// when there is none; a caller passing 2 only looks, because bit 1 is then clear. index, if given,
// receives the place in the document list.
fileinfoclass *BrowserPreview::GetWBSourceDocument(int *index, uint32_t flags)
{
    PointerArrayManagerT<fileinfoclass> *list =
        prg != nullptr && prg->runtime != nullptr ? prg->runtime->documents.get() : nullptr;
    if (list != nullptr) {
        for (uint32_t i = 0; i < list->getCount(); ++i) {
            fileinfoclass *document = list->getAt(i);
            if (document != nullptr && (document->flags & fileinfoclass::kBrowserSource)) {
                if (index != nullptr)
                    *index = static_cast<int>(i);
                return document;
            }
        }
    }
    if (!(flags & 1))
        return nullptr;
    AddNewFileTabParmClass request;
    fileinfoclass *made = nullptr;
    request.result = &made;
    request.openFlags = DocumentTabsController::kOpenBrowserSource;
    // A tab opened while previewing, or for a load that is to stay behind, must not take the place
    // of the document being edited.
    if (previewMode() || m_sourceBehind)
        request.openFlags |= DocumentTabsController::kOpenNotSelected;
    if (m_form.AddNewFileTab(request) != 0)
        return nullptr;
    // The list is searched again, since only after the tab has been added is the document's place
    // known.
    if (made != nullptr && index != nullptr && list != nullptr)
        for (uint32_t i = 0; i < list->getCount(); ++i)
            if (list->getAt(i) == made)
                *index = static_cast<int>(i);
    return made;
}

// Bit 2 looks without creating and returns 2 if there is no source document; without it a failed
// creation gives -1. Bit 1 returns 1 when the document is already current. Bit 0x40 is passed on
// to the tab bar, so 0x41 means 0x40 plus the already-current test.
int BrowserPreview::GoToWBSourceDocument(uint32_t flags)
{
    fileinfoclass *source = GetWBSourceDocument(nullptr, (flags & 2) ? 2 : 1);
    if (source == nullptr)
        return (flags & 2) ? 2 : -1;
    if ((flags & 1) && m_form.GetCurrentFileInfo() == source)
        return 1;
    DocumentTabsController *tabs = m_form.documentTabsController();
    if (tabs == nullptr)
        return -1;
    uint32_t selection = flags & 0x40;
    if ((flags & 2) && settings() != nullptr && (settings()->Flags4 & kHideSourceTab))
        selection |= 0xC000;
    return tabs->selectTabInBar(-1, source, nullptr, selection);
}

// True means that the save was reported done and a regular file stands at the path. On false,
// result holds what QvWBDocumentComplete is to return.
bool BrowserPreview::saveSourceFile(const QString &path, int &result)
{
    // The file lives in the private temporary folder; whatever is there is ours to replace,
    // and a link planted there is removed rather than followed.
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    // The outcome outlives this call: a save given up on may still report later.
    struct Outcome
    {
        bool finished = false;
        bool saved = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    const BrowserEngine::SaveStart start = m_guard->saveSource(path, [outcome](bool ok) {
        outcome->finished = true;
        outcome->saved = ok;
    });
    if (start == BrowserEngine::SaveStart::NotAFile) {
        result = kCompleteNotAFile;
        return false;
    }
    // Ends when the callback has reported, the engine is gone, the limit is reached or a quit is
    // asked for.
    for (int waited = 0; start == BrowserEngine::SaveStart::Started && !outcome->finished &&
                         !m_guard.isNull() && waited < kSaveLimitMilliseconds && !quitAsked();
         waited += kWaitStep)
        runWaitStep(kWaitStep);
    const bool finished = outcome->finished;
    const bool saved = outcome->saved;
    struct stat info
    {
    };
    // lstat looks at the entry itself: a link or a directory at this path is not a regular file,
    // and the save then counts as failed even if the callback reported success.
    const bool regular = ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
    if (start == BrowserEngine::SaveStart::Failed || (finished && (!saved || !regular))) {
        const std::u16string text =
            u"Failed to save browser source to \"" + path.toStdU16String() + u"\".";
        m_form.ShowStatusText(text.c_str(), StatusFlags::kError);
        result = 0;
        return false;
    }
    // Given up on rather than failed: there is no message, and a late report changes only the
    // shared outcome.
    if (!finished) {
        result = kCompleteNotSaved;
        return false;
    }
    return true;
}

// Turns a loaded page into the source document: checks, address box, save to a file, load into the
// editor. kCompleteEvent comes from loadFinished and returns at once if the engine is busy again;
// kCompleteRefresh waits for the load itself. Throws if there is no engine.
int BrowserPreview::QvWBDocumentComplete(uint32_t flags)
{
    if (isEnding())
        return kCompleteEnding;
    if (m_engine == nullptr)
        throw Exception(u"TVYXQEForm::QvWBDocumentComplete(): WB is NULL");
    if (!panelOn())
        return kCompletePanelOff;
    bool ready = false;
    if (flags & kCompleteEvent) {
        if (m_engine->isBusy())
            return kCompleteBusy;
        ready = m_engine->readyState() == BrowserState::kReadyComplete;
    } else if (flags & kCompleteRefresh) {
        if (!waitWhileBusy(kBrowserWaitOnly))
            return 0;
        ready = true;
    }
    if (!ready)
        return kCompleteNotReady;
    const QUrl location = m_guard->url();
    const QString url = location.toString();
    if (url.isEmpty())
        return kCompleteNoLocation;
    if (m_panel != nullptr)
        m_panel->setAddress(withoutAddressPassword(url));
    // Made before the save, so that a tab that cannot be opened ends the call early. The pointer
    // is fetched again after the waits and not used across them.
    fileinfoclass *source = GetWBSourceDocument(nullptr, 1);
    if (source == nullptr) {
        m_form.ShowMessageBox(u"QvWBDocumentComplete(): fileinfo is NULL", u"Tessaline: Error",
                              nullptr, u"fileinfo is NULL", MainWindowServices::kBoxError);
        return kCompleteNoSourceDocument;
    }
    if (!waitWhileBusy(kBrowserWaitOnly))
        return 0;
    const QString sourceFile = toQString(prg->runtime->browserSourceFile);
    int result = 0;
    if (!saveSourceFile(sourceFile, result))
        return result;
    // The same address reporting again keeps the text already stored; a refresh takes it anew.
    if (url == m_lastSourceUrl && !(flags & kCompleteRefresh))
        return 0;
    m_lastSourceUrl = url;
    // The document may have gone while the page was saved.
    source = GetWBSourceDocument(nullptr, 2);
    // An edited source document is cut loose here, so a new one is made for this page just below.
    if (source != nullptr && keepSourceEdits(*source))
        source = nullptr;
    if (source == nullptr)
        source = GetWBSourceDocument(nullptr, 1);
    if (source == nullptr) {
        m_form.ShowMessageBox(u"QvWBDocumentComplete(): fileinfo is NULL", u"Tessaline: Error",
                              nullptr, u"fileinfo is NULL", MainWindowServices::kBoxError);
        return kCompleteNoSourceDocument;
    }
    StrStoreW file;
    assignQString(file, sourceFile);
    // -1 stands for no code page asked for, so a choice made for the page before is not carried
    // over.
    source->requestedCodePage = -1;
    if (source->loadFile(file) != 0) {
        std::u16string text =
            u"Failed to load browser source from \"" + sourceFile.toStdU16String() + u"\".";
        m_form.ShowStatusText(text.c_str(), StatusFlags::kError);
        return 0;
    }
    const std::u16string address = url.toStdU16String();
    source->setBrowserUrl(address.c_str(), 1);
    m_form.setFileSaved(source);
    m_form.updateOpenedListDocument(source, 12);
    m_form.UpdateTitle(-1, nullptr);
    // Done in browse mode only; in preview mode the document being edited has to stay selected.
    if (settings() != nullptr && (settings()->Flags2V45 & kAutoValidate) && !previewMode()) {
        GoToWBSourceDocument(0x41);
        m_validate.ValidateIt(nullptr, 0x41, -1);
    }
    return 0;
}

// Rescues a source document the user has changed before the next page would overwrite it. True
// means it has been cut loose and the caller must not store into it; false means nothing was
// changed.
bool BrowserPreview::keepSourceEdits(fileinfoclass &source)
{
    if (!source.editDocument || !source.editDocument->isModified())
        return false;
    // Copied first, because the calls below change the document it comes from.
    const StrStoreW base(source.baseUrl);
    source.setBrowserUrl(base.getString(), 2);
    source.setBrowserUrl(u"", 1);
    // Without a file and a path the document no longer points at the shared source file, which the
    // next page writes over.
    source.isFile = 0;
    source.path.setString(u"");
    source.setBrowserSourceMode(false);
    m_form.setFileChanged(&source);
    m_form.updateOpenedListDocument(&source, 12);
    return true;
}

// Shows the failed address and empties the source document, so that no older page's text stands
// under the new address. It only looks for that document, so a failed load opens no tab, and text
// the user has edited is kept.
void BrowserPreview::showLoadFailure(const QString &why)
{
    if (isEnding() || !panelOn() || m_guard == nullptr)
        return;
    const QString url = m_guard->url().toString();
    if (m_panel != nullptr)
        m_panel->setAddress(withoutAddressPassword(url));
    const std::u16string status = u"Could not load " +
                                  withAddressPasswordHidden(url.toStdU16String()) + u": " +
                                  why.toStdU16String() + u".";
    m_form.ShowStatusText(status.c_str(), StatusFlags::kError);
    // The page before is no longer the one shown: the next time it comes, it is stored again.
    m_lastSourceUrl.clear();
    fileinfoclass *source = GetWBSourceDocument(nullptr, 2);
    if (source == nullptr || keepSourceEdits(*source) || !source->editDocument)
        return;
    source->editDocument->setText(u"");
    source->setBrowserUrl(url.toStdU16String().c_str(), 1);
    m_form.setFileSaved(source);
    m_form.updateOpenedListDocument(source, 12);
    m_form.UpdateTitle(-1, nullptr);
}

// In browse mode this is a plain reload. In preview mode the current document goes through
// NavigateWebBrowser, and a reload follows only if that file was on show already; otherwise the
// navigation has done the work. With the source document current, the page on show is reloaded.
void BrowserPreview::WBRefreshBtnClick()
{
    if (!m_navigatedOnce)
        return;
    // Held in a QPointer, as the waits below run events that can destroy the widget.
    QPointer<QWidget> focused = QApplication::focusWidget();
    WindowControl wait(WindowControl::kScreenCursor, nullptr);
    wait.setBusyCursor();
    bool refresh = true;
    if (previewMode()) {
        fileinfoclass *current = m_form.GetCurrentFileInfo();
        if (current != nullptr && !(current->flags & fileinfoclass::kBrowserSource)) {
            if (CanPreviewInBrowser(current, nullptr, kCanDocument | kCanNeedsText)) {
                refresh = NavigateWebBrowser(nullptr, kNavKeepPanel | kNavToAddressBox |
                                                          kNavRestartTimer | kNavPreview |
                                                          kNavUnlessShown) == kNavAlreadyShown;
            } else {
                m_form.ShowMessageBox(
                    u"Cannot preview the active document in the integrated web browser. This "
                    u"may be because it does not have a previewable file extension. You can "
                    u"specify previewable file extensions in the Editor Options.",
                    u"Tessaline: Cannot Preview", nullptr,
                    u"Can't preview the document in the browser.", MainWindowServices::kBoxError);
                return;
            }
        }
    }
    if (m_engine != nullptr && refresh)
        RefreshWebBrowser(0);
    if (focused != nullptr)
        focused->setFocus();
    // Counts the interval from the end of this refresh, so that a slow page is not reloaded at
    // once.
    if (previewMode() && settings() != nullptr && (settings()->Flags2V45 & kAutoRefresh) &&
        m_autoRefresh != nullptr) {
        m_autoRefresh->stop();
        m_autoRefresh->start();
    }
}

// Refreshes the preview if the conditions hold and returns whether it did. Bit 1, passed by page
// changes and ViewWebBrowserClick, skips the option and the test for the page showing, but not
// those for the mode, the document, activity and the one-second limit.
bool BrowserPreview::AutoRefreshWebBrowser(uint32_t flags)
{
    const bool forced = flags & 1;
    if (!m_navigatedOnce || m_form.modalDialogCount() > 0)
        return false;
    // Works once: ViewWebBrowserClick refreshes, sets this bit and switches pages, and the refresh
    // that the page change asks for is swallowed here.
    if (prg->runtime->runState & volatileclass::kSkipNextPreview) {
        prg->runtime->runState &= ~volatileclass::kSkipNextPreview;
        return false;
    }
    fileinfoclass *current = m_form.GetCurrentFileInfo();
    if (current == nullptr || (current->flags & fileinfoclass::kBrowserSource))
        return false;
    const interfaceclass *words = settings();
    if (!panelOn() || !previewMode() || !(forced || (words->Flags2V45 & kAutoRefresh)))
        return false;
    if (!CanPreviewInBrowser(current, nullptr, kCanDocument | kCanNeedsText))
        return false;
    if (!applicationActive())
        return false;
    // A panel in a page refreshes by itself only while its page shows.
    if (!forced && m_pages->panelInPage() && !m_pages->pageShowing())
        return false;
    const uint32_t now = tickCount();
    // Unsigned subtraction holds across the wrap: last 4294967000 and now 200 give 496, still
    // under 1000. The flag lets the first refresh through, when there is no earlier time to
    // compare with.
    if (m_refreshedAutomatically && now - m_lastAutoRefresh < 1000)
        return false;
    if (m_engine == nullptr || m_engine->isBusy())
        return false;
    // Noted before the refresh, whose waits let timer ticks in; a tick within the next second then
    // finds the time too recent.
    m_lastAutoRefresh = now;
    m_refreshedAutomatically = true;
    WBRefreshBtnClick();
    return true;
}

void BrowserPreview::WBAutoRefreshTimerTimer()
{
    if (isEnding() || m_form.modalDialogCount() > 0)
        return;
    AutoRefreshWebBrowser(0);
}

// Call this after changing the mode bit, because the two buttons change their meaning with it: in
// preview mode they walk through documents and stay enabled, in browse mode they follow the
// engine's history.
void BrowserPreview::UpdateBrowserModeButtons()
{
    if (m_panel == nullptr)
        return;
    const bool preview = previewMode();
    m_panel->backButton->setToolTip(preview ? QStringLiteral("Preview Previous Document")
                                            : QStringLiteral("Back"));
    m_panel->forwardButton->setToolTip(preview ? QStringLiteral("Preview Next Document")
                                               : QStringLiteral("Forward"));
    if (preview) {
        m_panel->backButton->setEnabled(true);
        m_panel->forwardButton->setEnabled(true);
    } else {
        m_panel->backButton->setEnabled(m_engine != nullptr && m_engine->canGoBack());
        m_panel->forwardButton->setEnabled(m_engine != nullptr && m_engine->canGoForward());
    }
}

void BrowserPreview::UpdateBrowserPanel()
{
    if (m_panel == nullptr || settings() == nullptr)
        return;
    // Docked, the window's status bar serves the panel.
    QDockWidget *panelDock = dock();
    // A panel in a page counts as not floating, even if its empty dock was left floating.
    const bool floating = panelDock != nullptr && panelDock->isFloating() && !panelInPage();
    m_panel->statusBar->setVisible(floating && (settings()->Flags3 & kStatusBar));
    // Applies the hiding rule again, since a changed option or place can start or end it.
    applicationActivity(QGuiApplication::applicationState() == Qt::ApplicationActive);
}

// Hides a floating panel while the program is inactive and brings it back afterwards. Docked
// panels, panels in pages and panels switched off are not hidden.
void BrowserPreview::applicationActivity(bool active)
{
    QDockWidget *panelDock = dock();
    if (panelDock == nullptr || settings() == nullptr || isEnding())
        return;
    const bool hide = !active && panelOn() && panelDock->isFloating() && !panelInPage() &&
                      (settings()->Flags3 & kHideWhenInactive);
    if (hide && !panelDock->isHidden()) {
        // Remembers that the hiding was done here, so that a dock closed in another way is not
        // opened when the program becomes active.
        m_hiddenWhileInactive = true;
        panelDock->hide();
    } else if (!hide && m_hiddenWhileInactive) {
        m_hiddenWhileInactive = false;
        // The panel may have been switched off or moved into a page meanwhile; then only the note
        // is dropped.
        if (panelOn() && !panelInPage())
            panelDock->show();
    }
}

// With the panel off, switches it on. In a page, goes back from that page or to it. In the dock, a
// preview of another document is brought up to date first: with document A on show and B current,
// the first call asks for B, and once B is previewed the next call hides the panel.
void BrowserPreview::ViewWebBrowserClick()
{
    if (!prg->runtime->startupCompleted)
        return;
    if (!panelOn()) {
        ToggleWebBrowserPanel(1);
        return;
    }
    // In a page: F8 goes back from it, or to it brought up to date.
    if (m_pages->panelInPage()) {
        if (m_pages->browserPageCurrent()) {
            m_pages->showPageBefore();
        } else {
            // The order matters: this refresh would swallow the bit itself if it were set first,
            // and the page change would refresh again if it were set after showPage.
            AutoRefreshWebBrowser(1);
            prg->runtime->runState |= volatileclass::kSkipNextPreview;
            m_pages->showPage(previewMode() ? "PreviewSheet" : "BrowserSheet");
        }
        return;
    }
    // A panel that shows: F8 brings the preview up to date, a second F8 hides it.
    QDockWidget *panelDock = dock();
    if (panelDock != nullptr && !panelDock->isHidden() && previewMode() && m_engine != nullptr &&
        m_previewed != m_form.GetCurrentFileInfo()) {
        AutoRefreshWebBrowser(1);
        return;
    }
    ToggleWebBrowserPanel(1);
}

// 0 is back, 1 is forward, and other values are ignored.
void BrowserPreview::WMUser(int direction)
{
    if (direction == 0)
        WBBackBtnClick();
    else if (direction == 1)
        WBForwardBtnClick();
}

// To be called before a document goes away: m_previewed is compared by address, and a later
// document at the same address would pass for the one on show.
void BrowserPreview::forgetDocument(fileinfoclass *document)
{
    if (m_previewed != document)
        return;
    m_previewed = nullptr;
    // Its text is not kept for a reload: the file shows again.
    if (m_engine != nullptr)
        m_engine->setLocalPage(QUrl(), {}, {});
}

void BrowserPreview::WBBackBtnClick()
{
    if (previewMode()) {
        if (DocumentTabsController *tabs = m_form.documentTabsController())
            tabs->ViewPreviousDocumentClick();
    } else if (m_engine != nullptr) {
        m_engine->back();
    }
}

void BrowserPreview::WBForwardBtnClick()
{
    if (previewMode()) {
        if (DocumentTabsController *tabs = m_form.documentTabsController())
            tabs->ViewNextDocumentClick();
    } else if (m_engine != nullptr) {
        m_engine->forward();
    }
}

void BrowserPreview::WBStopButtonClick()
{
    if (m_engine != nullptr)
        m_engine->stop();
}

void BrowserPreview::ViewWBSourceBtnClick()
{
    // 0 makes the source document if there is none, and then selects it.
    if (prg->runtime->startupCompleted)
        GoToWBSourceDocument(0);
}

// Keeps two spellings apart: text, as typed, goes to the engine, while kept, without a password,
// goes to the history and the box.
void BrowserPreview::WBGoButtonClick()
{
    if (m_panel == nullptr)
        return;
    const QString address = m_panel->address().trimmed();
    const std::u16string text = address.toStdU16String();
    // A password written in the address goes to the server, never into the stored history or
    // onto the screen.
    const QString kept = withoutAddressPassword(address);
    StringArrayStoreW &history = settings()->openInWebBrowser;
    // Going to a known address moves it to the front instead of listing it twice. The comparison
    // minds case, as paths on a server may differ by it. 0 means it was not stored; the page is
    // opened all the same.
    if (history.addStringEx2(kept.toStdU16String().c_str(), StringArrayStoreW::kPtrText, nullptr,
                             StringArrayStoreW::kAddAtFront | StringArrayStoreW::kRemoveEqual |
                                 StringArrayStoreW::kCaseSensitive) == 0) {
        m_form.ShowMessageBox(u"addString() Error", u"Tessaline: Error", nullptr, u"Error",
                              MainWindowServices::kBoxError);
    }
    saveHistory();
    fillAddressBox();
    // fillAddressBox puts the typed text back, password included, so the box is overwritten after
    // it.
    m_panel->setAddress(kept);
    const std::u16string status =
        u"Navigating to: " + withAddressPasswordHidden(addressAsRead(address));
    m_form.ShowStatusText(status.c_str(), StatusFlags::kNotice);
    // The address is passed in and not read from the box, which no longer holds the password.
    // Without kNavKeepPanel the panel is switched on if it was off.
    NavigateWebBrowser(text.c_str(), 0);
}

// Goes through the Go button's path, so the address gets into the history as well. Browse mode is
// set first; otherwise creating the browser could set its buttons up for preview.
void BrowserPreview::openAddress(const QString &url)
{
    if (settings() == nullptr || isEnding())
        return;
    settings()->Flags2V45 &= ~kPreviewMode;
    if (!CreateWebBrowser())
        return;
    UpdateBrowserModeButtons();
    m_panel->setAddress(url);
    WBGoButtonClick();
}

// Sets the check marks from the settings when the menu opens, as clicking a checkable action flips
// its mark by itself and the bits can also change through page changes.
void BrowserPreview::WBOptionsPopup()
{
    if (m_panel == nullptr || settings() == nullptr)
        return;
    const interfaceclass &words = *settings();
    m_panel->previewMode->setChecked(previewMode());
    m_panel->browseMode->setChecked(!previewMode());
    m_panel->autoRefresh->setChecked(words.Flags2V45 & kAutoRefresh);
    m_panel->autoValidate->setChecked(words.Flags2V45 & kAutoValidate);
    m_panel->hideWhenInactive->setChecked(words.Flags3 & kHideWhenInactive);
    m_panel->statusBarItem->setChecked(words.Flags3 & kStatusBar);
    m_panel->silentMode->setChecked(words.Flags5 & kSilent);
}

// On the Preview page this only switches tabs. The page change moves the panel and, as the mode is
// still preview, calls back here; the place is then BrowserPage and the bit is cleared.
void BrowserPreview::WBOptionsBrowseClick()
{
    if (!prg->runtime->startupCompleted)
        return;
    if (m_pages->place() == BrowserPages::Place::PreviewPage) {
        m_pages->showPage("BrowserSheet"); // the page change does the rest
        return;
    }
    settings()->Flags2V45 &= ~kPreviewMode;
    UpdateBrowserModeButtons();
}

// Switches tabs in the same way when the panel is in the Browser page. Otherwise it sets the bit
// and loads the current document, since browse mode may have left another page on show.
void BrowserPreview::WBOptionsPreviewClick()
{
    if (m_pages->place() == BrowserPages::Place::BrowserPage) {
        m_pages->showPage("PreviewSheet");
        return;
    }
    settings()->Flags2V45 |= kPreviewMode;
    UpdateBrowserModeButtons();
    NavigateWebBrowser(nullptr, kNavKeepPanel | kNavToAddressBox | kNavRestartTimer | kNavPreview);
}

void BrowserPreview::WBOptionsAutoRefreshClick()
{
    // The running timer reads this bit on its next tick, so nothing has to be started or stopped.
    settings()->Flags2V45 ^= kAutoRefresh;
}

void BrowserPreview::WBOptionsAutoValidateClick()
{
    settings()->Flags2V45 ^= kAutoValidate;
}

void BrowserPreview::WBOptionsHideWhenInactiveClick()
{
    settings()->Flags3 ^= kHideWhenInactive;
    m_form.UpdateInterface(static_cast<uint32_t>(InterfaceStep::BrowserPanel));
}

void BrowserPreview::WBOptionsStatusBarClick()
{
    settings()->Flags3 ^= kStatusBar;
    m_form.UpdateInterface(static_cast<uint32_t>(InterfaceStep::BrowserPanel));
}

void BrowserPreview::WBOptionsSilentClick()
{
    settings()->Flags5 ^= kSilent;
    // CreateWebBrowser passes the setting to a new engine; one already running has to be told.
    if (m_engine != nullptr)
        m_engine->setSilent(settings()->Flags5 & kSilent);
}

void BrowserPreview::WBOptionsFindClick()
{
    if (!prg->runtime->startupCompleted || m_engine == nullptr ||
        m_engine->readyState() != BrowserState::kReadyComplete)
        return;
    const QString text = askFindText(QString());
    // The prompt is modal and runs events, so the engine is tested again after it.
    if (!text.isEmpty() && m_engine != nullptr)
        m_engine->findText(text);
}

void BrowserPreview::WBOptionsPrintClick()
{
    // One message serves both for a missing browser and for an engine whose print call returns
    // false.
    if (m_engine == nullptr || !m_engine->print())
        m_form.ShowStatusText(
            u"Print failed. Is printing supported and enabled? Is the page fully loaded?",
            StatusFlags::kError | StatusFlags::kBeep);
}

void BrowserPreview::WBOptionsClearHistoryClick()
{
    // Deletes from the first entry on. fillAddressBox then empties the list but keeps the text in
    // the box, and a default address comes back when a browser is next created with an empty
    // history.
    settings()->openInWebBrowser.deleteFrom(0);
    saveHistory();
    fillAddressBox();
    m_form.ShowStatusText(u"Cleared integrated web browser history.", StatusFlags::kProgress);
}

void BrowserPreview::WBHelpBtnClick()
{
    // With a null function pointer there is no help to call, and the click does nothing.
    if (vyxFn.VyxDisplayHelpW != nullptr)
        (void)vyxFn.VyxDisplayHelpW(static_cast<intptr_t>(m_form.winId()), vyx::kHelpTopic,
                                    u"integrated_web_browser.htm", 0);
}

void BrowserPreview::WBOptionsQuickHelpClick()
{
    m_form.ShowMessageBox(
        u"Browse Mode: When in browse mode, you can use the integrated web browser as a normal "
        u"browser, and the HTML source is shown in a \"WB Source\" tab in the editor. Every "
        u"page that finishes loading is stored there, and validated when \"Auto Validate in "
        u"Browse Mode\" is checked.\n\n"
        u"Preview Mode: When in preview mode, the browser will change to show the currently "
        u"selected document being edited, as its text stands, at the document's own address, "
        u"so its relative links and images work; nothing is written for it.\n\n"
        u"Auto Refresh in Preview Mode: Check this option to automatically refresh the browser "
        u"view every few seconds when in preview mode.\n\n"
        u"Auto Validate in Browse Mode: Check this option to automatically validate the page "
        u"source as you browse the web in the integrated web browser.",
        u"Tessaline: Web Browser Quick Help", nullptr, u"Web Browser Quick Help",
        MainWindowServices::kBoxInformation);
}
