/*
 * Drives the commands and inserter items that put text into a document, and compares the whole
 * text, caret, undo steps and messages afterwards. InsertionTest opens a document with known text,
 * focuses its view and triggers the real actions, so each insertion goes the way it does from a
 * menu. The kind of page and the preference bits decide the form of the tags. Commands and
 * inserter items share one memory for Repeat Last, so the order of the calls within a test
 * matters. The last test checks the arguments of a started program through a recording launcher.
 */
#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "appfakes/recordinglauncher.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/menutables.h"
#include "mainwindow/tipform.h"
#include "mainwindowfixture.h"
#include "model/fileinfoclass.h"
#include "model/inserterclass.h"
#include "support/tempfolder.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>

namespace {

class InsertionTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The lambda reads the member whenever it is asked, so a test can change shiftHeld after
        // the set-up.
        form->idleEnvironment.shiftHeld = [this] { return shiftHeld; };
    }
    // A new document with the text in the first view, which has the focus.
    EditorView *openDocument(const std::u16string &text)
    {
        AddNewFileTabParmClass request;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        EditorView *view = form->editView(0);
        view->editDocument()->setText(text);
        // Forgets the insertion of the starting text. An undo in a test then takes back only what
        // the command did and cannot go on to empty the document.
        view->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        view->setFocus();
        EXPECT_EQ(form->focusWidget(), view);
        return view;
    }
    // Selects the first occurrence of the part. Scintilla counts bytes of UTF-8 while QString
    // counts UTF-16 units, so both ends are measured on converted text: "word" in "<p>word</p>"
    // gives 3 and 7, and an "é" before it would move both by one more byte than characters.
    void select(EditorView *view, std::u16string_view part, bool caretAtEnd = true)
    {
        const QString text = view->text();
        const qsizetype at = text.indexOf(QString::fromStdU16String(std::u16string(part)));
        ASSERT_GE(at, 0);
        const int start = int(text.left(at).toUtf8().size());
        const int end = start + int(QString::fromStdU16String(std::u16string(part)).toUtf8().size());
        // SCI_SETSEL takes the anchor first and the caret second, so swapping the two puts the
        // caret at the front of the same selection.
        view->SendScintilla(QsciScintillaBase::SCI_SETSEL, caretAtEnd ? start : end,
                            caretAtEnd ? end : start);
    }
    void run(ActionId id) { form->commands().action(id)->trigger(); }
    std::string textOf(EditorView *view) { return view->text().toStdString(); }
    std::string statusText()
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
    // Switches the HTML inserter on before looking it up, since UpdateInserters loads only
    // inserters whose bit is set. Tests also call it just to have the bar built.
    inserterclass &tagInserter()
    {
        prg->interfaceSettings->TextInserterFlags |= 0x1;
        form->UpdateInserters();
        inserterclass *inserter = findInserterByType(&makeInserters(*prg->runtime), 0x1, 1);
        EXPECT_NE(inserter, nullptr);
        return *inserter;
    }
    // Finds the first item with exactly this caption, passing over entries that have none. On a
    // miss the test is marked as failed and the first item is returned, because a reference has to
    // refer to something.
    ticlass &itemCaptioned(inserterclass &inserter, std::u16string_view caption)
    {
        for (uint32_t i = 0; i < inserter.items->getCount(); ++i) {
            ticlass *item = inserter.items->getAt(i);
            if (item != nullptr && item->caption != nullptr && item->caption->view() == caption)
                return *item;
        }
        ADD_FAILURE() << "no item captioned so";
        return *inserter.items->getAt(0);
    }

    bool shiftHeld = false;
};

constexpr std::u16string_view kXhtmlPage =
    u"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<p>word</p>\n";

} // namespace

TEST_F(InsertionTest, BoldFollowsThePageKindAndTheUpperCasePreference)
{
    // This bit is the preference for upper-case tags; it also applies to the digits of an inserted
    // colour.
    prg->preferences->Flags40 |= 0x400;
    EditorView *view = openDocument(u"<p>word</p>\n");
    select(view, u"word");
    run(ActionId::TagsBold);
    EXPECT_EQ(textOf(view), "<p><B>word</B></p>\n");
    EXPECT_EQ(view->selectedText().toStdString(), "word");
    int line = 0;
    int column = 0;
    view->getCursorPosition(&line, &column);
    // "<p><B>word" is 3 + 3 + 4 = 10 characters, so the caret is still behind the word, where it
    // was before the tags went in.
    EXPECT_EQ(column, 10) << "the caret stays on its side of the selection";
    view->undo();
    EXPECT_EQ(textOf(view), "<p>word</p>\n") << "one undo step";

    view->editDocument()->setText(kXhtmlPage);
    // Selects with the caret in front this time. The page's XHTML form also wins over the
    // upper-case preference, so the tags come out as <b>.
    select(view, u"word", false);
    run(ActionId::TagsBold);
    EXPECT_NE(textOf(view).find("<p><b>word</b></p>"), std::string::npos) << textOf(view);
    view->getCursorPosition(&line, &column);
    // "<p><b>" is 6 characters long, which leaves the caret just before the word.
    EXPECT_EQ(column, 6) << "the caret stays before the word";
    run(ActionId::TagsBreak);
    EXPECT_NE(textOf(view).find("<br />"), std::string::npos);
}

// Each paragraph leaves the caret between its tags, so the next one lands inside it and the text
// shows how often the command ran. The notice appears at the second identical command in a row,
// not at the first.
TEST_F(InsertionTest, RepeatLastRepeatsAndOffersItsNoticeOnce)
{
    EditorView *view = openDocument(u"");
    run(ActionId::TagsRepeatLast);
    EXPECT_EQ(statusText(), "The repeat last text insertion command is not currently available.");

    run(ActionId::TagsParagraph);
    EXPECT_EQ(TQvTipForm::currentNotice(), nullptr);
    run(ActionId::TagsParagraph);
    ASSERT_NE(TQvTipForm::currentNotice(), nullptr) << "the same command twice in a row";
    TQvTipForm::currentNotice()->close();
    EXPECT_EQ(textOf(view), "<p><p></p></p>");
    run(ActionId::TagsRepeatLast);
    EXPECT_EQ(textOf(view), "<p><p><p></p></p></p>");
    // Once Repeat Last has been used, the bit for this notice is clear, so the hint is not offered
    // again.
    EXPECT_EQ(prg->interfaceSettings->TipFlags & 0x4000000u, 0u) << "F4 users are not told";
    view->undo();
    EXPECT_EQ(textOf(view), "<p><p></p></p>");
}

// Both a simple tag and a declaration are tried, and the text must survive both. The first box is
// compared word for word.
TEST_F(InsertionTest, ReadOnlyDocumentRefusesWithABox)
{
    EditorView *view = openDocument(u"<p>word</p>");
    view->editDocument()->setReadOnly(true);
    select(view, u"word");
    run(ActionId::TagsBold);
    run(ActionId::TagsXHTML10Strict);
    EXPECT_EQ(textOf(view), "<p>word</p>");
    ASSERT_FALSE(presenter.dialogs.empty());
    EXPECT_EQ(presenter.dialogs[0].title.toStdString(), "Tessaline: Read Only");
    EXPECT_EQ(presenter.dialogs[0].instruction.toStdString(), "Can't insert text.");
    EXPECT_EQ(presenter.dialogs[0].content.toStdString(),
              "Document is read only. Cannot insert text.");
}

TEST_F(InsertionTest, DeclarationIsOneStepOfThreeLines)
{
    EditorView *view = openDocument(u"");
    run(ActionId::TagsXHTML10Strict);
    EXPECT_EQ(textOf(view),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n");
    // The three lines count as a single command. Had each been recorded separately, the notice for
    // a repeated command could have appeared.
    EXPECT_EQ(TQvTipForm::currentNotice(), nullptr) << "one command, recorded once";
    view->undo();
    EXPECT_EQ(textOf(view), "");
    run(ActionId::TagsWMLPrologue);
    EXPECT_NE(textOf(view).find("\"http://www.wapforum.org/DTD/wml_1.2.xml\">\n"),
              std::string::npos);
}

// The two formats are set on purpose to one valid and one invalid picture. The date part still
// goes in, and an error text takes the place of the time alone.
TEST_F(InsertionTest, DatesFollowTheLibraryPicturesAndShowTheirSamples)
{
    EditorView *view = openDocument(u"");
    const int32_t handle = editorConfigHandle();
    ASSERT_GE(handle, 0);
    // The dashes are quoted, so they are copied as they stand between year, month and day.
    ASSERT_GE(vyxFn.VyxSetStringW(handle, vyx::kCfgDateFormat, u"yyyy'-'MM'-'dd"), 0);
    ASSERT_GE(vyxFn.VyxSetStringW(handle, vyx::kCfgTimeFormat, u"'unterminated"), 0);
    run(ActionId::TagsDateTimeDateTime);
    const std::string text = textOf(view);
    // The date changes from day to day, so only the length is compared: 10 characters of date and
    // 37 of error text make 47. The sample date is there for its length alone.
    ASSERT_EQ(text.size(), std::string("2026-01-01 error getting time or in time format").size())
        << text;
    EXPECT_EQ(text.substr(10), " error getting time or in time format");

    // The captions carry samples in quotes and are written when the menu is about to show, so the
    // signal has to be sent before they are read.
    emit form->commands().menu(MenuId::TagsInsertTimeDate)->aboutToShow();
    const QString caption = form->commands().action(ActionId::TagsDateTimeDate)->text();
    EXPECT_TRUE(caption.startsWith(u'"')) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(QStringLiteral("\"\t(&Date Only)"))) << caption.toStdString();
    const QString last = form->commands().action(ActionId::TagsDateTimeDateTime3)->text();
    EXPECT_TRUE(last.startsWith(u'"') && last.endsWith(u'"')) << last.toStdString();
}

TEST_F(InsertionTest, ColourGoesInAsItsHexadecimalValue)
{
    prg->preferences->Flags40 |= 0x400;
    EditorView *view = openDocument(u"");
    // Each part becomes two hexadecimal digits in the order red, green, blue: 12, AB and EF.
    form->insertColor(QColor(0x12, 0xab, 0xef));
    EXPECT_EQ(textOf(view), "#12ABEF") << "the upper-case preference applies to colours";
}

TEST_F(InsertionTest, InserterItemClosesEmptyElementsInXhtmlPages)
{
    prg->preferences->Flags40 |= 0x400;
    inserterclass &inserter = tagInserter();
    EditorView *view = openDocument(u"<p></p>\n");
    view->setCursorPosition(0, 3);
    form->ExecuteInserterItem(inserter, itemCaptioned(inserter, u"<br>"));
    EXPECT_EQ(textOf(view), "<p><BR></p>\n");

    view->editDocument()->setText(kXhtmlPage);
    view->setCursorPosition(2, 3);
    form->ExecuteInserterItem(inserter, itemCaptioned(inserter, u"<br>"));
    // The XHTML page adds the closing " /", but the item keeps the upper case of the preference,
    // unlike the Bold command, which switches to lower case in such a page.
    EXPECT_NE(textOf(view).find("<p><BR />word</p>"), std::string::npos) << textOf(view);

    // Repeat Last runs the item again; a reload forgets it.
    run(ActionId::TagsRepeatLast);
    EXPECT_NE(textOf(view).find("<BR /><BR />"), std::string::npos) << textOf(view);
    run(ActionId::OptionsTagInserterReload);
    // -1 means that there is nothing to repeat, which the command then reports in the status bar
    // instead of inserting.
    EXPECT_EQ(form->repeatLastKind(), -1);
    run(ActionId::TagsRepeatLast);
    EXPECT_EQ(statusText(), "The repeat last text insertion command is not currently available.");
}

TEST_F(InsertionTest, InserterItemWrapsAndShowsItsHint)
{
    inserterclass &inserter = tagInserter();
    EditorView *view = openDocument(u"word");
    select(view, u"word");
    ticlass &paragraph = itemCaptioned(inserter, u"<p>");
    form->ExecuteInserterItem(inserter, paragraph);
    EXPECT_EQ(textOf(view), "<p>word</p>");

    auto *toolbar = form->findChild<QToolBar *>(QStringLiteral("TagInserterMenuSPX"));
    ASSERT_NE(toolbar, nullptr);
    // The hint is shown as the bar's title. Passing nullptr for the item brings back the
    // inserter's own name.
    form->ShowInserterItemHint(inserter, &paragraph);
    EXPECT_EQ(toolbar->windowTitle().toStdString(), "A paragraph.");
    form->ShowInserterItemHint(inserter, nullptr);
    EXPECT_EQ(toolbar->windowTitle().toStdString(), "HTML Inserter");
}

TEST_F(InsertionTest, InserterBarCloseButtonClearsItsBit)
{
    tagInserter();
    auto *toolbar = form->findChild<QToolBar *>(QStringLiteral("TagInserterMenuSPX"));
    ASSERT_NE(toolbar, nullptr);
    // The close button is the last action of the bar. It clears the bit itself, while the check
    // mark in the View menu follows when that menu is about to show.
    toolbar->actions().last()->trigger();
    EXPECT_EQ(prg->interfaceSettings->TextInserterFlags & 0x1u, 0u);
    emit form->commands().menu(MenuId::ViewInserters)->aboutToShow();
    EXPECT_FALSE(form->commands().action(ActionId::ViewTagInserter)->isChecked());
}

TEST_F(InsertionTest, InserterProgramGetsTheSelectionAsOneArgument)
{
    TempFolder folder;
    const std::string page = folder.write("page.html", "<p>x</p>\n");
    RecordingLauncher launcher;
    AddNewFileTabParmClass request;
    request.fileName.setString(QString::fromStdString(page).toStdU16String().c_str());
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    EditorView *view = form->editView(0);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    view->setFocus();

    ticlass item;
    item.extra = new ticlass::tiextraclass;
    item.extra->shellexecute = new StrStoreW(u"/usr/bin/true");
    // %1 becomes the path of the page and %2 the selected text. %2 has no quotes around it, yet a
    // selection with spaces and quotes must still arrive as one argument, which makes three in
    // all.
    item.extra->shellparams = new StrStoreW(u"--open %2 \"%1\"");
    item.flags = ticlass::kSeparator; // the program only
    inserterclass &inserter = tagInserter();
    struct Case
    {
        std::u16string selection;
        std::string expected; // the second argument; empty: the page's folder and the text
    };
    // The first text is taken as a file name and gets the page's folder and a slash in front, with
    // its quotes, spaces and signs unchanged. The second is a web address and is passed on as it
    // is.
    const Case cases[] = {
        {u"-rf \"a b\"; $(touch x) `y`", ""},
        {u"http://example.org/?q=$(x)&r='1'", "http://example.org/?q=$(x)&r='1'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.selection).toStdString());
        view->setText(QString::fromStdU16String(c.selection));
        view->selectAll();
        // Clearing the record first makes the count of 1 below stand for this run alone.
        launcher.started.clear();
        form->ExecuteInserterItem(inserter, item);
        ASSERT_EQ(launcher.started.size(), 1u) << statusText();
        const QStringList &arguments = launcher.started[0].second;
        ASSERT_EQ(arguments.size(), 3) << arguments.join(u'|').toStdString();
        EXPECT_EQ(arguments[0].toStdString(), "--open");
        const std::string expected =
            c.expected.empty() ? folder.path() + "/" + QString::fromStdU16String(c.selection).toStdString()
                               : c.expected;
        EXPECT_EQ(arguments[1].toStdString(), expected);
        EXPECT_EQ(arguments[2].toStdString(), page);
    }

    // A value that must be an existing file and is none starts nothing.
    item.extra->shellflags = ticlass::tiextraclass::kPathsMustExist;
    view->setText(QStringLiteral("missing.txt"));
    view->selectAll();
    launcher.started.clear();
    form->ExecuteInserterItem(inserter, item);
    EXPECT_TRUE(launcher.started.empty());
    // rfind with position 0 can only match at the very start, so this tests the beginning of the
    // message; the path that follows depends on the temporary folder.
    EXPECT_EQ(statusText().rfind("shellexecute failed; reason: file does not exist: ", 0), 0u)
        << statusText();
    EXPECT_TRUE(QString::fromStdString(statusText()).endsWith(QStringLiteral("/missing.txt")));
}
