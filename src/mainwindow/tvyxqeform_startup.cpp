#include "mainwindow/tvyxqeform.h"

#include "app/services/resultsservices.h"
#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/commandhints.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/fileproblems.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/quickupdatecheck.h"
#include "mainwindow/searchcommands.h"
#include "mainwindow/shellpanels.h"
#include "mainwindow/statusoutput.h"
#include "model/fileinfoclass.h"
#include "platform/exception.h"
#include "platform/registryhive.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenuBar>
#include <QSet>
#include <QTabBar>

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kOptionsReopenDocuments = 0x400000;
constexpr uint32_t kFlags5DynamicHelp = 0x1000;
constexpr uint32_t kFlags5Welcome = 0x40000;
constexpr uint32_t kFlags4QuickUpdateCheck = 0x80000;
constexpr uint32_t kReopenFlags = 0x10748;
constexpr int kWelcomeFirstCheckMs = 100;

// "Reopening 3 last opened documents..."
StrStoreW reopeningText(uint32_t count)
{
    StrStoreW text(u"Reopening ");
    text.appendUnsigned(count);
    text.append(u" last opened document");
    if (count != 1)
        text.append(u"s");
    text.append(u"...");
    return text;
}

} // namespace

void TVYXQEForm::FinishStartup()
{
    // The lists read here make their keys on a first start: one write of the settings file.
    RegistryHive::SaveBatch settingsWrite;
    volatileclass &state = *prg->runtime;
    state.startupCompleted = true;
    if (ResultsServices *results = resultsServices())
        results->UpdateDragDropWindow();
    ShowStartupStatus(u"Finishing up...", 0);
    m_searchCommands->LoadSearchHistories();
    m_shellPanels->CreateShellPanels();

    // Help items at the end of the menu bar; the help commands give them their clicks.
    QMenuBar *menuBar = m_actions->menuBar();
    // Each item is made whole, enabled by the help commands included, before it joins the bar:
    // the shown bar lays itself out again for every change of an item on it.
    const auto separator = [menuBar] {
        auto *line = new QAction(menuBar);
        line->setSeparator(true);
        return line;
    };
    QList<QAction *> joining;
    if (m_dynamicHelpItem == nullptr) {
        m_dynamicHelpSeparator = separator();
        // No image: a menu bar shows an item with one by its image alone, and these items are
        // read by their texts (the topic at the caret).
        m_dynamicHelpItem = new QAction(QStringLiteral("Help"), menuBar);
        m_dynamicHelpItem->setObjectName(QStringLiteral("DynamicHelpItem"));
        m_dynamicHelpItem->setStatusTip(QStringLiteral("Go to online help page."));
        m_dynamicHelpItem->setShortcut(QKeySequence(Qt::Key_F1));
        m_dynamicHelpItem->setEnabled(false);
        UpdateDynamicHelpBar();
        joining << m_dynamicHelpSeparator << m_dynamicHelpItem;
    }
    if (m_askQuestionItem == nullptr) {
        QAction *line = separator();
        m_askQuestionItem = new QAction(QStringLiteral("Ask Question"), menuBar);
        m_askQuestionItem->setObjectName(QStringLiteral("AskQuestionItem"));
        m_askQuestionItem->setStatusTip(
            QStringLiteral("Opens a web page to ask a question or give feedback."));
        m_askQuestionItem->setEnabled(false);
        joining << line << m_askQuestionItem;
    }
    if (ResultsServices *results = resultsServices())
        results->UpdateDynamicHelpTimer();
    for (QAction *item : std::as_const(joining))
        menuBar->addAction(item);

    if (prg->preferences->Flags40 & kOptionsReopenDocuments)
        reopenLastDocuments();
    // Bars left without a document get a placeholder, closed when the first document opens.
    if (m_documentTabs != nullptr)
        m_documentTabs->UpdateTabControls();

    setStartupHints();
    SafeFocusControl(LMDEdit1);

    if (fileinfoclass *current = GetCurrentFileInfo()) {
        const EditDocument *document = current->editDocument.get();
        UpdateStatusBar(StatusOutput::kChooseState | StatusOutput::kInsertMode |
                            StatusOutput::kLocation,
                        document == nullptr || !document->isModified(),
                        document == nullptr || document->isReadOnly());
    }
    UpdateTitle(-1, nullptr);
    FiveMinuteTimer.start();
    CloseSplashWindow();
    // The start-up's own progress texts end with it; whatever the steps reported stays.
    const QString shown = m_statusBar->StatusTextStatusBarLabel->text();
    if (shown == QLatin1String("Finishing up...") || shown.startsWith(QLatin1String("Reopening ")))
        ShowStatusText(nullptr, StatusFlags::kClear | StatusFlags::kError);
}

void TVYXQEForm::reopenLastDocuments()
{
    StringArrayStoreW files;
    if (!files.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser,
                                u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles", -2,
                                0))
        std::fprintf(stderr, "tessaline: the last open files could not be read\n");
    const uint32_t count = files.getInArray();
    if (count > 0)
        ShowStatusText(reopeningText(count).getString(), StatusFlags::kProgress);
    // Files that went or cannot be read are told about together, after the others opened.
    StrStoreW missing;
    for (uint32_t i = 0; i < count; ++i) {
        if (!isReadableFile(toQString(files.entry(i)->text()))) {
            missing.append(u"\n");
            missing.append(files.entry(i)->text().view());
            continue;
        }
        AddNewFileTabParmClass request;
        request.fileName = files.entry(i)->text();
        request.codePage = files.getInt(i, 0);
        request.openFlags = kReopenFlags;
        const int result = AddNewFileTab(request);
        if (result == 2 || result == 5)
            break;
    }
    for (int bar = 0; bar < 2; ++bar)
        if (tabControl(bar)->count() > 0)
            selectTabWithIndex(nullptr, 0, 4);
    if (!missing.isEmpty()) {
        StrStoreW text(u"These documents of the last session could not be reopened; they may "
                       u"have been deleted, renamed, moved or made unreadable:\n");
        text.append(missing.view());
        ShowMessageBox(text.getString(), u"Tessaline: Documents Not Reopened", nullptr,
                       u"Some documents could not be reopened.", kBoxInformation);
    }
    if (count > 0)
        ShowStatusText(u"Done reopening documents.", 0);
    UpdateInterface(0x4008);
}

void TVYXQEForm::setStartupHints()
{
    // Nearly all are the window's commands, each the first of the window's children with its
    // name (they are made before its other actions): found through the table, not by a search.
    const auto giveHint = [](QAction *action, const CommandHint &row) {
        action->setStatusTip(toQString(row.hint));
        action->setToolTip(toQString(row.hint));
    };
    std::vector<const CommandHint *> elsewhere;
    QSet<QString> elsewhereNames;
    for (const CommandHint &row : startupCommandHints()) {
        if (QAction *action = m_actions->action(findActionNamed(row.objectName))) {
            giveHint(action, row);
        } else {
            elsewhere.push_back(&row);
            elsewhereNames.insert(QString::fromLatin1(row.objectName));
        }
    }
    if (elsewhere.empty())
        return;
    // Any other name is searched for in the whole window, once one pass over it shows an
    // action of that name is there at all (mostly none is).
    QSet<QString> present;
    for (const QAction *action : findChildren<QAction *>()) {
        if (elsewhereNames.contains(action->objectName()))
            present.insert(action->objectName());
    }
    for (const CommandHint *row : elsewhere) {
        const QString name = QString::fromLatin1(row->objectName);
        if (!present.contains(name))
            continue;
        if (QAction *action = findChild<QAction *>(name))
            giveHint(action, *row);
    }
}

void TVYXQEForm::UpdateDynamicHelpBar()
{
    if (m_dynamicHelpItem == nullptr)
        return;
    const bool shown =
        prg && prg->interfaceSettings && (prg->interfaceSettings->Flags5 & kFlags5DynamicHelp);
    m_dynamicHelpItem->setVisible(shown);
    m_dynamicHelpSeparator->setVisible(shown);
}

void TVYXQEForm::LoadConfigurationStep()
{
    volatileclass &state = *prg->runtime;
    if (state.configHandle < 0) {
        ShowStatusText(u"Loading configuration...", 0);
        try {
            state.loadDLLConfig();
        } catch (const Exception &caught) {
            // The loader has told the user already; the program goes on without a
            // configuration.
            std::fprintf(stderr, "tessaline: no validator configuration: %s\n",
                         qPrintable(toQString(caught.message().c_str())));
        }
    }
    UpdateInterface(0x20);
    if ((prg->interfaceSettings->Flags40 & InterfaceFlags40::kWebBrowser) &&
        !(state.runState & volatileclass::kQuietRun) && browserPreview != nullptr) {
        ShowStatusText(u"Navigating to location with web browser...", 0);
        // The panel could not be shown while the window was being built.
        if (!browserPreview->hasBrowser())
            UpdateWebBrowserPanel(kViewOptionsNoNavigation);
        if (browserPreview != nullptr && browserPreview->hasBrowser())
            browserPreview->NavigateWebBrowser(nullptr, BrowserPreviewPort::kNavHome |
                                                            BrowserPreviewPort::kNavSourceBehind);
    }
    if (state.runState & volatileclass::kStartMinimized)
        showMinimized();
}

void TVYXQEForm::StartWelcomeTimer()
{
    interfaceclass &settings = *prg->interfaceSettings;
    if (prg->runtime->runState & volatileclass::kFirstRunAfterInstall)
        settings.Flags5 |= kFlags5Welcome;
    const bool shift = idleEnvironment.shiftHeld && idleEnvironment.shiftHeld();
    if (!(settings.Flags5 & kFlags5Welcome) && !shift)
        return;
    if (m_welcomeTimer == nullptr) {
        m_welcomeTimer = new QTimer(this);
        m_welcomeTimer->setObjectName(QStringLiteral("WelcomeTimer"));
        connect(m_welcomeTimer, &QTimer::timeout, this, &TVYXQEForm::WelcomeTimerTimer);
    }
    m_welcomeTimer->setInterval(kWelcomeFirstCheckMs);
    m_welcomeTimer->start();
}

void TVYXQEForm::QuickUpdateCheck()
{
    const interfaceclass &settings = *prg->interfaceSettings;
    QuickUpdateCheckState check;
    check.enabled = settings.Flags4 & kFlags4QuickUpdateCheck;
    check.quietStart = prg->runtime->runState & volatileclass::kQuietRun;
    check.today = dayNumber(idleEnvironment.today ? idleEnvironment.today() : QDate::currentDate());
    check.lastCheckDay = settings.QuickUpdateCheckLastDate_proV150;
    check.intervalDays = settings.QuickUpdateCheckDays;
    if (!isQuickUpdateCheckDue(check) || settings.UpdateServer.isEmpty())
        return;
    if (ResultsServices *results = resultsServices())
        results->startQuickUpdateCheck();
}
