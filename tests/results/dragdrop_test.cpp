/*
 * Drives the drag-and-drop handling of the main window: the drop window, the run that passes
 * dropped files to a tool and a validator, the default tool dialog and the menus. Most run tests
 * replace the two actions with recording jobs, so order, captions and failure handling can be read
 * from a short trace, while one test goes through the bound library and real files. A run handles
 * its first file inside the call and later ones from the event loop, so tests wait for its end
 * before they judge the whole result. Message boxes and modal dialogs take their answers from
 * scripts queued before the call that opens them. Settings bits in prg are the shared state that
 * the menus, the window and the run work from.
 */
#include "appfakes/recordinglauncher.h"
#include "appfakes/scripteddialogs.h"
#include "mainwindow/mainwindowfixture.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags4.h"
#include "app/settings/interfaceflags40.h"
#include "app/settings/optionsflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/toolsclass.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "results/dragdropcommands.h"
#include "results/dragdropform.h"
#include "results/dragdroptoolform.h"
#include "results/droppedfilesrun.h"
#include "results/resultswindow.h"
#include "support/eventwait.h"
#include "support/recordingopener.h"
#include "support/tempfolder.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// The tool id used with the real library; it turns "<P>Text</P>" into "<p>Text</p>" and leaves the
// text itself alone.
constexpr int32_t kLowercase = 1;

// One action the run asked for, with the caption the main window showed meanwhile.
struct JobCall
{
    char action; // 't' tool, 'v' validator
    QString file;
    QString caption;
    QString status;
};

// The common start for the run tests is validator on, tool off and no tool dialog. A test that
// needs another mix changes the bits before it drops files.
class DragDropTest : public MainWindowTest
{
protected:
    // The base set-up comes first because everything after it works on form and prg. The title and
    // status texts are set to known values so that a test can tell whether a run put them back.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        results = &installResultsWindow(*form);
        prg->runtime->runState &= ~volatileclass::kStartingUp;
        // With this bit set, a drop that uses the tool would first open the modal tool dialog,
        // which needs a scripted answer.
        prg->tools->Flags40 &= ~toolsclass::kShowToolDialog;
        prg->preferences->Flags40 |= OptionsFlags40::kDropUseValidator;
        prg->preferences->Flags40 &= ~OptionsFlags40::kDropUseTool;
        form->setWindowTitle(QStringLiteral("Tessaline - before"));
        status()->setText(QStringLiteral("Ready"));
    }
    DragDropCommands &commands() { return results->dragDropCommands(); }
    // The drop window shown through its setting.
    TDragDropForm &dropWindow()
    {
        // The bit must be set before the update, which makes or shows the window according to it.
        // With the bit clear and no window yet, the update makes none.
        prg->interfaceSettings->Flags40 |= InterfaceFlags40::kDragDropWindow;
        commands().UpdateDragDropWindow();
        EXPECT_NE(commands().dropWindow(), nullptr);
        return *commands().dropWindow();
    }
    // The drop window's run with recording jobs; each fails for the files in failing.
    DroppedFilesRun &recordingRun(QStringList toolFails = {}, QStringList checkFails = {})
    {
        // The run belongs to the drop window, which is kept once made. A second call therefore
        // changes the jobs of the same run, and references from the first call stay usable.
        DroppedFilesRun &run = dropWindow().run();
        // Builds one job per action. The letter and the list of failing names are captured by
        // value because the jobs are called long after recordingRun has returned.
        auto job = [this](char action, QStringList fails) {
            return [this, action, fails](QWidget *) {
                // A job is not handed the path; it reads the file the run has put in dropFile. A
                // run that called a job before setting it would record the wrong name.
                const QString file = QFileInfo(toQString(prg->runtime->dropFile)).fileName();
                calls.push_back({action, file, form->windowTitle(), status()->text()});
                // Names are compared without their folder, so the fail lists hold plain names such
                // as "b.html". Zero means success and -3 makes the run treat the action as failed.
                return fails.contains(file) ? -3 : 0;
            };
        };
        run.setJobs(job('t', toolFails), job('v', checkFails));
        return run;
    }
    // The paths come back in the order of the names, which is the order the run is expected to
    // keep. Writing a name again replaces its content.
    QStringList write(const std::vector<std::string> &names, const std::string &text = "<P>x</P>\n")
    {
        QStringList paths;
        for (const std::string &name : names)
            paths << QString::fromStdString(files.write(name, text));
        return paths;
    }
    // Needed after each drop whose later files matter, since those are handled while events run.
    // The result is false if the run is still going when the wait gives up.
    bool waitForEnd(DroppedFilesRun &run)
    {
        return runEventsUntil([&run] { return !run.isRunning(); });
    }
    QLabel *status() { return form->statusBarItems().StatusTextStatusBarLabel; }
    // Joins the calls into one string: the tool and then the validator on a.html give "ta va". The
    // last space is trimmed so that expected strings need none.
    QString trace() const
    {
        QString text;
        for (const JobCall &call : calls)
            text += QChar(call.action) + QFileInfo(call.file).completeBaseName() + u' ';
        return text.trimmed();
    }
    QStringList boxCaptions() const
    {
        QStringList captions;
        for (const TaskDialogRequest &box : presenter.dialogs)
            captions << box.title;
        return captions;
    }
    // Adds both bits and leaves the other preference flags as they are.
    void bothActions()
    {
        prg->preferences->Flags40 |= OptionsFlags40::kDropUseTool | OptionsFlags40::kDropUseValidator;
    }

    ScriptedDialogs dialogs;
    // The launcher and the opener record what is started or opened, which lets the real library
    // test show that a drop does neither.
    RecordingLauncher launcher;
    RecordingOpener opener;
    TempFolder files;
    ResultsWindow *results = nullptr; // owned by the form
    std::vector<JobCall> calls;
};

} // namespace

// Checks the mapping from stored tool id to dialog row, which the tool dialog test relies on when
// it indexes ToolRows.
TEST(DragDropToolRows, EachRowStandsForOneTool)
{
    // The position in this array is the expected row, and ids do not follow row order: id 11 is
    // row 2 and id 13 is row 7.
    const int32_t ids[] = {1, 2, 11, 3, 4, 5, 12, 13};
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(dragDropToolRow(ids[row]), row) << ids[row];
    // Ids in the gap, below the range and above it all give -1, the same value that stands for no
    // selected row.
    for (int32_t unknown : {0, -1, 6, 14, 99})
        EXPECT_EQ(dragDropToolRow(unknown), -1) << unknown;
}

// The dialog is opened three times on the same settings, so each part starts from what the one
// before left: Cancel must keep tool 11, OK then stores 13, and an unknown id ends as -1.
TEST_F(DragDropTest, TheToolDialogWritesItsWholeCopyBackOnOkOnly)
{
    toolsclass &tools = *prg->tools;
    tools.DefaultDragAndDropTool = 11;
    tools.Flags40 |= toolsclass::kShowToolDialog;
    tools.LastToolFile = StrStoreW(u"/w/last.html");
    // Cancel after changing everything: nothing changes.
    dialogs.then([](QDialog &dialog) {
        // A cast to a reference throws if another dialog was opened, so the handler cannot go on
        // with the wrong form.
        auto &form = dynamic_cast<TDragDropToolForm &>(dialog);
        EXPECT_TRUE(form.ToolRows[2]->isChecked());
        EXPECT_TRUE(form.ShowDragDropToolDialogCheckBox->isChecked());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Drag and Drop Default Tool Select"));
        form.ToolRows[7]->setChecked(true);
        form.ShowDragDropToolDialogCheckBox->click();
        form.CancelBtn->click();
    });
    // The function returns 2 for Cancel and 1 for OK, which are not the values of QDialog's own
    // result codes.
    EXPECT_EQ(ShowDefaultToolDialog(nullptr, kToolDialogOwnerMainWindow), 2);
    EXPECT_EQ(tools.DefaultDragAndDropTool, 11);
    EXPECT_TRUE(tools.Flags40 & toolsclass::kShowToolDialog);

    // OK: the row's tool and the box's flag; the file names stay as they were.
    QWidget *owner = nullptr;
    // The parent is read inside the handler because the form is open only then; owner is captured
    // by reference to carry it out for the check below.
    dialogs.then([&owner](QDialog &dialog) {
        auto &form = dynamic_cast<TDragDropToolForm &>(dialog);
        owner = form.parentWidget();
        EXPECT_EQ(TDragDropToolForm::current(), &form);
        form.ToolRows[7]->setChecked(true);
        // The cancelled change left the flag set, so the box starts checked and one click clears
        // it.
        form.ShowDragDropToolDialogCheckBox->click();
        form.OKBtn->click();
    });
    EXPECT_EQ(ShowDefaultToolDialog(nullptr, kToolDialogOwnerDropWindow), 1);
    EXPECT_EQ(owner, form.get()) << "no drop window yet: the main window owns it";
    EXPECT_EQ(TDragDropToolForm::current(), nullptr);
    EXPECT_EQ(tools.DefaultDragAndDropTool, 13);
    EXPECT_FALSE(tools.Flags40 & toolsclass::kShowToolDialog);
    EXPECT_EQ(tools.LastToolFile.view(), u"/w/last.html");

    // An unknown tool shows no row; OK without one stores -1.
    tools.DefaultDragAndDropTool = 99;
    // Making the drop window here changes the owner: the same owner argument gave the main window
    // before and gives this window now.
    TDragDropForm &window = dropWindow();
    dialogs.then([&owner](QDialog &dialog) {
        auto &form = dynamic_cast<TDragDropToolForm &>(dialog);
        owner = form.parentWidget();
        EXPECT_EQ(form.DefaultToolRadioGroup->checkedId(), -1);
        EXPECT_EQ(form.GetSelectedTool(), -1);
        form.OKBtn->click();
    });
    EXPECT_EQ(ShowDefaultToolDialog(nullptr, kToolDialogOwnerDropWindow), 1);
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(tools.DefaultDragAndDropTool, -1);
}

// Both actions finish on one file before the next file begins, and the title and status show the
// counter throughout.
TEST_F(DragDropTest, ThreeFilesGoThroughToolThenValidatorInTurn)
{
    bothActions();
    DroppedFilesRun &run = recordingRun();
    run.setPause(100);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.ProcessDroppedFiles(write({"a.html", "b.html", "c.html"})));
    EXPECT_TRUE(run.isRunning()) << "the pause runs on a timer";
    // The first file is already done when the call returns; only the files after it wait for the
    // timer.
    EXPECT_EQ(trace(), QStringLiteral("ta va"));
    ASSERT_TRUE(waitForEnd(run));
    // Three files have two pauses between them, 2 x 100 = 200 ms, and the bound of 190 leaves 10
    // ms for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), 190) << "a pause after each file but the last";
    EXPECT_EQ(trace(), QStringLiteral("ta va tb vb tc vc"));
    const QString expected[] = {"[1<>3] a.html", "[2<>3] b.html", "[3<>3] c.html"};
    for (size_t i = 0; i < calls.size(); ++i) {
        // Two calls belong to each file, so i / 2 picks its caption: calls 2 and 3 both give index
        // 1, "[2<>3] b.html".
        EXPECT_EQ(calls[i].caption, expected[i / 2]);
        EXPECT_EQ(calls[i].status, expected[i / 2]);
    }
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline - before"));
    EXPECT_EQ(status()->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(presenter.dialogs.empty());
}

// The flag lives in the library's configuration and not in prg, so it is set through the handle,
// which must be valid first.
TEST_F(DragDropTest, TheLibrarysNoPauseFlagLetsFilesFollowAtOnce)
{
    ASSERT_GE(editorConfigHandle(), 0);
    ASSERT_GE(CheckedSetFlag(editorConfigHandle(), vyx::kCfgFlagsDropPause, 0x1, true), 0);
    DroppedFilesRun &run = recordingRun();
    run.setPause(40000); // would outlast the wait
    ASSERT_TRUE(run.ProcessDroppedFiles(write({"a.html", "b.html", "c.html"})));
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(trace(), QStringLiteral("va vb vc"));
    // Cleared again so that a later user of the same handle would get its pauses back.
    ASSERT_GE(CheckedSetFlag(editorConfigHandle(), vyx::kCfgFlagsDropPause, 0x1, false), 0);
}

// The box depends on whether files remain: a question with Yes and No while some do, a plain
// report with OK on the last one.
TEST_F(DragDropTest, AFailureAsksToGoOnButOnTheLastFileOnlyReports)
{
    bothActions();
    const QStringList paths = write({"a.html", "b.html", "c.html"});
    // The second file's tool fails: Yes goes on with its check and the third file.
    DroppedFilesRun &run = recordingRun({"b.html", "c.html"});
    run.setPause(0);
    // One answer is queued although two boxes come, because the second one offers no choice.
    presenter.answer(IDYES);
    ASSERT_TRUE(run.ProcessDroppedFiles(paths));
    ASSERT_TRUE(waitForEnd(run));
    // After Yes the failed b.html still gets its check, "vb". The failure on the last file ends
    // the run, so there is no "vc".
    EXPECT_EQ(trace(), QStringLiteral("ta va tb vb tc"));
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    const TaskDialogRequest &question = presenter.dialogs[0];
    EXPECT_EQ(question.title, QStringLiteral("Tessaline: Error Using Tool On Dropped File"));
    EXPECT_EQ(question.instruction, QStringLiteral("Continue processing?"));
    EXPECT_EQ(question.content, "An error occurred attempting to use the tool on the document \"" +
                                    paths[1] +
                                    "\".\n\nDo you want to continue processing the rest of the "
                                    "dropped files?");
    EXPECT_EQ(ScriptedPresenter::captions(question),
              (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    const TaskDialogRequest &report = presenter.dialogs[1];
    EXPECT_EQ(report.instruction, QStringLiteral("Error using tool."));
    EXPECT_EQ(report.content,
              "An error occurred attempting to use the tool on the document \"" + paths[2] + "\".");
    EXPECT_EQ(ScriptedPresenter::captions(report), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline - before"));

    // A failed check answered No stops the run there.
    calls.clear();
    // The presenter collects boxes across runs, so the list is emptied before the next run is
    // judged by it.
    presenter.dialogs.clear();
    // Puts new jobs on the run that the reference above still names; now the check of a.html fails
    // and the tools succeed.
    recordingRun({}, {"a.html"});
    presenter.answer(IDNO);
    ASSERT_TRUE(run.ProcessDroppedFiles(paths));
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(trace(), QStringLiteral("ta va"));
    ASSERT_EQ(boxCaptions(), QStringList{QStringLiteral("Tessaline: Error Using Validator On Dropped File")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline - before"));
    EXPECT_EQ(status()->text(), QStringLiteral("Ready"));
}

// In the first two drops the call returns true although no job runs: the drop was taken and dealt
// with. False is what a drop during a run gets.
TEST_F(DragDropTest, WithoutAnActionOrAfterCancelNothingIsProcessed)
{
    DroppedFilesRun &run = recordingRun();
    prg->preferences->Flags40 &= ~(OptionsFlags40::kDropUseTool | OptionsFlags40::kDropUseValidator);
    ASSERT_TRUE(run.ProcessDroppedFiles(write({"a.html"})));
    ASSERT_EQ(boxCaptions(), QStringList{QStringLiteral("Tessaline: Drag And Drop Action Not Specified")});
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Need to specify drag and drop action."));
    EXPECT_EQ(presenter.dialogs[0].icon, TaskDialogIcon::Information);

    // The tool dialog first when asked for; Cancel ends the drop.
    bothActions();
    prg->tools->Flags40 |= toolsclass::kShowToolDialog;
    // Stands for the user cancelling the tool dialog; the run must not have started by the time
    // the call returns.
    dialogs.then([](QDialog &dialog) { dialog.reject(); });
    ASSERT_TRUE(run.ProcessDroppedFiles(write({"a.html"})));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_FALSE(run.isRunning());
    EXPECT_TRUE(calls.empty());
    // Validator only: no dialog.
    prg->preferences->Flags40 &= ~OptionsFlags40::kDropUseTool;
    ASSERT_TRUE(run.ProcessDroppedFiles(write({"a.html"})));
    // The dialog bit is still set, but the count stays at one because no tool is going to be used.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    // The single entry also shows that the two earlier drops left no calls behind.
    EXPECT_EQ(trace(), QStringLiteral("va"));
}

// The 200 ms pause keeps the run active after a.html, so the second drop arrives in the middle of
// it.
TEST_F(DragDropTest, DropsDuringARunAreRefused)
{
    DroppedFilesRun &run = recordingRun();
    run.setPause(200);
    ASSERT_TRUE(run.ProcessDroppedFiles(write({"a.html", "b.html"})));
    EXPECT_FALSE(run.ProcessDroppedFiles(write({"c.html"})));
    EXPECT_TRUE(status()->text().startsWith(QStringLiteral("The dropped files were not taken")));
    ASSERT_TRUE(waitForEnd(run));
    // The refused c.html is neither run nor queued, and the first drop still finishes its own
    // files.
    EXPECT_EQ(trace(), QStringLiteral("va vb"));
}

// Paths that are not regular files must be stopped before the jobs. Opening a pipe that has no
// writer, for one, would block the program.
TEST_F(DragDropTest, FoldersPipesVanishedFilesAndAddressesNeverReachTheLibrary)
{
    bothActions();
    TDragDropForm &window = dropWindow();
    DroppedFilesRun &run = recordingRun();
    run.setPause(0);
    const std::string pipe = files.file("pipe.html");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const QStringList good = write({"good.html"});
    // The good file comes last so that each bad one still has a file after it and brings a
    // question instead of a final report.
    const QList<QUrl> dropped = {QUrl::fromLocalFile(QString::fromStdString(files.path())),
                                 QUrl(QStringLiteral("https://example.org/page.html")),
                                 QUrl::fromLocalFile(QString::fromStdString(pipe)),
                                 QUrl::fromLocalFile(QString::fromStdString(files.file("gone.html"))),
                                 QUrl::fromLocalFile(good[0])};
    int notFiles = 0;
    // This step sorts by address only: the folder, the pipe and the missing file count as paths,
    // and the web address is the one left out. What the paths lead to is judged later, by the run.
    EXPECT_EQ(TDragDropForm::droppedPaths(dropped, notFiles).size(), 4);
    EXPECT_EQ(notFiles, 1);
    for (int i = 0; i < 3; ++i)
        presenter.answer(IDYES);
    window.ProcessDroppedFiles(dropped);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(trace(), QStringLiteral("tgood vgood"));
    // Both actions are on, yet a bad file asks once and not once per action: folder, pipe and
    // missing file make three.
    ASSERT_EQ(presenter.dialogs.size(), 3u) << "one question for each file that is no file";
    for (const TaskDialogRequest &box : presenter.dialogs)
        EXPECT_EQ(box.instruction, QStringLiteral("Continue processing?"));
}

// With no pause, a run that started each file from inside the one before would nest a thousand
// calls deep and could exhaust the stack.
TEST_F(DragDropTest, AThousandFilesRunToTheEndWithoutDeepening)
{
    DroppedFilesRun &run = recordingRun();
    run.setPause(0);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("f" + std::to_string(i) + ".html");
    const QStringList paths = write(names);
    ASSERT_TRUE(run.ProcessDroppedFiles(paths));
    ASSERT_TRUE(waitForEnd(run));
    ASSERT_EQ(calls.size(), 1000u);
    // The counter starts at one and the names at zero, so file number 1000 is f999.html.
    EXPECT_EQ(calls.back().caption, QStringLiteral("[1000<>1000] f999.html"));
}

// Uses the window's own entry point and its default jobs, so the files on disk really change. The
// second half drops the same paths again with another tool and two spoiled files.
TEST_F(DragDropTest, TheRealLibraryRewritesAndValidatesEachDroppedFile)
{
    ASSERT_TRUE(validatorFunctionsBound());
    ASSERT_GE(CheckedSetFlag(editorConfigHandle(), vyx::kCfgFlagsDropPause, 0x1, true), 0);
    bothActions();
    prg->tools->DefaultDragAndDropTool = kLowercase;
    TDragDropForm &window = dropWindow();
    QStringList captions;
    // Collects each title change while the run is going, because afterwards only the restored
    // title can be seen.
    QObject::connect(form.get(), &QWidget::windowTitleChanged,
                     [&captions](const QString &title) { captions << title; });
    const QStringList paths = write({"one.html", "two.html", "three.html"}, "<P>Text</P>\n");
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    window.ProcessDroppedFiles(urls);
    ASSERT_TRUE(waitForEnd(window.run()));
    for (const QString &path : paths)
        EXPECT_EQ(TempFolder::read(path.toStdString()), "<p>Text</p>\n") << path.toStdString();
    EXPECT_EQ(toQString(prg->tools->LastValidateToolFile), paths[2]);
    // One title per file although two actions run on each, and then the old title once at the end.
    EXPECT_EQ(captions, (QStringList{"[1<>3] one.html", "[2<>3] two.html", "[3<>3] three.html",
                                     "Tessaline - before"}));
    EXPECT_TRUE(presenter.dialogs.empty());

    // Files Tidy refuses (binary data): the second asks, the third only reports.
    prg->tools->DefaultDragAndDropTool = 13;
    // The length is given because a string built from the bare literal would end at its first null
    // byte. Ten counts the nine characters written here and the literal's closing null.
    files.write("two.html", std::string("<P>\0</P>\n", 10));
    files.write("three.html", std::string("<P>\0</P>\n", 10));
    presenter.answer(IDYES);
    window.ProcessDroppedFiles(urls);
    ASSERT_TRUE(waitForEnd(window.run()));
    QStringList instructions;
    for (const TaskDialogRequest &box : presenter.dialogs)
        instructions << box.title + u'|' + box.instruction;
    EXPECT_EQ(instructions,
              (QStringList{"Tessaline: Error Using Tool On Dropped File|Continue processing?",
                           "Tessaline: Error Using Tool On Dropped File|Error using tool."}));
    // The failures of the other two files do not undo the first one, which was lowercased earlier
    // and now has a body element around its paragraph.
    EXPECT_NE(TempFolder::read(paths[0].toStdString()).find("<body>\n<p>Text</p>"),
              std::string::npos)
        << "the first file was tidied";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline - before"));
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_TRUE(opener.opened().isEmpty());
    ASSERT_GE(CheckedSetFlag(editorConfigHandle(), vyx::kCfgFlagsDropPause, 0x1, false), 0);
}

// Follows one window through being made, hidden and shown again. Position and visibility are kept
// in the settings, so both sides are checked after each step.
TEST_F(DragDropTest, TheDropWindowFollowsItsSettingAndKeepsItsPlace)
{
    prg->interfaceSettings->DragDropWindowTop = -40;
    prg->interfaceSettings->DragDropWindowLeft = 30;
    commands().UpdateDragDropWindow();
    EXPECT_EQ(commands().dropWindow(), nullptr) << "not made while it is not shown";
    EXPECT_EQ(results->dragDropWindow(), nullptr);

    // The command flips the setting and then updates the window; running it once shows the window
    // and running it again hides it.
    ASSERT_TRUE(form->router().run(ActionId::DragDropViewDragDropWindow));
    TDragDropForm *window = commands().dropWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(results->dragDropWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(88, 31));
    // A stored top of -40 would put the window above the screen's edge, so it is raised to 0 and
    // the corrected value is stored as well.
    EXPECT_EQ(window->y(), 0);
    EXPECT_EQ(prg->interfaceSettings->DragDropWindowTop, 0);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window types share bits, so the type is masked out and compared as a whole; testing for
    // the Tool bits alone would also accept a splash screen.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window->acceptDrops());

    window->move(70, 90);
    ASSERT_TRUE(form->router().run(ActionId::DragDropViewDragDropWindow));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(commands().dropWindow(), window) << "hiding keeps it";
    // The place is written to the settings when the window is hidden, so a move made by hand
    // before that is kept.
    EXPECT_EQ(prg->interfaceSettings->DragDropWindowLeft, 70);
    EXPECT_EQ(prg->interfaceSettings->DragDropWindowTop, 90);
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & InterfaceFlags40::kDragDropWindow);

    // The popup's Hide Window does the same.
    dropWindow();
    EXPECT_TRUE(window->isVisible());
    window->HideDragDropWindowPopup->trigger();
    EXPECT_FALSE(window->isVisible());
}

// Start-up is finished twice on one form, first without the bit and then with it, so the setting
// alone makes the difference.
TEST_F(DragDropTest, TheStartUpShowsTheDropWindowWhenItsSettingSaysSo)
{
    form->FinishStartup();
    EXPECT_EQ(commands().dropWindow(), nullptr);
    prg->interfaceSettings->Flags40 |= InterfaceFlags40::kDragDropWindow;
    form->FinishStartup();
    ASSERT_NE(commands().dropWindow(), nullptr);
    EXPECT_TRUE(commands().dropWindow()->isVisible());
}

// The check marks are brought up to date when a menu is about to show, so the test emits that
// signal itself before it reads them.
TEST_F(DragDropTest, MenusCheckTheActionsByTheirBits)
{
    TDragDropForm &window = dropWindow();
    prg->tools->LastValidateToolFile.setString(u"");
    window.DragDropPopupMenu->aboutToShow();
    EXPECT_FALSE(window.DragDropUseToolPopup->isChecked());
    EXPECT_TRUE(window.DragDropUseValidatorPopup->isChecked());
    EXPECT_FALSE(window.RevalidateLastDocumentPopup->isEnabled());
    EXPECT_EQ(window.DragDropPopupMenu->defaultAction(), window.RevalidateLastDocumentPopup);

    // The tool is switched on through the popup and the validator off through the main menu's
    // command, which shows that both routes change the same preference bits.
    window.DragDropUseToolPopup->trigger();
    ASSERT_TRUE(form->router().run(ActionId::DragDropUseValidator));
    EXPECT_TRUE(prg->preferences->Flags40 & OptionsFlags40::kDropUseTool);
    EXPECT_FALSE(prg->preferences->Flags40 & OptionsFlags40::kDropUseValidator);
    prg->tools->LastValidateToolFile.setString(u"/w/page.html");
    window.DragDropPopupMenu->aboutToShow();
    EXPECT_TRUE(window.DragDropUseToolPopup->isChecked());
    EXPECT_FALSE(window.DragDropUseValidatorPopup->isChecked());
    EXPECT_TRUE(window.RevalidateLastDocumentPopup->isEnabled());

    QMenu *menu = form->commands().menu(MenuId::DragAndDrop);
    ASSERT_NE(menu, nullptr);
    menu->aboutToShow();
    EXPECT_TRUE(form->commands().action(ActionId::DragDropUseTool)->isChecked());
    EXPECT_FALSE(form->commands().action(ActionId::DragDropUseValidator)->isChecked());
    // Checked because dropWindow() set the window's bit at the start of the test.
    EXPECT_TRUE(form->commands().action(ActionId::DragDropViewDragDropWindow)->isChecked());
    for (ActionId id : {ActionId::DragDropViewDragDropWindow, ActionId::DragDropUseTool,
                        ActionId::DragDropUseValidator, ActionId::DragDropOptions})
        EXPECT_TRUE(form->commands().action(id)->isEnabled());
}

// The test changes the bit by hand once and has to call UpdateInterface for it; the routed command
// flips the bit and applies it to the menu by itself.
TEST_F(DragDropTest, ViewMenusShowsAndHidesTheDragAndDropMenu)
{
    QMenu *menu = form->commands().menu(MenuId::DragAndDrop);
    ASSERT_NE(menu, nullptr);
    prg->interfaceSettings->Flags4 &= ~InterfaceFlags4::kDragAndDropMenu;
    form->UpdateInterface(0x80000);
    EXPECT_FALSE(menu->menuAction()->isVisible());
    ASSERT_TRUE(form->router().run(ActionId::ViewMenusDragAndDrop));
    EXPECT_TRUE(prg->interfaceSettings->Flags4 & InterfaceFlags4::kDragAndDropMenu);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    ASSERT_TRUE(form->router().run(ActionId::ViewMenusDragAndDrop));
    EXPECT_FALSE(menu->menuAction()->isVisible());
}
