/*
 * Runs a main window around one editor view and works through the program's command queue in idle
 * time. The constructor hands the runtime an idle hook into the window's scheduler; InitMainWindow
 * then opens the channel whose messages become queued commands, and showAtStart starts the
 * scheduler. The first idle pass ends the start-up; later ones run queued commands or close the
 * window when the run state asks for it. Closing marks the runtime as shutting down, saves
 * position and settings and stops the scheduler.
 */
#include "app/startup/stubmainwindow.h"

#include "app/addnewfiletabparmclass.h"
#include "app/startup/commandqueue.h"
#include "app/startup/idlescheduler.h"
#include "app/startup/instancechannel.h"
#include "app/settings/interfaceclass.h"
#include "app/prgclass.h"
#include "app/services/editorviewservices.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/startupservices.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "platform/exception.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <cstdio>

StubMainWindow::StubMainWindow()
{
    setWindowTitle(QStringLiteral("Tessaline Professional"));
    EditorViewServices *editor = editorViewServices();
    m_view = editor ? editor->createView(this) : new QWidget(this);
    setCentralWidget(m_view);
    // The first call of statusBar() creates the bar, so it has its place in the window before any
    // message comes.
    statusBar()->showMessage(QString());
    if (prg && prg->interfaceSettings) {
        const interfaceclass &settings = *prg->interfaceSettings;
        setGeometry(settings.MainFormLeft, settings.MainFormTop, settings.MainFormWidth,
                    settings.MainFormHeight);
    }
    m_idle =
        std::make_unique<IdleScheduler>([this] { idlePass(); }, [this] { return hasIdleWork(); });
    if (prg && prg->runtime) {
        // Other failures have told the user and asked for the quit; an exception that
        // left no library behind must not pass unnoticed. Thrown before the idle hook is
        // handed out, since a throwing constructor runs no destructor to take it back.
        if (prg->runtime->loadDLL(this, 0) == -6 && prg->runtime->libraryModule == nullptr)
            throw Exception(
                u"Cannot continue - cannot load required DLL - please try reinstalling");
        IdleScheduler *idle = m_idle.get();
        prg->runtime->requestIdlePass = [idle] { idle->request(); };
    }
}

StubMainWindow::~StubMainWindow()
{
    // The hook holds a bare pointer to the scheduler in m_idle. It is taken back before that
    // member is destroyed, or a later request would reach freed memory.
    if (prg && prg->runtime)
        prg->runtime->requestIdlePass = nullptr;
    m_messageWindow.reset();
}

// Needs prg and its runtime to be set. The delivery callback captures nothing and looks both up
// for each message, so a command that comes in during shutdown is dropped instead of queued.
void StubMainWindow::InitMainWindow()
{
    const StrStoreW *caption = prg->runtime->messageWindowCaption;
    m_messageWindow =
        std::make_unique<TVYXEditorMessageWindow>(caption ? toQString(*caption) : QString());
    m_messageWindow->setDelivery([](const QString &command) {
        if (prg && prg->runtime && !prg->runtime->shuttingDown)
            prg->runtime->postCommand(toStrStoreW(command).getString(),
                                      volatileclass::kCommandAppend);
    });
    // A channel that can't listen is reported but does not stop the start.
    if (!m_messageWindow->listen())
        std::fprintf(stderr, "tessaline: no single-instance channel: %s\n",
                     qPrintable(m_messageWindow->errorString()));
    setAcceptDrops(true);
}

void StubMainWindow::showAtStart()
{
    if (prg->runtime->runState & volatileclass::kStartMinimized)
        showMinimized();
    else
        show();
    m_idle->start();
}

bool StubMainWindow::hasIdleWork() const
{
    if (!prg || !prg->runtime)
        return false;
    return prg->runtime->hasQueuedCommands() ||
           (prg->runtime->runState & (volatileclass::kQuitAtIdle | volatileclass::kQuitRequested));
}

// Does nothing once closing has begun: running commands could call close() and land here again
// while the window goes down.
void StubMainWindow::idlePass()
{
    if (!prg || !prg->runtime || prg->runtime->shuttingDown || m_closing)
        return;
    volatileclass &state = *prg->runtime;
    if (m_firstIdlePass) {
        m_firstIdlePass = false;
        state.startupCompleted = true;
        state.runState &= ~volatileclass::kStartingUp;
        CloseSplashWindow();
        // A quit asked for during start-up still lets the commands already queued run before the
        // window closes.
        if (state.runState & volatileclass::kQuitRequested) {
            ProcessQueuedCommands();
            close();
            return;
        }
    }
    if (state.runState & volatileclass::kQuitAtIdle) {
        close();
        return;
    }
    if (state.hasQueuedCommands()) {
        ProcessQueuedCommands();
        // One of the commands just run may have asked for the quit. The next pass sees the bit
        // before it looks at the queue, and closes.
        if (state.runState & volatileclass::kQuitAtIdle)
            m_idle->request();
    }
}

// Opens the file in the window's one view. The preset error text stays as it is when no editor is
// registered, since openFile is then not called. Returns 0 on success and -1 on failure, which the
// status bar shows.
int StubMainWindow::AddNewFileTab(AddNewFileTabParmClass &request)
{
    EditorViewServices *editor = editorViewServices();
    StrStoreW error(u"No editor is available.");
    StrStoreW notice;
    if (editor == nullptr || !editor->openFile(m_view, request.fileName, error, notice)) {
        ShowStatusText(error.getString(), kStatusError);
        return -1;
    }
    setWindowTitle(toQString(request.fileName) + QStringLiteral(" - Tessaline Professional"));
    if (!notice.isEmpty())
        ShowStatusText(notice.getString(), kStatusNotice);
    return 0;
}

// A null text leaves the current message alone, so kStatusClear with null just empties the bar.
int StubMainWindow::ShowStatusText(const char16_t *text, uint32_t flags)
{
    if (flags & kStatusClear)
        statusBar()->clearMessage();
    if (text != nullptr)
        statusBar()->showMessage(toQString(text));
    return 1;
}

int StubMainWindow::ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                                   const char16_t *instruction, uint32_t flags)
{
    if (flags & kBoxNoBox)
        return 0;
    // The low hex digit picks the buttons, the next one the icon. For a yes/no error 0x24 becomes
    // 0x14: the buttons stay and only the icon digit is replaced.
    uint32_t type = (flags & kBoxYesNo) ? 0x24 : 0x40;
    if (flags & kBoxError)
        type = (type & ~0xF0u) | 0x10;
    const int result =
        TaskMessageBox(this, text, caption ? caption : u"Tessaline", type, instruction, extras);
    // Callers that asked for neither a question nor the result get 0, whatever button was pressed.
    return (flags & (kBoxYesNo | kBoxReturnResult)) ? result : 0;
}

void StubMainWindow::RememberWindowPosition()
{
    // A minimised or maximised window keeps the position stored earlier, so the next start gets
    // the normal size back.
    if (!prg || !prg->interfaceSettings || isMinimized() || isMaximized())
        return;
    interfaceclass &settings = *prg->interfaceSettings;
    settings.MainFormLeft = geometry().left();
    settings.MainFormTop = geometry().top();
    settings.MainFormWidth = geometry().width();
    settings.MainFormHeight = geometry().height();
}

void StubMainWindow::setClipboardText(const char16_t *text)
{
    QGuiApplication::clipboard()->setText(toQString(text));
}

// A set bit in the flag word means the notice is still wanted; ticking the check box clears it.
// With force the notice shows even when the bit is clear, but a null flagWord suppresses it in
// either case.
void StubMainWindow::ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord,
                                uint32_t bit, uint32_t force)
{
    if (flagWord == nullptr || (!(*flagWord & bit) && !force))
        return;
    QvTDInfo extras;
    extras.verification().setString(u"&Do not show this again");
    TaskMessageBox(owner ? owner : this, text, u"Tessaline: Notice", 0x40, nullptr, &extras);
    if (extras.verificationState & 1)
        *flagWord &= ~bit;
}

void StubMainWindow::closeEvent(QCloseEvent *event)
{
    // Both flags are set before anything is saved, so idle passes and channel messages are refused
    // from here on. The position must be stored before the settings are written, or the old one
    // would be saved.
    m_closing = true;
    if (prg && prg->runtime) {
        prg->runtime->shuttingDown = true;
        RememberWindowPosition();
        if (!SaveSettingsToRegistry())
            std::fprintf(stderr, "tessaline: the settings could not be saved\n");
    }
    m_idle->stop();
    event->accept();
}

void StubMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void StubMainWindow::dropEvent(QDropEvent *event)
{
    // Each local file goes through AddNewFileTab in turn, which reports its own failures, so one
    // bad file does not stop the rest. Other links, which dragEnterEvent lets in, are skipped.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, url.toLocalFile());
        AddNewFileTab(request);
    }
}
