/*
 * Drives the Validate commands through their menu actions, shortcuts and direct calls, with
 * documents opened from real files in a temporary folder. Each validation goes through a
 * replaceable validator function: with recordChecks it only notes the document, mode and options,
 * and with none set the real library does the work. Tests about which documents are checked, and
 * how, use the recorder; tests about counts and result panes use the library. Boxes are answered
 * from the fixture's script and kept, so a test reads their texts afterwards. The document opened
 * last is the current one.
 */
#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/services/batchwizardservices.h"
#include "app/settings/interfaceclass.h"
#include "editor/editorview.h"
#include "foundation/strstorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "results/resultspane.h"
#include "results/validatecommands.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// With this bit of Flags4 set, ValidateAll ends with a box of totals. The check box in that box
// writes the bit back.
constexpr uint32_t kTotalsBit = 0x800000;
constexpr uint32_t kBeginnerBit = 0x800;

// One validation the commands asked for.
struct Check
{
    fileinfoclass *document;
    // The plain Validate command passes -1 here; the items of the drop-down pass their own mode,
    // counted from 0.
    int32_t mode;
    // 0x40 for a check the user sees, 0x48 for a quiet one.
    uint32_t options;
};

} // namespace

class ValidateCommandsTest : public ResultsWindowTest
{
protected:
    // A document opened from a file of its own; the extension gives its kind.
    fileinfoclass *open(const std::vector<std::u16string> &lines, const char *extension = "html")
    {
        const QString path =
            folder.filePath(QStringLiteral("page%1.%2").arg(++m_files).arg(extension));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const std::u16string &line : lines)
            file.write(QString::fromStdU16String(line).toUtf8() + '\n');
        file.close();
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, path);
        // AddNewFileTab hands the document back through this pointer; if the open fails, the
        // caller gets null.
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    // The checks go to a recorder that answers with result (the library is not asked).
    void recordChecks(int result = 0)
    {
        commands().setDocumentValidator([this, result](fileinfoclass *d, int32_t m, uint32_t o) {
            checks.push_back({d, m, o});
            return result;
        });
    }
    ValidateCommands &commands() { return results->validateCommands(); }
    // The Main sheet's placeholder, made by a fill of the unvalidated document as it shows.
    QLabel *mainPlaceholder(fileinfoclass *document)
    {
        results->resultTabs().updateResultTabs(document, ResultTabs::kForce);
        return results->pane().sheet(ResultsSheet::Main)->findChild<QLabel *>("MessagesPanel");
    }
    // The validation-mode items on top of the Validate drop-down, as it opens.
    QList<QAction *> modeItems()
    {
        QMenu *menu = form->commands().menu(MenuId::Validate);
        // Calling the signal makes the menu bring its items up to date without opening a popup,
        // which would wait for the user. The modes end at the first separator.
        menu->aboutToShow();
        QList<QAction *> items;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                break;
            items.append(item);
        }
        return items;
    }
    QString statusText() const { return form->statusBarItems().StatusTextStatusBarLabel->text(); }
    // Gives null when no box was shown, so tests assert on that before reading it. The pointer
    // leads into the presenter's own list; fetch it again after each command.
    const TaskDialogRequest *lastBox() const
    {
        return presenter.dialogs.empty() ? nullptr : &presenter.dialogs.back();
    }

    QTemporaryDir folder;
    std::vector<Check> checks;

private:
    int m_files = 0;
};

TEST(ValidateAllTotals, SixLinesWithTheDocumentNounCounted)
{
    EXPECT_EQ(validateAllTotalsText({}),
              u"0 documents validated\n0 documents can't be validated\n0 documents with "
              u"errors\n0 documents with warnings\n0 total errors\n0 total warnings");
    // The counts are chosen to meet both forms: 1 gives "1 document", while 0 and 2 give
    // "documents".
    ValidateAllTotals totals;
    totals.validated = 1;
    totals.notValidated = 2;
    totals.withErrors = 1;
    totals.withWarnings = 0;
    totals.errors = 1;
    totals.warnings = 1;
    // The two total lines keep their wording for any count.
    EXPECT_EQ(validateAllTotalsText(totals),
              u"1 document validated\n2 documents can't be validated\n1 document with "
              u"errors\n0 documents with warnings\n1 total errors\n1 total warnings");
}

TEST_F(ValidateCommandsTest, ValidateAllOfThreePagesWithTheLibraryShowsItsTotals)
{
    prg->interfaceSettings->Flags4 |= kTotalsBit;
    // One sound page, one broken page and one style sheet. The exact number of messages is up to
    // the library, so further down the expected totals are added up from the documents instead of
    // being written here.
    open({u"<!DOCTYPE html>", u"<html><head><title>t</title></head><body>", u"<p>fine</p>",
          u"</body></html>"});
    open({u"<!DOCTYPE html>", u"<html><head><title>t</title></head><body>",
          u"<div><p bogus=\"1\">x &nosuch;</p>", u"<table><tr><p>", u"</body></html>"});
    open({u"p { color: ; }", u"div { width: 10zz; colr: red }", u"a {"}, "css");
    // OK with the check box still ticked, so the totals option must survive the run.
    presenter.answer(IDOK, true);

    form->commands().action(ActionId::ToolsValidateAll)->trigger();

    const TaskDialogRequest *box = lastBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, QStringLiteral("Tessaline: Validate All Results"));
    EXPECT_EQ(box->instruction, QStringLiteral("The 'validate all' results are..."));
    EXPECT_EQ(box->verificationText, QStringLiteral("Show these results"));
    EXPECT_TRUE(box->verificationChecked);
    const QStringList lines = box->content.split(u'\n');
    ASSERT_EQ(lines.size(), 6) << box->content.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("3 documents validated"));
    EXPECT_EQ(lines[1], QStringLiteral("0 documents can't be validated"));
    EXPECT_EQ(lines[2], QStringLiteral("1 document with errors"));
    // What the documents themselves hold is what the box adds up.
    PointerArrayManagerT<fileinfoclass> &documents = *prg->runtime->documents.get();
    int64_t errors = 0;
    int64_t warnings = 0;
    int withWarnings = 0;
    for (uint32_t i = 0; i < documents.getCount(); ++i) {
        // A handle of 0 or more means that the document holds a validation result. Integer 1 is
        // its error count and integer 2 its warning count.
        EXPECT_GE(documents.getAt(i)->validationHandle(), 0) << i;
        errors += documents.getAt(i)->getInteger(1);
        warnings += documents.getAt(i)->getInteger(2);
        withWarnings += documents.getAt(i)->getInteger(2) > 0;
    }
    EXPECT_EQ(lines[3], QStringLiteral("%1 document%2 with warnings")
                            .arg(withWarnings)
                            .arg(withWarnings == 1 ? "" : "s"));
    EXPECT_EQ(lines[4], QStringLiteral("%1 total errors").arg(errors));
    EXPECT_EQ(lines[5], QStringLiteral("%1 total warnings").arg(warnings));
    // Guards the sums above, which would also agree if nothing had been found anywhere.
    EXPECT_GT(errors, 0);
    EXPECT_TRUE(prg->interfaceSettings->Flags4 & kTotalsBit);
    // The summary of the current (last) document stands in the status bar.
    EXPECT_TRUE(statusText().contains(QStringLiteral(" error"))) << statusText().toStdString();
}

TEST_F(ValidateCommandsTest, ClearingShowTheseResultsTurnsTheTotalsOff)
{
    prg->interfaceSettings->Flags4 |= kTotalsBit;
    recordChecks();
    open({u"<p>"});
    presenter.answer(IDOK, false);
    commands().ValidateAll();
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_FALSE(prg->interfaceSettings->Flags4 & kTotalsBit);
    // Counts by title, because other boxes may be in the presenter's list as well.
    auto totalsBoxes = [this] {
        return std::count_if(presenter.dialogs.begin(), presenter.dialogs.end(), [](auto &box) {
            return box.title == QStringLiteral("Tessaline: Validate All Results");
        });
    };
    EXPECT_EQ(totalsBoxes(), 1);
    // The option is off by now, so the second run must finish without adding another box.
    commands().ValidateAll();
    EXPECT_EQ(totalsBoxes(), 1);
}

// A failed check leaves the document's old result in place; counting it would report stale
// numbers as this run's.
TEST_F(ValidateCommandsTest, AFailedCheckCountsAsNotValidatedWithNoStaleCounts)
{
    fileinfoclass *first = open({u"<p>"});
    fileinfoclass *second = open({u"<!DOCTYPE html>", u"<table><tr><p>x &nosuch;"});
    open({u"plain"}, "txt");  // not checkable
    commands().ValidateAll(); // with the library: both get results
    // The second document must hold real counts from the library before its check is made to fail.
    // With zeros there, stale numbers in the totals would go unnoticed.
    ASSERT_GE(second->validationHandle(), 0);
    ASSERT_GT(second->getInteger(1) + second->getInteger(2), 0);

    prg->interfaceSettings->Flags4 |= kTotalsBit;
    // From here on the library is out of play. The first document reports success and keeps its
    // earlier counts, the second fails with -3 and the text file is not checkable, so the box must
    // say 1 validated and 2 not.
    commands().setDocumentValidator(
        [second](fileinfoclass *d, int32_t, uint32_t) { return d == second ? -3 : 0; });
    presenter.answer(IDOK, true);
    commands().ValidateAll();
    ASSERT_NE(lastBox(), nullptr);
    // A negative count adds nothing to the totals, hence the lower limit of 0.
    const int32_t firstErrors = std::max(0, first->getInteger(1));
    const int32_t firstWarnings = std::max(0, first->getInteger(2));
    const QStringList lines = lastBox()->content.split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("1 document validated"));
    EXPECT_EQ(lines[1], QStringLiteral("2 documents can't be validated"));
    EXPECT_EQ(lines[4], QStringLiteral("%1 total errors").arg(firstErrors));
    EXPECT_EQ(lines[5], QStringLiteral("%1 total warnings").arg(firstWarnings));
}

TEST_F(ValidateCommandsTest, ValidateAllKeepsTheWindowTurningAndStopsOnEsc)
{
    recordChecks();
    for (int i = 0; i < 200; ++i)
        open({u"<p>page</p>"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Work posted while the first document is checked gets its turn before the last one.
    size_t checksWhenPostedWorkRan = 0;
    commands().setDocumentValidator([&](fileinfoclass *d, int32_t m, uint32_t o) {
        checks.push_back({d, m, o});
        // A timer of zero fires as soon as events are processed. If ValidateAll never did that,
        // the posted work would run after all 200 checks or not at all, and the number it notes
        // would be 200 or 0.
        if (checks.size() == 1)
            QTimer::singleShot(0, form.get(), [&] { checksWhenPostedWorkRan = checks.size(); });
        return 0;
    });
    commands().ValidateAll();
    // The list was not emptied after the documents were opened, so 200 also shows that opening
    // them validated nothing.
    EXPECT_EQ(checks.size(), 200u);
    EXPECT_GT(checksWhenPostedWorkRan, 0u);
    EXPECT_LT(checksWhenPostedWorkRan, 200u);

    // Esc, pressed while the tenth document is checked, ends the run after it.
    checks.clear();
    commands().setDocumentValidator([this](fileinfoclass *d, int32_t m, uint32_t o) {
        checks.push_back({d, m, o});
        // The key arrives in the middle of a check. That check is still finished and recorded, and
        // the run stops before the eleventh.
        if (checks.size() == 10)
            QTest::keyClick(form->editView(0), Qt::Key_Escape);
        return 0;
    });
    commands().ValidateAll();
    EXPECT_EQ(checks.size(), 10u);
    // A key of the window during the run runs no command.
    checks.clear();
    commands().setDocumentValidator([this](fileinfoclass *d, int32_t m, uint32_t o) {
        checks.push_back({d, m, o});
        // A command started by this key could add checks of its own or cut the run short. Exactly
        // 200 means that the key was swallowed.
        if (checks.size() == 1)
            QTest::keyClick(form->editView(0), Qt::Key_F6);
        return 0;
    });
    commands().ValidateAll();
    EXPECT_EQ(checks.size(), 200u);
}

TEST_F(ValidateCommandsTest, EmptyDocumentIsNeverValidated)
{
    recordChecks();
    bool openAsked = false;
    // Replaces the Open command with a flag, so that answering Yes brings up no file dialog.
    form->router().route(ActionId::FileOpen, [&] { openAsked = true; });
    open({});
    presenter.answer(IDYES);
    form->commands().action(ActionId::ToolsValidate)->trigger();
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->title, QStringLiteral("Tessaline: Open Document Now?"));
    EXPECT_EQ(lastBox()->instruction, QStringLiteral("Open a document now?"));
    EXPECT_EQ(lastBox()->content,
              QStringLiteral("The current document is empty and cannot be validated. Would you "
                             "like to open a document to validate now?"));
    EXPECT_TRUE(openAsked);

    open({u"<p>"});
    // Spaces and a tab count as empty too, although the file has bytes in it.
    open({u"   ", u"\t"});
    openAsked = false;
    // The return value 1 reports that nothing was validated. This time the box is a plain notice
    // with no question, so the Open command must not run.
    EXPECT_EQ(commands().ValidateIt(nullptr, ValidateCommands::kCurrentDocument, -1), 1);
    EXPECT_EQ(lastBox()->title, QStringLiteral("Tessaline: Empty Document"));
    EXPECT_EQ(lastBox()->instruction,
              QStringLiteral("The current document is empty and cannot be validated."));
    EXPECT_FALSE(openAsked);
    // Covers both halves of the test: neither empty document reached the validator.
    EXPECT_TRUE(checks.empty());
}

TEST_F(ValidateCommandsTest, ValidateShowsTheHiddenPaneOrTellsOfAProblem)
{
    // Clearing the bit alone does not hide the pane; ApplyViewOptions carries it over to the
    // window. Validating later has to bring back both the pane and the bit.
    prg->interfaceSettings->Flags40 &= ~0x400u;
    form->ApplyViewOptions(0);
    ASSERT_FALSE(results->pane().isPaneShown());
    fileinfoclass *document = open({u"<!DOCTYPE html>", u"<p>x &nosuch;"});
    QLabel *panel = mainPlaceholder(document);
    ASSERT_NE(panel, nullptr);

    // The failing check comes first, since a success would show the pane and leave nothing to
    // prove. A failure writes its message into the placeholder and keeps the pane hidden.
    recordChecks(-3);
    form->commands().action(ActionId::ToolsValidate)->trigger();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].document, document);
    EXPECT_EQ(checks[0].mode, -1);
    EXPECT_EQ(checks[0].options, 0x40u);
    EXPECT_EQ(panel->text(), QStringLiteral("A problem occurred."));
    EXPECT_FALSE(results->pane().isPaneShown());

    // An empty function takes the recorder away, so this check goes to the library and the
    // document gets a real handle.
    commands().setDocumentValidator({});
    form->commands().action(ActionId::ToolsValidate)->trigger();
    EXPECT_TRUE(results->pane().isPaneShown());
    EXPECT_TRUE(prg->interfaceSettings->Flags40 & 0x400);
    ASSERT_GE(document->validationHandle(), 0);
    // Either ending is accepted, as the number of comments depends on the library.
    EXPECT_TRUE(statusText().endsWith(QStringLiteral("comments.")) ||
                statusText().endsWith(QStringLiteral("comment.")))
        << statusText().toStdString();
}

TEST_F(ValidateCommandsTest, GivenDocumentIsCheckedQuietlyUnlessItIsTheCurrentOne)
{
    recordChecks();
    fileinfoclass *other = open({u"<p>a"});
    fileinfoclass *current = open({u"<p>b"});
    // The given document is not the current one, so the check is quiet without being asked to be:
    // 0x48 although kQuietly is missing. For the current document the same call gives 0x40, until
    // kQuietly is added.
    commands().ValidateIt(other, ValidateCommands::kGivenDocument, 2);
    commands().ValidateIt(current, ValidateCommands::kGivenDocument, -1);
    commands().ValidateIt(current, ValidateCommands::kGivenDocument | ValidateCommands::kQuietly,
                          -1);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].document, other);
    EXPECT_EQ(checks[0].mode, 2);
    EXPECT_EQ(checks[0].options, 0x48u);
    EXPECT_EQ(checks[1].document, current); // as Validate does
    EXPECT_EQ(checks[1].options, 0x40u);
    EXPECT_EQ(checks[2].options, 0x48u);
    // With kGivenDocument a null document is a mistake of the caller and throws; it does not fall
    // back to the current one.
    EXPECT_THROW(commands().ValidateIt(nullptr, ValidateCommands::kGivenDocument, -1),
                 std::logic_error);
}

TEST_F(ValidateCommandsTest, BeginnerNoticeOnTheThirdValidateCommandOnly)
{
    recordChecks();
    prg->interfaceSettings->Flags3 |= kBeginnerBit;
    prg->interfaceSettings->TipFlags |= 0x10;
    open({u"<p>"});
    auto beginnerNotices = [this] {
        return noticesStartingWith(QStringLiteral("Please note that \"beginner mode\" is enabled"));
    };
    // Validate and Validate All share one count. These two calls bring it to 2, the next Validate
    // is the third and shows the notice, and the fourth stays silent.
    commands().ToolsValidateClick();
    commands().ToolsValidateAllClick();
    EXPECT_EQ(beginnerNotices(), 0);
    commands().ToolsValidateClick();
    EXPECT_EQ(beginnerNotices(), 1);
    commands().ToolsValidateClick();
    EXPECT_EQ(beginnerNotices(), 1);
}

TEST_F(ValidateCommandsTest, ModeItemsValidateWithTheirMode)
{
    recordChecks();
    fileinfoclass *document = open({u"<p>"});
    const QList<QAction *> items = modeItems();
    ASSERT_GE(items.size(), 2) << "Full and at least one mode of the library";
    EXPECT_EQ(items[0]->text(), QStringLiteral("Full"));
    EXPECT_TRUE(items[0]->isChecked()); // a document whose mode was never chosen
    // They stand before the fixed items of the drop-down.
    const QList<QAction *> menu = form->commands().menu(MenuId::Validate)->actions();
    EXPECT_LT(menu.indexOf(items.last()),
              menu.indexOf(form->commands().action(ActionId::ToolsValidate)));

    // An item's place in the list is its mode, so Full at the top sends 0 and the next one sends
    // 1. The reversed order of the clicks shows that the mode belongs to the item and not to the
    // sequence.
    items[1]->trigger();
    items[0]->trigger();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].mode, 1);
    EXPECT_EQ(checks[1].mode, 0);
    // The mode is set on the document directly, and each modeItems call refreshes the menu, so the
    // tick must follow filterLevel.
    document->filterLevel = 1;
    EXPECT_FALSE(modeItems()[0]->isChecked());
    EXPECT_TRUE(modeItems()[1]->isChecked());
}

TEST_F(ValidateCommandsTest, BatchWizardWithNothingCheckableSaysSo)
{
    open({u"  "});
    // The box comes up with its check box clear; this answer ticks it, which is what queues the
    // command for the options page.
    presenter.answer(IDOK, true);
    form->commands().action(ActionId::ToolsValidateWithBatchWizard)->trigger();
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->title, QStringLiteral("Tessaline: No Checkable Document Types"));
    EXPECT_EQ(lastBox()->instruction, QStringLiteral("No checkable documents"));
    EXPECT_EQ(lastBox()->verificationText, QStringLiteral("Open 'File Types' options page"));
    EXPECT_FALSE(lastBox()->verificationChecked);
    ASSERT_FALSE(lastBox()->buttons.empty());
    StrStoreW command;
    std::vector<std::u16string> queued;
    // Taking a command removes it from the queue, so the loop ends once the queue is empty. The
    // search afterwards allows for other commands in between.
    while (prg->runtime->takeQueuedCommand(command))
        queued.emplace_back(command.view());
    EXPECT_NE(std::find(queued.begin(), queued.end(), u"-EditorOptionsOpenFileTypesPage"),
              queued.end());
}

// The editor popup's Validate with Wizard (Shift+F6) had no handler and stayed grey.
TEST_F(ValidateCommandsTest, EditorPopupValidateWithWizardHandsTheDocumentOver)
{
    // The Batch Wizard window as far as the hand-over goes: it records what it is given.
    class Wizard : public BatchWizardServices
    {
    public:
        QWidget *window() override { return &m_window; }
        bool isBusy() override { return false; }
        StringArrayStoreW &pendingCommands() override { return m_commands; }
        uint32_t flagWord() override { return m_flags; }
        void setFlagWord(uint32_t flags) override { m_flags = flags; }
        std::optional<uint32_t> openListOptionFlags() override { return std::nullopt; }
        int openListFile(const char16_t *, int) override { return 0; }
        void FileStartProcessingClick() override {}
        // The pointers are copied out during the call, so the test does not depend on the caller's
        // list afterwards.
        void startProcessing(PointerArrayManagerT<fileinfoclass> *documents, uint32_t) override
        {
            for (uint32_t i = 0; i < documents->getCount(); ++i)
                handed.push_back(documents->getAt(i));
        }
        void OptionsWizardClick() override {}
        void updateStatusBar(const char16_t *, uint32_t) override {}
        int querySaveTargetList(QWidget *) override { return 0; }
        void FileExitClick() override {}
        void restoreWindow(uint32_t) override {}
        void refreshWindowState() override {}
        void saveRecentTargetLists() override {}
        bool isHelpAboutItem(const QObject *) override { return false; }

        std::vector<fileinfoclass *> handed;

    private:
        QWidget m_window;
        StringArrayStoreW m_commands;
        uint32_t m_flags = 0;
    } wizard;
    // Declared after the wizard, so the registration ends before the object it points to is
    // destroyed.
    ScopedServiceRegistration<BatchWizardServices> registered(&wizard);

    form->show();
    // Shortcuts reach only an active window, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    fileinfoclass *document = open({u"<p>text</p>"});
    form->activeEditView->setFocus();
    // The popup's items are brought up to date when it is about to show. Sending the signal first
    // lets the test see that the item is enabled before its shortcut is used.
    emit form->commands().menu(MenuId::EditorPopup)->aboutToShow();
    QAction *item = form->commands().action(ActionId::EditorPopupValidateWithWizard);
    EXPECT_TRUE(item->isEnabled());
    QTest::keyClick(form->activeEditView, Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_EQ(wizard.handed.size(), 1u);
    EXPECT_EQ(wizard.handed[0], document);
}

TEST_F(ValidateCommandsTest, PlaceholderClickValidates)
{
    recordChecks();
    open({u"<p>"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The Main sheet must be in front and the window on screen, because the click is sent to the
    // middle of a visible label.
    results->pane().setActiveSheet(ResultsSheet::Main);
    QLabel *panel = mainPlaceholder(form->GetCurrentFileInfo());
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel, Qt::LeftButton);
    // One click, one check: the click must not start a second validation.
    EXPECT_EQ(checks.size(), 1u);
}
