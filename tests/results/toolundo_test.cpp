#include "resultsfixture.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/modaldialog.h"
#include "app/ui/taskdialog.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/fileencodingdialog.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/filedialogs.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The check the window's activation and the file watcher queue: every open document.
constexpr uint32_t kCheckOnActivation = 0x64;
constexpr int32_t kWestern = 1252;
constexpr uint32_t kSplitView = 0x8000; // Flags40

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Save As dialog answers the one name it is given.
class SaveAsAnswer : public FileDialogs
{
public:
    bool open(QWidget *, const FileDialogRequest &, QStringList &, int &) override { return false; }
    bool save(QWidget *, const FileDialogRequest &, QString &file, int &) override
    {
        file = name;
        return !name.isEmpty();
    }
    QString name;
};

class ToolUndoTest : public ActiveResultsWindowTest
{
protected:
    void beforeShown() override
    {
        // No start-up tips: the keys go to the main window.
        prg->interfaceSettings->TipFlags &= ~0x2u;
        auto answer = std::make_unique<SaveAsAnswer>();
        saveAs = answer.get();
        form->documentTabsController()->setFileDialogs(std::move(answer));
    }
    // Save As (or Save with Encoding, in the code page) to the name in the test's folder.
    void saveUnder(const std::string &name, int32_t codePage = -1)
    {
        const QString path = QString::fromStdString(folder.file(name));
        saveAs->name = path;
        form->documentTabsController()->encodingDialog().runModal =
            [path, codePage](TFileEncodingDlg &shown) {
                if (codePage >= 0)
                    shown.SelectEncoding(codePage);
                shown.pathBox()->setText(path);
                return static_cast<int>(QDialog::Accepted);
            };
        if (codePage >= 0)
            form->commands().action(ActionId::FileSaveWithEncoding)->trigger();
        else
            press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }
    int questionsContaining(const QString &text) const
    {
        int count = 0;
        for (const TaskDialogRequest &dialog : presenter.dialogs)
            count += dialog.content.contains(text) || dialog.instruction.contains(text);
        return count;
    }
    QString tabText() const
    {
        return form->tabControl(0)->tabText(form->tabControl(0)->currentIndex());
    }
    static std::string utf8(const std::u16string &text)
    {
        return QString::fromStdU16String(text).toStdString();
    }

    void undoWhileAnotherProgramWrites(bool reload);

    static constexpr const char *kPage = "<html><head><title>caf\xC3\xA9</title></head>\n"
                                         "<body><p>one<p>two <b>bold</body></html>\n";
    SaveAsAnswer *saveAs = nullptr;
};

} // namespace

// Pretty Print/Fix, Save As new.html and Undo of the tool put the document back on t1.html:
// the title said t1.html, the next Save overwrote the file the user had saved away from, and
// with Save with Encoding the undo brought the old code page back. With a Save before the
// Save As, the undo also asked about "t1.html" as changed on disk, though only the editor had
// written it. The undo changes the text only.
TEST_F(ToolUndoTest, UndoOfAToolChangesTheTextNotTheFileItIsSavedToNorItsEncoding)
{
    struct Case
    {
        const char *name;
        bool saveFirst;   // Ctrl+S before the Save As
        int32_t codePage; // Save with Encoding in this code page; -1 Save As
    };
    const Case cases[] = {
        {"tool, save as, undo", false, -1},
        {"tool, save, save as, undo", true, -1},
        {"tool, save with encoding, undo", false, kWestern},
    };
    presenter.defaultResult = kFirstCustomButtonResult + 1; // No to any change question
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        const std::string first = "t" + std::to_string(++n) + ".html";
        const std::string second = "new" + std::to_string(n) + ".html";
        fileinfoclass *page = open(first, kPage);
        ASSERT_NE(page, nullptr);
        const std::u16string before = page->editDocument->text();
        press(Qt::Key_F12); // Pretty Print/Fix
        fileinfoclass *tidied = form->GetCurrentFileInfo();
        ASSERT_NE(tidied, page);
        if (c.saveFirst)
            press(Qt::Key_S);
        const std::string firstOnDisk = fileText(folder.file(first));
        saveUnder(second, c.codePage);
        ASSERT_EQ(toQString(tidied->path), QString::fromStdString(folder.file(second)));
        ASSERT_FALSE(tidied->editDocument->isModified());

        presenter.answer(IDYES); // "Undo the last major change or tool?"
        press(Qt::Key_Z);
        ASSERT_EQ(form->GetCurrentFileInfo(), page) << "the tool undone";
        form->CheckForFileTimeChange(kCheckOnActivation);
        EXPECT_EQ(questionsContaining(QStringLiteral("has changed on disk")), 0);
        EXPECT_EQ(page->editDocument->text(), before);
        EXPECT_EQ(toQString(page->path), QString::fromStdString(folder.file(second)));
        EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(second)))
            << form->windowTitle().toStdString();
        EXPECT_TRUE(tabText().contains(QString::fromStdString(second))) << tabText().toStdString();

        // The next save writes the undone text to the new name, in the code page chosen.
        press(Qt::Key_S);
        EXPECT_FALSE(page->editDocument->isModified());
        EXPECT_EQ(fileText(folder.file(first)), firstOnDisk) << "the file saved away from";
        const std::string written = fileText(folder.file(second));
        if (c.codePage == kWestern)
            EXPECT_NE(written.find("caf\xE9"), std::string::npos) << written;
        else
            EXPECT_EQ(written, utf8(before));
        EXPECT_EQ(page->requestedCodePage,
                  c.codePage == kWestern ? kWestern : tidied->requestedCodePage);
        EXPECT_EQ(questionsContaining(QStringLiteral("has changed on disk")), 0);
        EXPECT_EQ(questionsContaining(QStringLiteral("Overwrite changes on disk?")), 0);
    }
}

// Redo after undoing a tool warned "You will lose your changes if you redo" though the user
// had changed nothing; once the user types, the warning comes.
TEST_F(ToolUndoTest, RedoWarnsOfLostChangesOnlyWhenTheUserChangedTheText)
{
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed after the undo" : "nothing typed");
        presenter.dialogs.clear();
        fileinfoclass *page = open(typed ? "typed.html" : "untouched.html", kPage);
        press(Qt::Key_F12);
        fileinfoclass *tidied = form->GetCurrentFileInfo();
        ASSERT_NE(tidied, page);
        presenter.answer(IDYES); // undo?
        presenter.answer(IDYES); // the tool's text is unsaved: lose it?
        press(Qt::Key_Z);
        ASSERT_EQ(form->GetCurrentFileInfo(), page);
        if (typed)
            QTest::keyClicks(form->activeEditView, QStringLiteral("x"));
        presenter.dialogs.clear();
        presenter.answer(IDYES); // redo?
        presenter.answer(IDYES); // lose changes? (only when asked)
        press(Qt::Key_Y);
        EXPECT_EQ(form->GetCurrentFileInfo(), tidied) << "redone";
        EXPECT_EQ(questionsContaining(QStringLiteral("Redo the major change or tool?")), 1);
        EXPECT_EQ(questionsContaining(QStringLiteral("Redo and lose changes?")), typed ? 1 : 0);
        presenter.dialogs.clear();
    }
}

// A tool undone back to the text last saved left the document CHANGED and "**" in its tab;
// once the tool's text has been saved, the undone text is a change again, and so is the tool's
// text redone after the undone one was saved.
TEST_F(ToolUndoTest, UndoingAToolBackToTheSavedTextShowsTheDocumentUnchanged)
{
    QLabel *state = form->statusBarItems().DocModifiedStatusBarLabel;
    struct Case
    {
        const char *name;
        bool saveTool;  // Ctrl+S after the tool
        bool saveUndone; // Ctrl+S after the undo, before the redo
        bool undoneChanged;
        bool redoneChanged;
    };
    const Case cases[] = {
        {"tool, undo, redo", false, false, false, true},
        {"tool, save, undo, redo", true, false, true, false},
        {"tool, undo, save, redo", false, true, false, true},
    };
    const auto shows = [&](fileinfoclass *document, bool changed) {
        EXPECT_EQ(document->editDocument->isModified(), changed);
        EXPECT_EQ(state->text().toStdString(), changed ? "CHANGED" : "UNCHANGED");
        EXPECT_EQ(tabText().contains(QStringLiteral("**")), changed) << tabText().toStdString();
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.defaultResult = IDYES; // undo? redo? lose the text?
        fileinfoclass *page = open("saved" + std::to_string(++n) + ".html", kPage);
        ASSERT_NE(page, nullptr);
        shows(page, false);
        press(Qt::Key_F12); // Pretty Print/Fix
        fileinfoclass *tidied = form->GetCurrentFileInfo();
        ASSERT_NE(tidied, page);
        shows(tidied, true);
        if (c.saveTool)
            press(Qt::Key_S);
        press(Qt::Key_Z);
        ASSERT_EQ(form->GetCurrentFileInfo(), page) << "the tool undone";
        {
            SCOPED_TRACE("undone");
            shows(page, c.undoneChanged);
        }
        if (c.saveUndone)
            press(Qt::Key_S);
        press(Qt::Key_Y);
        ASSERT_EQ(form->GetCurrentFileInfo(), tidied) << "the tool redone";
        {
            SCOPED_TRACE("redone");
            shows(tidied, c.redoneChanged);
        }
    }
}

// Another program deleted the file, or wrote it and the user kept the text (No to "Reload?",
// or Don't Reload), and Ctrl+Z brought back the text last saved: the status said UNCHANGED, though no file or
// another text was on disk, and Ctrl+W closed the document without a question, the text lost.
// A text is unchanged only while its file holds it; a reload leaves the snapshots changed too.
TEST_F(ToolUndoTest, AnUndoAfterTheFileWentOrWasWrittenElsewhereLeavesTheTextChangedAndCloseAsks)
{
    enum class Edit { Tool, Typing };
    enum class OnDisk { Deleted, WrittenAndKept, WrittenAndNotReloaded, Reloaded };
    struct Case
    {
        const char *name;
        Edit edit;
        OnDisk onDisk;
    };
    const Case cases[] = {
        {"tool, file deleted, undo", Edit::Tool, OnDisk::Deleted},
        {"tool, file written by another program and kept, undo", Edit::Tool, OnDisk::WrittenAndKept},
        {"typing, file written by another program and kept, undo", Edit::Typing,
         OnDisk::WrittenAndKept},
        {"tool, file written by another program, Don't Reload, undo", Edit::Tool,
         OnDisk::WrittenAndNotReloaded},
        {"typing, file written by another program, Don't Reload, undo", Edit::Typing,
         OnDisk::WrittenAndNotReloaded},
        {"tool, reload, undo", Edit::Tool, OnDisk::Reloaded},
    };
    QLabel *state = form->statusBarItems().DocModifiedStatusBarLabel;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        presenter.defaultResult = IDYES;
        const std::string name = "kept" + std::to_string(++n) + ".html";
        fileinfoclass *page = open(name, kPage);
        ASSERT_NE(page, nullptr);
        const std::u16string saved = page->editDocument->text();
        if (c.edit == Edit::Tool) {
            press(Qt::Key_F12); // Pretty Print/Fix
            ASSERT_NE(form->GetCurrentFileInfo(), page);
        } else {
            QTest::keyClicks(form->activeEditView, QStringLiteral("typed"));
            ASSERT_TRUE(page->editDocument->isModified());
        }
        switch (c.onDisk) {
        case OnDisk::Deleted:
            std::filesystem::remove(folder.file(name));
            form->CheckForFileTimeChange(kCheckOnActivation);
            ASSERT_EQ(questionsContaining(QStringLiteral("appears to no longer exist")), 1);
            break;
        case OnDisk::WrittenAndKept:
            folder.write(name, std::string(kPage) + "<!-- another program -->\n");
            presenter.answer(kFirstCustomButtonResult + 1); // No: keep the text
            form->CheckForFileTimeChange(kCheckOnActivation);
            ASSERT_EQ(questionsContaining(QStringLiteral("has changed on disk")), 1);
            break;
        case OnDisk::WrittenAndNotReloaded:
            folder.write(name, std::string(kPage) + "<!-- another program -->\n");
            presenter.answer(kFirstCustomButtonResult + 1); // Don't Reload
            press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_EQ(questionsContaining(QStringLiteral("Lose changes and reload")), 1);
            break;
        case OnDisk::Reloaded:
            presenter.answer(kFirstCustomButtonResult); // Reload, losing the tool's text
            press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_EQ(questionsContaining(QStringLiteral("Lose changes and reload")), 1);
            break;
        }
        press(Qt::Key_Z); // Yes to undo and to losing the text undone
        ASSERT_EQ(form->GetCurrentFileInfo(), page);
        ASSERT_TRUE(page->editDocument->text() == saved) << "back to the text last saved";
        EXPECT_TRUE(page->editDocument->isModified());
        EXPECT_EQ(state->text().toStdString(), "CHANGED");
        EXPECT_TRUE(tabText().contains(QStringLiteral("**"))) << tabText().toStdString();
        EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("**")))
            << form->windowTitle().toStdString();

        presenter.dialogs.clear();
        presenter.defaultResult = IDCANCEL;
        press(Qt::Key_W);
        EXPECT_EQ(questionsContaining(QStringLiteral("Save changes to")), 1);
        EXPECT_EQ(form->GetCurrentFileInfo(), page) << "still open";
    }
}

// With the split view on, the second view went on showing the text from before a tool, an
// undo or a redo until it was clicked. Both views show the document's text at once.
TEST_F(ToolUndoTest, TheSplitViewsSecondViewShowsTheNewTextAtOnce)
{
    prg->interfaceSettings->Flags40 |= kSplitView;
    form->ApplyViewOptions(0);
    fileinfoclass *page = open("split.html", kPage);
    EditorView *first = form->editView(0);
    EditorView *second = form->editView(1);
    ASSERT_TRUE(second->isVisible());
    ASSERT_EQ(static_cast<EditDocument *>(second->editDocument()), page->editDocument.get());
    first->setFocus();

    const auto shows = [&](const char *step) {
        SCOPED_TRACE(step);
        fileinfoclass *current = form->GetCurrentFileInfo();
        EXPECT_EQ(static_cast<EditDocument *>(first->editDocument()), current->editDocument.get());
        EXPECT_EQ(static_cast<EditDocument *>(second->editDocument()), current->editDocument.get());
        EXPECT_EQ(second->text(), QString::fromStdU16String(current->editDocument->text()));
    };
    press(Qt::Key_F12);
    ASSERT_NE(form->GetCurrentFileInfo(), page);
    shows("tool");
    presenter.answer(IDYES);
    presenter.answer(IDYES);
    press(Qt::Key_Z);
    ASSERT_EQ(form->GetCurrentFileInfo(), page);
    shows("undo");
    presenter.answer(IDYES);
    presenter.answer(IDYES);
    press(Qt::Key_Y);
    ASSERT_NE(form->GetCurrentFileInfo(), page);
    shows("redo");
}

namespace {

// Shows the program's boxes as real modal windows and plays the user at the keyboard: each new
// box is brought to the front, as a window manager does, noted (its texts and how many boxes
// were open with it) and handed to the next step, which types into whatever window has the
// keyboard focus, as the user's keys go.
class KeyboardUser : public QObject, public ModalDialogPresenter
{
public:
    using Step = std::function<void()>;
    struct Seen
    {
        QString texts;
        int boxesOpen = 0;
    };

    explicit KeyboardUser(ModalDialogPresenter *others)
        : m_others(others), m_dialogs(this), m_boxes(&m_real)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(10);
    }
    int runModal(QDialog &dialog) override
    {
        if (qobject_cast<TaskDialog *>(&dialog) != nullptr)
            return dialog.exec();
        return m_others != nullptr ? m_others->runModal(dialog) : QDialog::Rejected;
    }
    void then(Step step) { m_steps.push_back(std::move(step)); }
    // Typed once the step is over, so that a box the keys open is looked at in turn.
    static void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTimer::singleShot(0, [key, modifiers] {
            if (QWindow *focused = QGuiApplication::focusWindow())
                QTest::keyClick(focused, Qt::Key(key), modifiers);
        });
    }
    static std::vector<TaskDialog *> openBoxes()
    {
        std::vector<TaskDialog *> boxes;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<TaskDialog *>(window); box != nullptr && box->isVisible())
                boxes.push_back(box);
        return boxes;
    }

    std::vector<Seen> seen;
    int stuckBoxes = 0; // boxes that did not take the keys sent to them

private:
    void look()
    {
        const std::vector<TaskDialog *> boxes = openBoxes();
        for (TaskDialog *box : boxes) {
            if (std::find(m_handled.begin(), m_handled.end(), box) != m_handled.end())
                continue;
            if (QGuiApplication::focusWindow() != box->windowHandle()) {
                // A new window is put in front by the window manager, once.
                if (std::find(m_raised.begin(), m_raised.end(), box) == m_raised.end()) {
                    m_raised.push_back(box);
                    box->activateWindow();
                }
                continue;
            }
            m_handled.push_back(box);
            Seen note{QString(), static_cast<int>(boxes.size())};
            for (QLabel *label : box->findChildren<QLabel *>())
                note.texts += label->text() + QLatin1Char('\n');
            seen.push_back(note);
            m_waited = 0;
            if (m_steps.empty()) {
                answerNo(*box);
                return;
            }
            Step step = std::move(m_steps.front());
            m_steps.erase(m_steps.begin());
            step();
            return;
        }
        // A box that went on standing after its keys: the keys went elsewhere. It is ended so
        // the test goes on, and counted.
        if (boxes.empty())
            m_waited = 0;
        else if (++m_waited > 300) {
            ++stuckBoxes;
            m_waited = 0;
            answerNo(*boxes.back());
        }
    }
    // A box the script did not expect is answered No, which ends every question here.
    static void answerNo(TaskDialog &box)
    {
        for (QPushButton *button : box.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("&No")) {
                button->click();
                return;
            }
        box.done(IDCANCEL);
    }

    ModalDialogPresenter *m_others;
    QtTaskDialogPresenter m_real;
    ScopedServiceRegistration<ModalDialogPresenter> m_dialogs;
    ScopedServiceRegistration<TaskDialogPresenter> m_boxes;
    QTimer m_timer;
    std::vector<Step> m_steps;
    std::vector<QPointer<TaskDialog>> m_handled;
    std::vector<QPointer<TaskDialog>> m_raised;
    int m_waited = 0;
};

} // namespace

// While "Are you sure you want to undo" was open another program wrote the file: Return opened
// "Undo and lose changes?" and the change question opened over it; once that was answered the
// box under it took no keys, and Yes stacked a second reload box. One question at a time: the
// change question comes after the undo is answered, and each box takes its keys. reload: Yes
// to the change question; the undone text is the one last saved, so no change of the user's is
// lost by the reload and nothing more is asked.
void ToolUndoTest::undoWhileAnotherProgramWrites(bool reload)
{
    const std::string name = "asked.html";
    fileinfoclass *page = open(name, kPage);
    press(Qt::Key_F12);
    ASSERT_NE(form->GetCurrentFileInfo(), page);
    // Undo is enabled by the window's next idle pass.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->commands().action(ActionId::EditUndo)->isEnabled(); }));
    const std::string appended = std::string(kPage) + "<!-- another program -->\n";

    KeyboardUser user(ServiceRegistration<ModalDialogPresenter>::get());
    user.then([&] {
        // Another program writes the file while the undo question is open; the watcher asks
        // the window to check.
        folder.write(name, appended);
        prg->runtime->postCommand(u"-CheckForFileTimeChange", volatileclass::kCommandAppendUnique);
        KeyboardUser::type(Qt::Key_Return);
    });
    user.then([] { KeyboardUser::type(Qt::Key_Y, Qt::AltModifier); }); // lose changes
    if (reload) {
        user.then([] { KeyboardUser::type(Qt::Key_Y, Qt::AltModifier); });
    } else {
        user.then([] { KeyboardUser::type(Qt::Key_N, Qt::AltModifier); });
    }
    press(Qt::Key_Z);
    // The check the undo held back, and the window's own once it is active again.
    QTest::qWait(100);
    form->CheckForFileTimeChange(kCheckOnActivation);
    QTest::qWait(100);

    EXPECT_EQ(user.stuckBoxes, 0);
    EXPECT_TRUE(KeyboardUser::openBoxes().empty());
    const QStringList expected = {
        QStringLiteral("Are you sure you want to undo"),
        QStringLiteral("Undo and lose changes?"),
        QStringLiteral("has changed on disk. Reload?"),
    };
    const int boxes = 3;
    ASSERT_EQ(static_cast<int>(user.seen.size()), boxes);
    for (int i = 0; i < boxes; ++i) {
        EXPECT_TRUE(user.seen[size_t(i)].texts.contains(expected[i]))
            << i << ": " << user.seen[size_t(i)].texts.toStdString();
        EXPECT_EQ(user.seen[size_t(i)].boxesOpen, 1) << "one question at a time";
    }
    EXPECT_EQ(form->GetCurrentFileInfo(), page) << "the undo went through";
    EXPECT_EQ(utf8(page->editDocument->text()) == appended, reload);
}

TEST_F(ToolUndoTest, TheChangeQuestionComesAfterTheUndoAndEveryBoxTakesItsKeys)
{
    undoWhileAnotherProgramWrites(false);
}

TEST_F(ToolUndoTest, ReloadingAfterTheUndoAsksOneQuestionAtATime)
{
    undoWhileAnotherProgramWrites(true);
}
