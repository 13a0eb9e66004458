/*
 * Checks the context menu of the results lists by running it against the validator library. The
 * message tests follow one path: write a faulty page to a temporary folder and open it in a tab,
 * validate it, select a message, run the menus' aboutToShow handlers, trigger an action, then read
 * the library's configuration, the lists, the status bar, the dialogs or the clipboard. The last
 * tests cover the options submenu and need no page. The function table vyxFn and the library's
 * configuration outlive a test, so whatever a test changes there has to be undone in TearDown.
 */
#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "appfakes/scripteddialogs.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/editoroptionsform.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "results/messagelistmodel.h"
#include "results/resultsnavigation.h"
#include "results/resultspane.h"
#include "results/resultspopup.h"
#include "results/resulttabs.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>
#include <QXmlStreamReader>

namespace {

using A = ActionId;

// A style sheet whose mistakes are errors under program flag 1.
const QStringList kBrokenStyles = {QStringLiteral("p { color: ; }"),
                                   QStringLiteral("div { width: 10zz; colr: red }"),
                                   QStringLiteral("a {")};

// A page whose mistakes are warnings.
const QStringList kBrokenPage = {
    QStringLiteral("<!DOCTYPE html>"),
    QStringLiteral("<html><head><title>t</title></head><body>"),
    QStringLiteral("<p>one</span></p>"),
    QStringLiteral("<p>two <img src=\"a.png\"></p>"),
    QStringLiteral("<p bogus=\"1\">three &nosuch;</p>"),
    QStringLiteral("<table><tr><p>four</p></table>"),
    QStringLiteral("</body></html>"),
};

} // namespace

// A test that changes a message id or a program flag records it in m_touchedIds or m_touchedFlags
// before triggering the change, so TearDown resets it even if an assertion fails in between.
class ResultsPopupTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        ASSERT_TRUE(validatorFunctionsBound());
        m_saved = vyxFn;
    }
    void TearDown() override
    {
        // The table goes back first: with refusing functions still in place the resets below would
        // change nothing.
        vyxFn = m_saved;
        // The library's configuration lives for the process: leave it as it was found.
        const int32_t config = editorConfigHandle();
        for (int32_t id : m_touchedIds) {
            vyxFn.VyxSetInteger2(config, vyx::kCfgMessageEnabled, id, 1);
            vyxFn.VyxSetInteger2(config, vyx::kCfgMessageTypeOverride, id, 5);
        }
        for (int32_t flag : m_touchedFlags)
            CheckedSetFlag(config, vyx::kCfgProgramFlags, uint32_t(flag), true);
        ResultsWindowTest::TearDown();
    }

    // The page number makes each file name unique within a test: a first call with "css" writes
    // page1.css, a second one would write page2.css. The tab hands its document back through
    // request.result, so the return value stays null if nothing was stored there.
    fileinfoclass *openPage(const QStringList &lines, const char *extension = "html")
    {
        const QString path =
            folder.filePath(QStringLiteral("page%1.%2").arg(++m_pages).arg(extension));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(u'\n').toUtf8() + '\n');
        // Closed before the tab opens the path, so that the buffered text is on disk by then.
        file.close();
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, path);
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    // Tests read the results on the next statement, so they count on the action finishing the
    // validation before trigger() returns.
    void validate() { form->commands().action(A::ToolsValidate)->trigger(); }
    QAction *action(ActionId id) { return form->commands().action(id); }
    QMenu *menu(MenuId id) { return form->commands().menu(id); }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }
    ResultsPopup &popup() { return *form->findChild<ResultsPopup *>(QStringLiteral("ResultsPopup")); }
    // Selects the first message of the tab's list that passes the test.
    msginfoclass *selectIn(ResultsSheet sheet,
                           const std::function<bool(const msginfoclass &)> &wanted)
    {
        results->pane().setActiveSheet(sheet);
        // What the refresh after a validation does while the pane shows.
        results->updateResultTabs(form->GetCurrentFileInfo(), 2);
        QTreeView *view = results->resultTabs().listView(sheet);
        MessageListModel *list = results->resultTabs().messageList(sheet);
        for (int row = 0; row < list->rowCount(); ++row) {
            msginfoclass *message = list->messageAt(row);
            if (message != nullptr && wanted(*message)) {
                // Making the row current is how the tests tell the menu which message its items
                // are for.
                view->setCurrentIndex(list->index(row, 0));
                return message;
            }
        }
        // Callers assert on this null, because without a match the menus would act on whatever row
        // was current before.
        return nullptr;
    }
    // Calls the signals directly, so the connected handlers bring captions, checks and enabled
    // states up to date without a menu on screen. Call it after a selection or change and before
    // reading an item's state.
    void openMenus()
    {
        menu(MenuId::ResultsPopup)->aboutToShow();
        menu(MenuId::ResultsPopupMessageOptions)->aboutToShow();
    }
    // Reads the messages of the current result first, then counts those whose whole text is equal;
    // 0 means the message is gone after a revalidation.
    int countOf(fileinfoclass &page, const StrStoreW &text)
    {
        page.updateResults(fileinfoclass::kReadMessages);
        int count = 0;
        for (uint32_t i = 0; i < page.messages->getInArray(); ++i)
            count += page.messages->getAt(i)->text.view() == text.view();
        return count;
    }

    QTemporaryDir folder;
    std::vector<int32_t> m_touchedIds;
    std::vector<int32_t> m_touchedFlags;

private:
    ValidatorFunctions m_saved;
    int m_pages = 0;
};

// Disabling a message by its id takes it out at the next validation and the counts fall;
// the same item turns it on again; a changed type moves a message to the Warnings tab.
TEST_F(ResultsPopupTest, MessageIdAndTypeChangesTakeEffectAtTheNextValidation)
{
    fileinfoclass *page = openPage(kBrokenStyles, "css");
    validate();
    const int32_t before = page->getInteger(4096);
    msginfoclass *message =
        selectIn(ResultsSheet::Errors, [](const msginfoclass &m) { return m.messageId > 0; });
    ASSERT_NE(message, nullptr);
    // A copy, since the text is compared after a new validation has replaced the results.
    const StrStoreW text(message->text.view());
    const int32_t id = message->messageId;
    m_touchedIds.push_back(id);
    openMenus();
    QAction *options = menu(MenuId::ResultsPopupMessageOptions)->menuAction();
    EXPECT_TRUE(options->isVisible());
    EXPECT_TRUE(options->isEnabled());
    EXPECT_EQ(options->statusTip().toStdU16String(),
              u"This message's ID is " + QString::number(id).toStdU16String() + u".");
    // The steps below count on starting from unchecked; the three triggers then leave the enabled
    // setting at 0, 1 and 0 in turn.
    ASSERT_FALSE(action(A::ResultsPopupDisableMessageUsingID)->isChecked());

    // The item is a toggle: off, on again, off.
    const int32_t config = editorConfigHandle();
    action(A::ResultsPopupDisableMessageUsingID)->trigger();
    EXPECT_EQ(vyxFn.VyxGetInteger2EZ(config, vyx::kCfgMessageEnabled, id), 0);
    openMenus();
    EXPECT_TRUE(action(A::ResultsPopupDisableMessageUsingID)->isChecked());
    action(A::ResultsPopupDisableMessageUsingID)->trigger();
    EXPECT_EQ(vyxFn.VyxGetInteger2EZ(config, vyx::kCfgMessageEnabled, id), 1);
    openMenus();
    EXPECT_FALSE(action(A::ResultsPopupDisableMessageUsingID)->isChecked());
    action(A::ResultsPopupDisableMessageUsingID)->trigger();
    // The disabled id matters only to a new run, so the page is validated from the popup before
    // the messages are counted.
    action(A::ResultsPopupValidateHTML)->trigger();
    EXPECT_EQ(countOf(*page, text), 0);
    EXPECT_LT(page->getInteger(4096), before);

    // Another message becomes a warning.
    msginfoclass *error = selectIn(ResultsSheet::Errors, [id](const msginfoclass &m) {
        // Type 1 is an error, and the id just disabled is left out so that the two changes can't
        // mix.
        return m.type == 1 && m.messageId > 0 && m.messageId != id;
    });
    ASSERT_NE(error, nullptr);
    const StrStoreW errorText(error->text.view());
    m_touchedIds.push_back(error->messageId);
    openMenus();
    action(A::ResultsPopupChangeToWarning)->trigger();
    validate();
    results->pane().setActiveSheet(ResultsSheet::Warnings);
    results->updateResultTabs(page, 2);
    MessageListModel *warnings = results->resultTabs().messageList(ResultsSheet::Warnings);
    bool found = false;
    for (int row = 0; row < warnings->rowCount(); ++row)
        found = found || warnings->messageAt(row)->text.view() == errorText.view();
    EXPECT_TRUE(found) << "the error is listed with the warnings";
    openMenus();
}

// A program flag turned off is confirmed, then Yes to the revalidation question validates:
// its messages are gone. A menu item made before that revalidation finds nothing.
TEST_F(ResultsPopupTest, DisablingAFlagAsksTwiceAndRevalidates)
{
    fileinfoclass *page = openPage(kBrokenStyles, "css");
    validate();
    msginfoclass *message =
        selectIn(ResultsSheet::Errors, [](const msginfoclass &m) { return m.value15005 > 0; });
    ASSERT_NE(message, nullptr);
    const StrStoreW text(message->text.view());
    const int32_t flag = message->value15005;
    m_touchedFlags.push_back(flag);
    openMenus();
    const std::vector<QMenu *> items = popup().flagItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front()->title(),
              QStringLiteral("Disable Flag %1 (currently enabled)").arg(flag));
    // Fetched now to be triggered after the revalidation, when the message it was prepared for is
    // gone.
    QAction *stale = action(A::ResultsPopupDisableMessageUsingID);

    // Both answers are queued before the trigger, because the two questions come up while it runs.
    presenter.answer(IDYES);
    presenter.answer(IDYES);
    items.front()->actions().first()->trigger();
    // Stops the test before size() - 2 could wrap around. With two boxes the confirmation is at
    // index 0 and the revalidation question at index 1.
    ASSERT_GE(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[presenter.dialogs.size() - 2].title,
              QStringLiteral("Tessaline: Disable Flag?"));
    EXPECT_EQ(presenter.dialogs.back().instruction,
              QStringLiteral("Flag %1 has been disabled.").arg(flag));
    EXPECT_EQ(countOf(*page, text), 0);

    // The item of the message before the revalidation does nothing now.
    const size_t boxes = presenter.dialogs.size();
    stale->trigger();
    EXPECT_EQ(presenter.dialogs.size(), boxes);

    // Already off: told so, nothing asked.
    popup().DisableFlagClick(flag);
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Flag Already Disabled"));
}

// A library that refuses every configuration call: the items stay usable, and the status bar
// says that nothing changed.
TEST_F(ResultsPopupTest, ALibraryThatRefusesEverythingChangesNothing)
{
    openPage(kBrokenPage);
    validate();
    // The page is validated and a message selected while the library still works; the refusing
    // functions go in after that.
    ASSERT_NE(selectIn(ResultsSheet::Warnings, [](const msginfoclass &m) { return m.messageId > 0; }),
              nullptr);
    // Each replacement answers -1, for reads as well as writes, so neither the current state nor a
    // change gets through.
    vyxFn.VyxGetIntegerEZ = [](int32_t, int32_t) { return -1; };
    vyxFn.VyxGetInteger2EZ = [](int32_t, int32_t, int32_t) { return -1; };
    vyxFn.VyxGetInteger4EZW = [](int32_t, int32_t, const char16_t *) { return -1; };
    vyxFn.VyxSetInteger2 = [](int32_t, int32_t, int32_t, int32_t) { return -1; };
    vyxFn.VyxSetInteger4W = [](int32_t, int32_t, const char16_t *, int32_t) { return -1; };
    openMenus();
    EXPECT_EQ(menu(MenuId::ResultsPopupMessageOptions)->menuAction()->statusTip(),
              QStringLiteral("There is a problem with the message ID configuration so some "
                             "options are not available."));
    // An unreadable state must not grey out the item: it stays enabled and the refusal is reported
    // on use.
    EXPECT_TRUE(action(A::ResultsPopupDisableMessageUsingID)->isEnabled());
    for (ActionId id : {A::ResultsPopupDisableMessageUsingID,
                        A::ResultsPopupDisableMessageUsingExactMatch, A::ResultsPopupChangeToError}) {
        // Emptied each round, or the text left by the previous action would satisfy the check.
        form->ShowStatusText(u"", 0);
        action(id)->trigger();
        EXPECT_EQ(statusText(),
                  QStringLiteral("The validator library did not take the change: nothing changed."));
    }
}

TEST_F(ResultsPopupTest, AMessageWithoutIdAndAHugeText)
{
    fileinfoclass *page = openPage(kBrokenPage);
    validate();
    msginfoclass *message = selectIn(ResultsSheet::Warnings, [](const msginfoclass &) { return true; });
    ASSERT_NE(message, nullptr);
    message->messageId = -1;
    // 1 << 20 gives 1,048,576 characters, so the menus are prepared for a text far longer than a
    // usual message.
    message->text.setString(std::u16string(1 << 20, u'x').c_str());
    openMenus();
    EXPECT_EQ(menu(MenuId::ResultsPopupMessageOptions)->menuAction()->statusTip(),
              QStringLiteral("This message does not have a message ID so some options are not "
                             "available."));
    EXPECT_TRUE(menu(MenuId::ResultsPopupMessageOptions)->menuAction()->isEnabled());
    EXPECT_FALSE(menu(MenuId::ResultsPopupChangeMessageType)->menuAction()->isEnabled());
    EXPECT_FALSE(action(A::ResultsPopupDisableMessageUsingID)->isEnabled());
    EXPECT_FALSE(action(A::ResultsPopupDisableMessageUsingExactMatch)->isChecked());
    EXPECT_GE(page->validationHandle(), 0);
}

TEST_F(ResultsPopupTest, MessagesCopyAsXmlThatParses)
{
    fileinfoclass *page = openPage(kBrokenPage);
    validate();
    // Cleared so that text left from elsewhere can't pass for the export.
    QApplication::clipboard()->clear();
    menu(MenuId::ResultsPopup)->aboutToShow();
    EXPECT_TRUE(menu(MenuId::ResultsPopupCopyMessages)->menuAction()->isEnabled());
    action(A::ResultsPopupCopyMessagesXml)->trigger();
    QXmlStreamReader xml(QApplication::clipboard()->text());
    int messages = 0;
    // atEnd() also turns true on a parse error, so broken XML ends the loop and shows up in
    // hasError() below.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"message")
            ++messages;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    page->updateResults(fileinfoclass::kReadMessages);
    EXPECT_EQ(messages, int(page->messages->getInArray()));

    action(A::ResultsPopupCopyMessagesText)->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Validator message export")));
}

TEST_F(ResultsPopupTest, OptionsShowAndToggleTheirBits)
{
    interfaceclass &settings = *prg->interfaceSettings;
    const uint32_t flags2 = settings.Flags2V45;
    menu(MenuId::ResultsPopupOptions)->aboutToShow();
    EXPECT_EQ(action(A::ResultsWindowSelectBtn)->isChecked(), bool(flags2 & 0x2000u));
    action(A::ResultsWindowSelectBtn)->trigger();
    // XOR keeps only the bits that differ, so equality proves that 0x2000 flipped and nothing else
    // did: 0x2010 would become 0x0010, a difference of 0x2000.
    EXPECT_EQ(settings.Flags2V45 ^ flags2, 0x2000u);
    const uint32_t flags5 = settings.Flags5;
    action(A::ResultsPopupOptionsMsgWindowShowsAll)->trigger();
    EXPECT_EQ(settings.Flags5 ^ flags5, 0x2000u);

    // More Options opens the editor options on the Results Window page.
    ASSERT_TRUE(action(A::ResultsPopupMoreOptions)->isEnabled());
    ScriptedDialogs optionsDialog;
    // Starts on a different page, so the check fails if the dialog never comes up.
    OptionPage page = OptionPage::Editor;
    // Set up before the trigger because the handler runs while the dialog is shown; reject() then
    // closes it so that trigger() can return. The cast holds only while this action opens a
    // TEditorOptionsForm.
    optionsDialog.then([&page](QDialog &shown) {
        page = static_cast<TEditorOptionsForm &>(shown).currentPage();
        shown.reject();
    });
    action(A::ResultsPopupMoreOptions)->trigger();
    EXPECT_EQ(page, OptionPage::ResultsWindow);
}

// The popup's item read "Message", the caption of the View > Windows item it borrowed.
TEST_F(ResultsPopupTest, ViewMessageWindowKeepsItsCaptionAndShowsTheWindow)
{
    prg->interfaceSettings->Flags3 &= ~0x800u; // beginner mode keeps the window
    QMenu *options = menu(MenuId::ResultsPopupOptions);
    emit options->aboutToShow();
    QAction *item = nullptr;
    // text() returns a copy, so stripping the & here leaves the item's own caption alone.
    for (QAction *candidate : options->actions())
        if (candidate->text().remove(QLatin1Char('&')) == QStringLiteral("View Message Window"))
            item = candidate;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(action(A::ViewMessage)->text(), QStringLiteral("&Message")) << "View > Windows";
    auto *panel = form->findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"));
    ASSERT_NE(panel, nullptr);
    // The starting state is read rather than assumed, so the checks below hold whether the window
    // is shown or hidden at first.
    const bool shown = prg->interfaceSettings->Flags3 & 0x20;
    EXPECT_EQ(item->isChecked(), shown);
    item->trigger();
    EXPECT_EQ(bool(prg->interfaceSettings->Flags3 & 0x20), !shown);
    // isHidden() tells whether the panel itself was hidden, while isVisible() would also need its
    // parents to be on screen. A panel that was shown must now be hidden, and the other way round.
    EXPECT_EQ(panel->isHidden(), shown);
}
