/*
 * Drives the Batch Wizard window through its own slots, drops, menus and command line, then checks
 * the rows, status text, title, recent lists and saved files that result. Dialogs are answered
 * from queues: presenter holds the answers to questions, files holds the chosen paths and dialogs
 * holds steps for whole forms, so an answer has to be queued before the call that needs it. The
 * tests share no window state with one another and start from the window, folder and queues of the
 * fixture. Lists written to disk are read back without a window and compared with the list in the
 * window by text and flags.
 */
#include "wizardfixture.h"

#include "app/services/commandqueueservices.h"
#include "app/startup/commandqueue.h"
#include "app/startup/startupservices.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/targetlistfile.h"
#include "batchjob/targetorder.h"
#include "batchwizard/twizardpropertiesform.h"
#include "results/openfromwebform.h"
#include "support/eventwait.h"
#include "webserver/testwebserver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// The texts and flag words of a list, in list order.
std::vector<std::pair<std::u16string, uint32_t>> contentsOf(const WizardTargetList &list)
{
    // The texts are copied into strings of their own, so the result stays valid when the list
    // changes later. Comparing two results with == checks the order of the targets as well as
    // their texts and flags.
    std::vector<std::pair<std::u16string, uint32_t>> contents;
    for (uint32_t i = 0; i < list.getInArray(); ++i)
        contents.emplace_back(std::u16string(list[i]->text.view()), list[i]->flags);
    return contents;
}

// Fills the Open From the Web dialog with the address and confirms it.
ScriptedDialogs::Step enterAddress(const QString &address)
{
    // The address is captured by value because the step runs later, when the dialog opens and the
    // caller's argument may be gone.
    return [address](QDialog &dialog) {
        // The cast to a reference throws std::bad_cast if some other dialog comes up, so the step
        // never works on the wrong form.
        auto &web = dynamic_cast<TOpenFromWebForm &>(dialog);
        EXPECT_TRUE(web.ModeFlags & TOpenFromWebForm::kModeBatchTarget);
        web.FormShow();
        // The address is set after FormShow, so nothing FormShow does to the combo box can replace
        // it before OK is clicked.
        web.URLCombo->setEditText(address);
        web.OKBtnClick();
    };
}

// The class adds nothing to its base. Its name gives these tests a suite of their own.
class BatchWizardWindow : public WizardWindowTest
{
};

} // namespace

TEST_F(BatchWizardWindow, EmptyListTitleStatusAndCommandStates)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline Pro Batch Wizard"));
    EXPECT_EQ(form->statusText(), QStringLiteral("0 targets."));
    EXPECT_EQ(form->BatchWizardPageControl->tabText(0), QStringLiteral("Target List (0)"));
    // The commands may reach their state only once events have run, so the test waits for one of
    // them before it reads the others.
    ASSERT_TRUE(runEventsUntil([&] { return !form->TargetDelete->isEnabled(); }));
    EXPECT_FALSE(form->FileSave->isEnabled());
    // An empty list has nothing to run.
    EXPECT_FALSE(form->FileStartProcessing->isEnabled());
    EXPECT_FALSE(form->PlayButton->isEnabled());
    EXPECT_TRUE(form->OptionsWizard->isEnabled());
    EXPECT_FALSE(form->TargetProperties->isEnabled()); // nothing selected
    EXPECT_TRUE(presenter.dialogs.empty()); // the chooser was not wanted

    // One answer is itself a list of paths, since this dialog allows several files. It is queued
    // first because the click takes it at once.
    files.openAnswers.push_back({q(folder.write("one.html", "<p>"))});
    form->TargetAddFilesClick();
    EXPECT_EQ(form->statusText(), QStringLiteral("1 target."));
    EXPECT_EQ(form->BatchWizardPageControl->tabText(0), QStringLiteral("Target List (1)"));
    EXPECT_EQ(wizard().LastAddFilesDirectory.view(), u(folder.path()));
    // back() on an empty container is undefined, so the test stops here if no file dialog was
    // asked for.
    ASSERT_FALSE(files.requests.empty());
    EXPECT_EQ(files.requests.back().title, QStringLiteral("Select File Targets to Add"));
    EXPECT_TRUE(files.requests.back().multiple);
    EXPECT_TRUE(form->FileSave->isEnabled());

    // The same file again is a duplicate, reported once.
    files.openAnswers.push_back({q(folder.file("one.html"))});
    form->TargetAddFilesClick();
    EXPECT_EQ(model().rowCount(), 1);
    // Exactly one dialog in total also shows that the first, successful add asked nothing.
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Target Already Exists"));
}

TEST_F(BatchWizardWindow, FirstShowChooserAddsAFolder)
{
    // The fixture's window goes first, so that a new one can be made with another argument. The
    // answer for the chooser and the folder have to be queued before makeWindow, because the new
    // window asks by itself, without a click.
    form.reset();
    presenter.answer(101); // "Add fol&der target"
    const std::string site = folder.path() + "/site";
    std::filesystem::create_directories(site);
    files.folderAnswers.push_back(q(site));
    makeWindow(0);
    // The row is waited for, not read at once, since the chooser and the folder dialog may have
    // their turn only while events run.
    ASSERT_TRUE(runEventsUntil([&] { return model().rowCount() == 1; }));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("What would you like to do?"));
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]).size(), 6); // five and Cancel
    EXPECT_EQ(rowTexts(), std::vector<std::u16string>{u(site)});
    EXPECT_EQ(wizard().LastAddDirectory.view(), u(site));
}

TEST_F(BatchWizardWindow, DroppedListFilesAndLongPaths)
{
    // One list in any case opens as a list.
    WizardTargetList written;
    // An owning list deletes its targets, so those added below need no cleanup of their own.
    written.setOwns(true);
    // The target is added with no job and no window. The file a.html is never written: folder.file
    // only builds a path, and the target needs no more than that here.
    Job::addTarget(nullptr, &written, u(folder.file("a.html")).c_str(),
                   Job::kAddFile | Job::kAddNoListView, nullptr);
    batchwizclass2 options;
    ASSERT_EQ(saveTargetListAsXml(written, &options, StrStoreW(u(folder.file("LIST.LST")).c_str()),
                                  nullptr),
              0);
    form->addDroppedPaths({q(folder.file("LIST.LST"))});
    // The row is the a.html target from inside the list. Had the drop been taken as a plain file,
    // the row would be LIST.LST itself.
    EXPECT_EQ(rowTexts(), std::vector<std::u16string>{u(folder.file("a.html"))});
    EXPECT_EQ(wizard().currentListFile.view(), u(folder.file("LIST.LST")));
    EXPECT_EQ(form->windowTitle().toStdU16String(),
              u"Tessaline Pro Batch Wizard - " + u(folder.file("LIST.LST")));

    // Two lists are two file targets; a path far past 256 characters is taken whole.
    const std::string deep = folder.path() + "/" + std::string(200, 'd') + "/" +
                             std::string(200, 'e');
    std::filesystem::create_directories(deep);
    const std::string longFile = deep + "/page.html";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(folder.file("x.lst"))),
                  QUrl::fromLocalFile(q(folder.file("y.LST"))), QUrl::fromLocalFile(q(longFile)),
                  QUrl::fromLocalFile(q(deep))});
    // In real use a widget gets a drop only after it has accepted the drag, so both events are
    // sent in that order. sendEvent returns after the event is handled, so the result can be read
    // on the next line.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    // The a.html row from the opened list stays and the four dropped paths join it: 1 + 4 = 5.
    // With several paths in the drop, the two .lst files are not opened.
    EXPECT_EQ(model().rowCount(), 5);
    std::vector<std::u16string> texts = rowTexts();
    // The order of the rows is not the matter here, so both sides are sorted before they are
    // compared.
    std::sort(texts.begin(), texts.end());
    std::vector<std::u16string> expected = {u(folder.file("a.html")), u(folder.file("x.lst")),
                                            u(folder.file("y.LST")), u(longFile), u(deep)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(form->targetList().isUnchanged());
}

TEST_F(BatchWizardWindow, DeleteSelectsTheNextRowAndAsksFirst)
{
    QStringList paths;
    for (const char *name : {"1.html", "2.html", "3.html"})
        paths << q(folder.file(name));
    form->addDroppedPaths(paths);
    ASSERT_EQ(model().rowCount(), 3);
    // Adding the paths changed the list. The mark is set back so that the later checks show only
    // what the delete did.
    form->targetList().setUnchanged(true);

    // Without a selection the click ends in a message and no row is touched.
    form->TargetListView->clearSelection();
    form->TargetDeleteClick();
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: First Select Targets to Delete"));

    selectRows({0, 1});
    // In this question 101 keeps the targets and 100 deletes them. A refusal must leave the rows
    // and the unchanged mark as they were.
    presenter.answer(101); // "Do&n't Delete"
    form->TargetDeleteClick();
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Delete 2 Selected Targets?"));
    EXPECT_EQ(presenter.dialogs.back().footer, QStringLiteral("This operation cannot be undone."));
    EXPECT_EQ(model().rowCount(), 3);
    EXPECT_TRUE(form->targetList().isUnchanged());

    selectRows({2});
    presenter.answer(100);
    // The text is read before the delete, as rows may shift afterwards. Row 2 of the rows 0 to 2
    // goes, so this target at row 1 becomes the last one and should take over the selection.
    const std::u16string second = rowTexts()[1];
    form->TargetDeleteClick();
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Delete Selected Target?"));
    EXPECT_EQ(model().rowCount(), 2);
    EXPECT_EQ(form->targetList().getInArray(), 2u);
    EXPECT_FALSE(form->targetList().isUnchanged());
    // The last row went: the new last row is selected.
    ASSERT_EQ(form->selectedTargets().size(), 1u);
    EXPECT_EQ(form->selectedTargets()[0]->text.view(), second);

    // With every row deleted there is no next row to select, so the selection has to end up empty.
    form->TargetSelectAllClick();
    presenter.answer(100);
    form->TargetDeleteClick();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(form->selectedTargets().empty());
    EXPECT_EQ(form->statusText(), QStringLiteral("0 targets."));
}

TEST_F(BatchWizardWindow, FlagsOnTheSelectionAndOnAll)
{
    // The folder is really made on disk, while a.html stays a mere path and still counts as a
    // file.
    const std::string sub = folder.path() + "/sub";
    std::filesystem::create_directories(sub);
    form->addDroppedPaths({q(folder.file("a.html")), q(sub)});
    form->targetList().setUnchanged(true);
    // Full Target order: the folder first; it got I from the wizard option.
    ASSERT_EQ(rowTexts(TargetListModel::FlagsColumn), (std::vector<std::u16string>{u"DI", u"F"}));

    // Row 1 is the file, as the folder stands first. A flag that does not apply to a file must not
    // mark the list as changed either, or the user would be asked to save nothing.
    selectRows({1});
    form->setTargetFlags(kSetSubfolders);
    EXPECT_TRUE(form->targetList().isUnchanged()); // I on a file changes nothing
    form->setTargetFlags(kSetNeverValidate);
    EXPECT_EQ(rowTexts(TargetListModel::FlagsColumn), (std::vector<std::u16string>{u"DI", u"FN"}));
    EXPECT_FALSE(form->targetList().isUnchanged());

    selectRows({0});
    // Both changes go in one call: the folder loses its I, so DI becomes D, and its Proc column
    // turns to No. The unselected file keeps FN and Yes.
    form->setTargetFlags(kClearSubfolders | kClearProcess);
    EXPECT_EQ(rowTexts(TargetListModel::FlagsColumn), (std::vector<std::u16string>{u"D", u"FN"}));
    EXPECT_EQ(rowTexts(TargetListModel::ProcColumn), (std::vector<std::u16string>{u"No", u"Yes"}));

    // Sorted by Proc, a Process change moves the row.
    form->sortByColumn(TargetListModel::ProcColumn); // first state: descending
    const std::vector<std::u16string> byProc = rowTexts(TargetListModel::ProcColumn);
    form->setProcessOnAll(false);
    EXPECT_EQ(rowTexts(TargetListModel::ProcColumn), (std::vector<std::u16string>{u"No", u"No"}));
    // Both rows are at No already, so the second call has nothing to alter. The mark is set back
    // first to show that such a call is not taken for an edit.
    form->targetList().setUnchanged(true);
    form->setProcessOnAll(false);
    EXPECT_TRUE(form->targetList().isUnchanged());
    EXPECT_EQ(byProc.size(), 2u);
}

TEST_F(BatchWizardWindow, FolderAddressAndDropsReachAHeadlessReadOfTheSavedList)
{
    // A generated folder, an address of the test server and dropped files.
    const std::string site = folder.path() + "/site";
    std::filesystem::create_directories(site + "/deep");
    for (const char *name : {"index.html", "deep/page.htm", "style.css"})
        folder.write(std::string("site/") + name, "<p>x</p>");
    // The server runs within the test, so the address can be fetched without any outside network.
    TestWebServer server;
    server.route("/docs/page.html",
                 [](const TestWebServer::Request &) { return TestWebServer::text("<p>x</p>"); });

    files.folderAnswers.push_back(q(site));
    form->TargetAddFolderClick();
    // The steps run in the order they are queued. One click on TargetAddURL opens the address
    // dialog, then the question, then the properties, and returns only after the last is closed,
    // so all three answers must be ready beforehand.
    dialogs.then(enterAddress(server.url("/docs/page.html")));
    presenter.answer(IDYES); // crawl it: Follow links goes on in the properties
    dialogs.then([](QDialog &dialog) {
        auto &properties = dynamic_cast<TWizardPropertiesForm &>(dialog);
        EXPECT_EQ(properties.WizardPropertiesPageControl->currentWidget(),
                  properties.FollowLinksSheet);
        EXPECT_TRUE(properties.FollowLinksCheckBox->isChecked());
        // The limit is the folder of the address: for /docs/page.html it ends in /docs/, which
        // keeps the crawl from leaving that folder.
        EXPECT_TRUE(properties.LimitToEdit->text().endsWith(QStringLiteral("/docs/")));
        properties.OKBtnClick();
    });
    form->TargetAddURLClick();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Edit Properties?"));
    form->addDroppedPaths({q(site + "/index.html"), q(site + "/style.css"),
                           q(site + "/deep/page.htm")});
    // The folder, the address and the three dropped files make five rows. The files lie inside the
    // added folder, yet they are not counted as duplicates of it.
    ASSERT_EQ(model().rowCount(), 5);
    EXPECT_EQ(rowTexts(TargetListModel::FlagsColumn)[0], u"UL");

    // Sort by Target twice (the second click turns the order round), flag and delete.
    form->sortByColumn(TargetListModel::TargetColumn);
    const std::vector<std::u16string> once = rowTexts(TargetListModel::TargetColumn);
    form->sortByColumn(TargetListModel::TargetColumn);
    std::vector<std::u16string> twice = rowTexts(TargetListModel::TargetColumn);
    // Kinds keep their ranks; within the files the order turns round.
    EXPECT_NE(once, twice);
    // The row is looked up by name because its position depends on the sort. The Target column
    // shows the bare file name here, not the whole path. Were the name absent, the index would
    // equal the row count, one past the last row.
    const int css = [&] {
        const std::vector<std::u16string> names = rowTexts(TargetListModel::TargetColumn);
        return int(std::find(names.begin(), names.end(), u"style.css") - names.begin());
    }();
    selectRows({css});
    form->setTargetFlags(kSetNeverValidate | kClearProcess);
    // The rows are read afresh after the flag change, so the index is the current one when the
    // delete uses it.
    const int page = [&] {
        const std::vector<std::u16string> names = rowTexts(TargetListModel::TargetColumn);
        return int(std::find(names.begin(), names.end(), u"page.htm") - names.begin());
    }();
    selectRows({page});
    presenter.answer(100);
    form->TargetDeleteClick();
    ASSERT_EQ(model().rowCount(), 4);

    // Save through the dialog; a headless read gets the same targets.
    files.saveAnswers.push_back(q(folder.file("saved"))); // "lst" is added
    form->FileSaveAsClick();
    EXPECT_EQ(form->statusText(), QStringLiteral("Target list saved."));
    EXPECT_TRUE(form->targetList().isUnchanged());
    EXPECT_EQ(wizard().currentListFile.view(), u(folder.file("saved.lst")));
    EXPECT_EQ(wizard().recentLists.entry(0)->text().view(), u(folder.file("saved.lst")));

    WizardTargetList read;
    read.setOwns(true);
    OpaqueOwner<batchwizclass2> readOptions;
    ASSERT_EQ(parseTargetList(read, readOptions, StrStoreW(u(folder.file("saved.lst")).c_str()),
                              nullptr, nullptr),
              0);
    // The file has to keep the order, the texts and the whole flag words, as contentsOf compares
    // all three.
    EXPECT_EQ(contentsOf(read), contentsOf(form->targetList()));
    const auto contents = contentsOf(read);
    // The text of a target is the full path, unlike the short name in the Target column, so the
    // search uses the whole path here.
    const auto cssTarget = std::find_if(contents.begin(), contents.end(), [&](const auto &entry) {
        return entry.first == u(site + "/style.css");
    });
    // Reading through the end iterator would be undefined, so the test stops if the target was
    // lost on the way.
    ASSERT_NE(cssTarget, contents.end());
    // These are the flags set on the row before the save: Never Validate on and Process off.
    // Seeing both here shows that set and cleared bits alike survive the file.
    EXPECT_TRUE(cssTarget->second & Target::kNeverValidate);
    EXPECT_FALSE(cssTarget->second & Target::kProcess);
}

TEST_F(BatchWizardWindow, BadInputStaysWhole)
{
    // 10,000 dropped files.
    QStringList paths;
    // None of these paths exists on disk; the number of them is what counts.
    for (int i = 0; i < 10000; ++i)
        paths << q(folder.path() + "/drop/" + std::to_string(i) + ".html");
    form->addDroppedPaths(paths);
    EXPECT_EQ(model().rowCount(), 10000);
    EXPECT_EQ(form->statusText(), QStringLiteral("10000 targets."));

    // An address of 64 KB: its row shows a shortened name and paints.
    const std::u16string address = u"http://127.0.0.1/" + std::u16string(64 * 1024, u'a');
    ASSERT_EQ(Job::addTarget(nullptr, &form->targetList(), address.c_str(), Job::kAddUrl, form.get()),
              Job::kAdded);
    // The address stands in row 0, ahead of the 10,000 files, so its shortened name is found
    // there.
    const std::u16string shown = rowTexts(TargetListModel::TargetColumn)[0];
    EXPECT_LE(shown.size(), 90u);
    form->resize(700, 500);
    // grab renders the window into a pixmap, which makes the rows paint without waiting for a
    // paint event.
    EXPECT_FALSE(form->grab().isNull());

    // A folder that is a dangling symbolic link.
    const std::string dangling = folder.path() + "/gone";
    // A symbolic link may be made before its target exists, and never-was is never created, so the
    // link leads nowhere.
    std::filesystem::create_directory_symlink(folder.path() + "/never-was", dangling);
    files.folderAnswers.push_back(q(dangling));
    form->TargetAddFolderClick();
    form->addDroppedPaths({q(dangling), q(dangling + "/x.html")});
    // The sum is 10,000 files, the long address, the link added as a folder, and the two dropped
    // paths: 10,000 + 1 + 1 + 2 = 10,004. The link dropped after it was added through the folder
    // dialog is thus not refused as a duplicate.
    EXPECT_EQ(model().rowCount(), 10004);
    EXPECT_FALSE(form->grab().isNull());
}

TEST_F(BatchWizardWindow, HundredThousandTargetsShowAndSortWhileATimerFires)
{
    WizardTargetList written;
    written.setOwns(true);
    for (int i = 0; i < 100000; ++i) {
        const std::u16string path = u(folder.path() + "/f" + std::to_string(i % 100) + "/p" +
                                      std::to_string(i) + ".html");
        // The targets are built by hand and handed to the owning list, which deletes them. The
        // remainder i % 100 spreads them over 100 folders with 1,000 files each.
        auto *target = new Target(nullptr);
        target->flags |= Target::kFile;
        target->setString(path.c_str(), Target::kStringText);
        written.add(target);
    }
    batchwizclass2 options;
    const std::string list = folder.file("big.lst");
    ASSERT_EQ(saveTargetListAsXml(written, &options, StrStoreW(u(list).c_str()), nullptr), 0);

    int ticks = 0;
    // A timer with interval 0 fires whenever the event loop gets its turn, so ticks measures
    // whether the loop still runs. The timer is declared after ticks and therefore destroyed
    // before it, which keeps the captured reference valid.
    QTimer timer(form.get());
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(0);
    ASSERT_EQ(form->openListFile(u(list).c_str(), 4), 0);
    EXPECT_EQ(model().rowCount(), 100000);
    EXPECT_EQ(form->statusText(), QStringLiteral("100000 targets."));
    form->sortByColumn(TargetListModel::TargetColumn);
    // Events run between the sorts, so that work queued by the first gets a turn before the second
    // begins.
    QCoreApplication::processEvents();
    form->sortByColumn(TargetListModel::ResultsColumn);
    // Three ticks show that the loop still goes round after the load and both sorts. Only then are
    // the rows counted again and painted.
    ASSERT_TRUE(runEventsUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(model().rowCount(), 100000);
    EXPECT_FALSE(form->grab().isNull());
}

TEST_F(BatchWizardWindow, SaveQuestionStopsOrGoesOn)
{
    form->addDroppedPaths({q(folder.file("a.html"))});
    // Cancel has to stop the whole New command, not just the save: the row stays.
    presenter.answer(IDCANCEL);
    form->FileNewClick();
    EXPECT_EQ(model().rowCount(), 1);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Save Batch Wizard Target List?"));
    EXPECT_EQ(ScriptedPresenter::captions(presenter.dialogs[0]),
              (QStringList{QStringLiteral("&Save"), QStringLiteral("Do&n't Save"),
                           QStringLiteral("Cancel")}));

    presenter.answer(101);
    form->FileNewClick();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(form->targetList().isUnchanged());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessaline Pro Batch Wizard"));

    // An unchanged list asks nothing.
    form->FileNewClick();
    // The first two clicks asked one question each. The third finds an unchanged list and adds
    // none, so the count stays at two.
    EXPECT_EQ(presenter.dialogs.size(), 2u);
}

TEST_F(BatchWizardWindow, OpenListModesAndAFailedOpen)
{
    EXPECT_EQ(form->openListFile(nullptr, 2), 1); // no last list
    // The same call gives 1 the first time and -2 the second, so its result depends on an earlier
    // attempt as well as on its arguments.
    EXPECT_EQ(form->openListFile(nullptr, 2), -2);
    EXPECT_EQ(form->openListFile(u"", 4), 1);
    EXPECT_TRUE(presenter.dialogs.empty());

    form->addDroppedPaths({q(folder.file("kept.html"))});
    // The text breaks off inside a tag, so it cannot be read as XML.
    const std::string bad = folder.write("bad.lst", "<?xml version=\"1.0\"?><vyx");
    presenter.answer(101); // "Do&n't Save"
    // The user has already agreed to drop the edit when the read fails. The open list may
    // therefore be replaced only after the new one has been read in full, or the failure would
    // lose it.
    EXPECT_EQ(form->openListFile(u(bad).c_str(), 4), -1);
    ASSERT_FALSE(presenter.dialogs.empty());
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Cannot Open Target List"));
    // The open list stays, with its unsaved edit.
    EXPECT_EQ(rowTexts(), std::vector<std::u16string>{u(folder.file("kept.html"))});
    EXPECT_FALSE(form->targetList().isUnchanged());
    EXPECT_TRUE(wizard().currentListFile.isEmpty());

    // While the window is marked as running, another list is refused with -3. The mark is taken
    // off again so that the fixture does not close a window that seems to be running.
    form->windowFlags |= TBatchWizardForm::kWindowRunning;
    EXPECT_EQ(form->openListFile(u(bad).c_str(), 4), -3);
    form->windowFlags &= ~TBatchWizardForm::kWindowRunning;
}

TEST_F(BatchWizardWindow, RecentListsMenuShowsFifteen)
{
    EXPECT_TRUE(form->RecentListsMenu->actions().isEmpty());
    for (int i = 0; i < 20; ++i)
        wizard().recentLists.addStringEx2(
            StrStoreW(u("/lists/" + std::to_string(i) + ".lst").c_str()).getString(),
            StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAppend);
    // Entries put straight into the recent lists do not appear in the menu by themselves; it has
    // to be built again.
    form->buildRecentListsMenu();
    const QList<QAction *> items = form->RecentListsMenu->actions();
    ASSERT_EQ(items.size(), 17); // 15, a separator and "Clear Recent List"
    EXPECT_EQ(items[0]->text(), QStringLiteral("/lists/0.lst"));
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("Open \"/lists/0.lst\"."));
    EXPECT_EQ(items.back()->text(), QStringLiteral("Clear Recent List"));

    // The lists are saved before the clear, which is why the next window below can still read them
    // although this menu has been emptied.
    form->saveRecentTargetLists();
    items.back()->trigger();
    EXPECT_TRUE(form->RecentListsMenu->actions().isEmpty());
    EXPECT_EQ(form->statusText(), QStringLiteral("List cleared."));

    // What was kept comes back with the next window: 15 of the 20.
    form.reset();
    makeWindow();
    EXPECT_EQ(wizard().recentLists.getInArray(), 15u);
    EXPECT_EQ(form->RecentListsMenu->actions().size(), 17);
}

TEST_F(BatchWizardWindow, RowsOfTargetsDeletedWhileShuttingDownStay)
{
    form->addDroppedPaths({q(folder.file("a.html")), q(folder.file("b.html"))});
    // During a shutdown the model is to keep its rows when a target goes, so the mark has to be
    // set before the target is removed.
    prg->runtime->shuttingDown = true;
    WizardTargetList &list = form->targetList();
    Target *gone = list[0];
    ASSERT_TRUE(list.removePointer(gone)); // the list owns it: deleted
    // The list now holds one target while the model still counts two rows. The pointer behind row
    // 0 is dead, so data must answer with an invalid value instead of following it.
    EXPECT_EQ(model().rowCount(), 2);
    EXPECT_FALSE(model().data(model().index(0, 0)).isValid()); // not read any more
    // The window has to go while the mark is still set, since one of its rows points to a deleted
    // target. The mark is taken back only afterwards, for the fixture's own cleanup.
    form.reset(); // forgets the rows without reading them
    prg->runtime->shuttingDown = false;
}

// Shown again (Tools > Batch Wizard, F2) while it was behind the main window, the Batch Wizard
// window stayed there. Each showing brings it to the front with the keys.
TEST_F(BatchWizardWindow, ComesToTheFrontEachTimeItIsShown)
{
    QWidget main;
    main.setGeometry(20, 20, 500, 400);
    main.show();
    main.activateWindow();
    // Activation can take a while to arrive from the window system, so it is waited for. If the
    // other window never became active, the check below would prove nothing, hence the ASSERT.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
    ShowBatchWizard(nullptr, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
}

TEST_F(BatchWizardWindow, CommandLineShowsTheListAndStartsNothing)
{
    WizardTargetList written;
    written.setOwns(true);
    Job::addTarget(nullptr, &written, u(folder.file("a.html")).c_str(),
                   Job::kAddFile | Job::kAddNoListView, nullptr);
    batchwizclass2 options;
    const std::string list = folder.file("list.lst");
    ASSERT_EQ(saveTargetListAsXml(written, &options, StrStoreW(u(list).c_str()), nullptr), 0);

    // No window may be open here, so that the queued command has to create one itself.
    form.reset();
    ScopedServiceRegistration<CommandQueueServices> queue(prg->runtime);
    // This puts the window factory in place, so it must come before the command is processed. The
    // factory is set back to null further down, which keeps it from reaching other tests.
    installBatchWizard();
    prg->runtime->postCommand((u"-b0x " + u(list)).c_str(),
                              volatileclass::kCommandAppend);
    ProcessQueuedCommands();
    auto *created = dynamic_cast<TBatchWizardForm *>(batchWizardServices());
    ASSERT_NE(created, nullptr);
    // The command leaves the new window without an owner in this test, so it is taken over here.
    // Locals are destroyed in reverse order, so the window goes before the queue registration.
    std::unique_ptr<TBatchWizardForm> owned(created);
    StartupWindowFactories::createBatchWizard = nullptr;
    EXPECT_TRUE(created->isVisible());
    EXPECT_EQ(created->targetModel().rowCount(), 1);
    EXPECT_EQ(wizard().currentListFile.view(), u(list));
    EXPECT_FALSE(created->isBusy());
    EXPECT_EQ(created->windowFlags.load() & TBatchWizardForm::kWindowRunning, 0u);
}

// A folder or a web address after "-b" (handed over by a second start) joins the open list as a
// target: the list, changed and unsaved, stays open and nothing is asked.
TEST_F(BatchWizardWindow, CommandLineFolderOrAddressBecomesATarget)
{
    form->addDroppedPaths({q(folder.file("kept.html"))});
    std::filesystem::create_directories(folder.file("site"));
    ScopedServiceRegistration<CommandQueueServices> queue(prg->runtime);
    // Both elements must have the same type for the braced list to be deduced, hence the explicit
    // std::u16string.
    for (const std::u16string &target :
         {u(folder.file("site")), std::u16string(u"https://127.0.0.1:9/pages/")})
        prg->runtime->postCommand((u"-b0x " + target).c_str(), volatileclass::kCommandAppend);
    ProcessQueuedCommands();
    // The message is streamed only if the check fails, that is when there is a dialog, so front()
    // is not called on an empty container.
    EXPECT_TRUE(presenter.dialogs.empty()) << presenter.dialogs.front().title.toStdString();
    const std::vector<std::pair<std::u16string, uint32_t>> targets = contentsOf(form->targetList());
    // The count is checked on the vector because the map below would silently merge equal texts.
    ASSERT_EQ(targets.size(), 3u);
    std::map<std::u16string, uint32_t> flags(targets.begin(), targets.end());
    EXPECT_TRUE(flags.count(u(folder.file("kept.html"))));
    // operator[] adds a zero entry for a missing key, so the presence of the target is asserted
    // before its flags are read.
    ASSERT_TRUE(flags.count(u(folder.file("site"))));
    EXPECT_TRUE(flags[u(folder.file("site"))] & Target::kFolder);
    EXPECT_TRUE(flags[u(folder.file("site"))] & Target::kSubfolders);
    ASSERT_TRUE(flags.count(u"https://127.0.0.1:9/pages/"));
    EXPECT_TRUE(flags[u"https://127.0.0.1:9/pages/"] & Target::kUrl);
    EXPECT_EQ(model().rowCount(), 3);
    EXPECT_FALSE(form->targetList().isUnchanged());
    EXPECT_FALSE(form->isBusy());
}

TEST_F(BatchWizardWindow, OpenAndSaveThroughTheirDialogsAndTheRecentLists)
{
    // A list of two targets on disk.
    std::filesystem::create_directories(folder.file("lists"));
    WizardTargetList written;
    written.setOwns(true);
    for (const char *name : {"a.html", "b.html"})
        Job::addTarget(nullptr, &written, u(folder.file(name)).c_str(),
                       Job::kAddFile | Job::kAddNoListView, nullptr);
    batchwizclass2 options;
    const std::string one = folder.file("lists/one.lst");
    ASSERT_EQ(saveTargetListAsXml(written, &options, StrStoreW(u(one).c_str()), nullptr), 0);
    // This leaves an unsaved edit in the open list, so each open asks the save question first.
    form->addDroppedPaths({q(folder.file("kept.html"))});
    wizard().LastOpenDirectory.setString(u(folder.path()).c_str());

    // Cancelled: the open list stays with its edit, nothing asked past the save question.
    presenter.answer(101); // "Do&n't Save"
    // No path is queued for the file dialog, which counts as a cancel. Agreeing to drop the edit
    // must not empty the list before a file has been chosen.
    form->FileOpenClick();
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].title, QStringLiteral("Select Target List to Open"));
    EXPECT_EQ(files.requests[0].folder, q(folder.path())); // no list yet: the last folder
    EXPECT_TRUE(files.requests[0].fileName.isEmpty());
    EXPECT_EQ(files.requests[0].filters.first(),
              QStringLiteral("Vyx Batch Wizard Target List (*.lst)"));
    EXPECT_EQ(rowTexts(), std::vector<std::u16string>{u(folder.file("kept.html"))});
    EXPECT_FALSE(form->targetList().isUnchanged());

    // Chosen without its extension: "lst" is added, the rows come from the list.
    presenter.answer(101);
    files.openAnswers.push_back({q(folder.file("lists/one"))});
    form->FileOpenClick();
    EXPECT_EQ(rowTexts(), (std::vector<std::u16string>{u(folder.file("a.html")),
                                                       u(folder.file("b.html"))}));
    EXPECT_EQ(form->statusText(), QStringLiteral("2 targets."));
    EXPECT_TRUE(form->targetList().isUnchanged());
    EXPECT_EQ(wizard().currentListFile.view(), u(one));
    EXPECT_EQ(wizard().LastOpenListFile.view(), u(one));
    EXPECT_EQ(form->windowTitle(), q("Tessaline Pro Batch Wizard - " + one));
    ASSERT_EQ(form->RecentListsMenu->actions().size(), 3); // the list, a separator, "Clear"
    EXPECT_EQ(form->RecentListsMenu->actions()[0]->text(), q(one));
    EXPECT_FALSE(form->FileSave->isEnabled()); // nothing to save
    // The next open starts at the list itself.
    form->FileOpenClick();
    // The list is unchanged now, so this open went straight to the file dialog, without a save
    // question. It is the third request and is cancelled like the first.
    ASSERT_EQ(files.requests.size(), 3u);
    EXPECT_EQ(files.requests[2].folder, q(folder.file("lists")));
    EXPECT_EQ(files.requests[2].fileName, QStringLiteral("one.lst"));

    // Save writes the named list without a dialog.
    form->addDroppedPaths({q(folder.file("c.html"))});
    EXPECT_TRUE(form->FileSave->isEnabled());
    // The request count stays at three, which shows that a list with a name is written without
    // asking where.
    form->FileSaveClick();
    EXPECT_EQ(files.requests.size(), 3u);
    EXPECT_EQ(form->statusText(), QStringLiteral("Target list saved."));
    EXPECT_TRUE(form->targetList().isUnchanged());
    WizardTargetList read;
    read.setOwns(true);
    OpaqueOwner<batchwizclass2> readOptions;
    ASSERT_EQ(parseTargetList(read, readOptions, StrStoreW(u(one).c_str()), nullptr, nullptr), 0);
    EXPECT_EQ(contentsOf(read), contentsOf(form->targetList()));

    // Save As a new name moves it to the top of the recent lists.
    const std::string two = folder.file("lists/two.lst");
    files.saveAnswers.push_back(q(folder.file("lists/two")));
    form->FileSaveAsClick();
    EXPECT_EQ(files.requests.back().title, QStringLiteral("Save Target List As"));
    EXPECT_EQ(files.requests.back().fileName, QStringLiteral("one.lst"));
    EXPECT_TRUE(std::filesystem::is_regular_file(two));
    EXPECT_EQ(wizard().currentListFile.view(), u(two));
    // The new name goes in front of the old one instead of replacing it.
    ASSERT_EQ(wizard().recentLists.getInArray(), 2u);
    EXPECT_EQ(wizard().recentLists.entry(0)->text().view(), u(two));
    EXPECT_EQ(wizard().recentLists.entry(1)->text().view(), u(one));
    EXPECT_EQ(form->RecentListsMenu->actions()[0]->text(), q(two));

    // Save As over another existing list asks; No writes nothing.
    form->addDroppedPaths({q(folder.file("d.html"))});
    // Size and time are both noted, since a rewrite with the same contents would leave the size as
    // it was.
    const auto before = std::filesystem::last_write_time(one);
    const auto oneSize = std::filesystem::file_size(one);
    presenter.answer(IDNO);
    files.saveAnswers.push_back(q(one));
    // Counting from here leaves out the questions of the earlier steps.
    const size_t asked = presenter.dialogs.size();
    form->FileSaveAsClick();
    ASSERT_EQ(presenter.dialogs.size(), asked + 1);
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: File Already Exists"));
    EXPECT_EQ(std::filesystem::file_size(one), oneSize);
    EXPECT_EQ(std::filesystem::last_write_time(one), before);
    EXPECT_FALSE(form->targetList().isUnchanged());
    EXPECT_EQ(wizard().currentListFile.view(), u(two));

    // A save that cannot be written says so and keeps the list and its name as they were.
    files.saveAnswers.push_back(q(folder.file("no/such/folder/three.lst")));
    form->FileSaveAsClick();
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Cannot Save Target List"));
    EXPECT_TRUE(presenter.dialogs.back().content.contains(q(folder.file("no/such/folder/three.lst"))));
    EXPECT_FALSE(form->targetList().isUnchanged());
    EXPECT_EQ(wizard().currentListFile.view(), u(two));
    // The failed save must not leave part of the missing folder path behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no")));

    // A recent-list item opens its list once the edit is dropped.
    presenter.answer(101);
    // The newest list, two.lst, is item 0, so item 1 is one.lst. It holds a.html, b.html and the
    // c.html added by Save, which makes three rows; d.html was never written and goes with the
    // dropped edit.
    form->RecentListsMenu->actions()[1]->trigger();
    EXPECT_EQ(wizard().currentListFile.view(), u(one));
    EXPECT_EQ(rowTexts().size(), 3u);
    EXPECT_TRUE(form->targetList().isUnchanged());
    // Opening a list already in the recent lists moves it to the front without adding a second
    // entry, so two.lst is now item 1.
    EXPECT_EQ(wizard().recentLists.entry(0)->text().view(), u(one));
    EXPECT_EQ(wizard().recentLists.getInArray(), 2u);

    // A recent list that has gone: the open list stays, and so does its name.
    std::filesystem::remove(two);
    // The open list is unchanged, so no save question comes and no answer is queued. Item 1 is the
    // file just removed.
    form->RecentListsMenu->actions()[1]->trigger();
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Cannot Open Target List"));
    EXPECT_EQ(presenter.dialogs.back().instruction, QStringLiteral("Can't open file."));
    EXPECT_EQ(rowTexts().size(), 3u);
    EXPECT_EQ(wizard().currentListFile.view(), u(one));
}
