#include "mainwindow/mainwindowfixture.h"

#include "app/services/serviceregistration.h"
#include "app/settings/prgconfigclass.h"
#include "app/startup/commandqueue.h"
#include "app/ui/modaldialog.h"
#include "app/ui/taskdialog.h"
#include "editor/editorview.h"
#include "support/eventwait.h"
#include "support/tempfolder.h"
#include "support/virtualxserver.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// Plays the user at the X server around the window's dialogs, which come up for real: what it
// types while a dialog comes up, the program takes as typed while the program was stopped.
class XServerUser : public QObject, public ModalDialogPresenter, public QAbstractNativeEventFilter
{
public:
    XServerUser() : m_registration(this)
    {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }
    ~XServerUser() override
    {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }

    int runModal(QDialog &dialog) override
    {
        if (auto *box = qobject_cast<TaskDialog *>(&dialog)) {
            QString text;
            for (QLabel *label : box->findChildren<QLabel *>())
                text += label->text() + QLatin1Char('|');
            boxes << text;
            if (onBox)
                onBox();
            if (answerBoxes)
                return IDOK;
        }
        return dialog.exec();
    }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !onKey)
            return false;
        const uint8_t type =
            static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
            onKey(type == XCB_KEY_PRESS);
        return false;
    }

    // Runs as a dialog comes up, before it is on screen; the program waits for it meanwhile.
    std::function<void(QDialog &)> whileComingUp;
    // Each key press (true) or release the server sends the program.
    std::function<void(bool)> onKey;
    std::function<void()> onBox; // as each box is asked
    // Runs as a dialog goes.
    std::function<void(QDialog &)> onHidden;
    bool answerBoxes = false; // boxes are answered OK unseen, not shown
    QStringList boxes;        // the texts of each box asked

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && onHidden) {
            if (auto *dialog = qobject_cast<QDialog *>(watched);
                dialog != nullptr && dialog->isWindow())
                onHidden(*dialog);
        }
        if (event->type() == QEvent::Show && whileComingUp) {
            if (auto *dialog = qobject_cast<QDialog *>(watched);
                dialog != nullptr && dialog->isWindow())
                whileComingUp(*dialog);
        }
        return false;
    }

private:
    ScopedServiceRegistration<ModalDialogPresenter> m_registration;
};

// The window shown on the virtual X server, its editor with the keyboard.
class WindowOnAnXServerTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        if (!onVirtualXServer())
            return;
        MainWindowTest::SetUp();
        prg->runtime->runState &= ~volatileclass::kStartingUp;
        // No start-up tips: the keys go to the window.
        prg->interfaceSettings->TipFlags &= ~0x2u;
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // No window manager gives it the keyboard.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        if (onVirtualXServer())
            MainWindowTest::TearDown();
    }
    // Opens the file in a new tab, its editor with the focus.
    fileinfoclass *open(const std::string &path)
    {
        fileinfoclass *document = openFile(path);
        form->activateWindow();
        form->activeEditView->setFocus();
        return document;
    }
    fileinfoclass *documentAt(const std::string &path) const
    {
        const auto *list = prg->runtime->documents.get();
        for (uint32_t i = 0; list != nullptr && i < list->getCount(); ++i)
            if (fileinfoclass *each = list->getAt(i);
                each != nullptr && toQString(each->path).toStdString() == path)
                return each;
        return nullptr;
    }
    static std::string textOf(const fileinfoclass *document)
    {
        return document != nullptr && document->editDocument
                   ? QString::fromStdU16String(document->editDocument->text()).toStdString()
                   : std::string();
    }
    // Types into the file dialog coming up the path and Return, 30 ms apart.
    static void typePathWhileComingUp(XServerUser &user, const std::string &path)
    {
        user.whileComingUp = [path](QDialog &dialog) {
            if (qobject_cast<QFileDialog *>(&dialog) == nullptr)
                return;
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QString::fromStdString(path)});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        };
    }

    TempFolder folder;
};

} // namespace

// Ctrl+O and a path typed straight after it, on a busy machine: the first characters went to
// the window behind the file dialog, which the dialog blocks, and the file was not found; Save
// As saved under a name without its first letters. The file dialogs take every key typed after
// the key that opened them, as the window's other dialogs do, however late they come up.
TEST_F(WindowOnAnXServerTest, APathTypedStraightAfterOpenOrSaveAsReachesTheFileDialog)
{
    if (ranOnVirtualXServer())
        return;
    const std::string opened = folder.write("typed-open.html", "<p>opened</p>\n");
    const std::string savedAs = folder.file("saved_as.html");
    fileinfoclass *page = open(folder.write("page.html", "<p>page</p>\n"));
    ASSERT_NE(page, nullptr);
    XServerUser user;

    typePathWhileComingUp(user, opened);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+o")}));
    runEventsUntil([&] { return documentAt(opened) != nullptr; }, 20000);
    EXPECT_EQ(textOf(documentAt(opened)), "<p>opened</p>\n") << "Open";

    for (int i = 0; i < form->tabControl(0)->count(); ++i)
        if (form->tabControl(0)->tabText(i) == QStringLiteral("page.html"))
            form->tabControl(0)->setCurrentIndex(i);
    ASSERT_EQ(form->GetCurrentFileInfo(), page);
    form->activeEditView->setFocus();
    typePathWhileComingUp(user, savedAs);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    runEventsUntil([&] { return !TempFolder::read(savedAs).empty(); }, 20000);
    EXPECT_EQ(TempFolder::read(savedAs), "<p>page</p>\n") << "Save As";
    EXPECT_EQ(toQString(page->path).toStdString(), savedAs);
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();
}

// Return pressed just before a question came on screen and held: its repeats, which the server
// sends as presses alone for many programs, saved and closed the document ("Save Changes?"),
// threw the edit away ("Lose changes and reload?") or reloaded ("has changed on disk"). A key
// held since before a question's frame answers it by none of its repeats; a new press does.
TEST_F(WindowOnAnXServerTest, AReturnHeldFromBeforeAQuestionLeavesItUpUntilPressedAnew)
{
    if (ranOnVirtualXServer())
        return;
    ASSERT_TRUE(repeatsComeAsPressesAlone());
    prg->preferences->DocChangeAction = 1; // ask
    // What the window queued so far (its activation's check among them) goes first.
    QCoreApplication::processEvents();
    ProcessQueuedCommands();
    QtTaskDialogPresenter shown;
    ScopedServiceRegistration<TaskDialogPresenter> realBoxes(&shown);
    struct Case
    {
        const char *question;
        bool edited;           // the document changed in the editor
        bool writtenByAnother; // its file changed on disk
        std::function<void()> ask;
        std::string textOnceAnswered; // once Return is pressed anew
        bool closedOnceAnswered;
    };
    const auto typeKeys = [](const char *keys) {
        return [keys] { xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}); };
    };
    const Case cases[] = {
        {"Save changes to", true, false, typeKeys("ctrl+w"), "typed<p>file</p>\n", true},
        {"Lose changes and reload", true, false, typeKeys("ctrl+shift+r"), "<p>file</p>\n", false},
        {"has changed on disk", false, true,
         [this] {
             QMetaObject::invokeMethod(
                 form.get(), [this] { form->CheckForFileTimeChange(0x64); }, Qt::QueuedConnection);
         },
         "<p>another program</p>\n", false},
    };
    int number = 0;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.question);
        const std::string path =
            folder.write("held" + std::to_string(++number) + ".html", "<p>file</p>\n");
        fileinfoclass *page = open(path);
        ASSERT_NE(page, nullptr);
        if (each.edited) {
            ASSERT_TRUE(page->editDocument->insertText(0, u"typed"));
        }
        if (each.writtenByAnother)
            folder.write("held" + std::to_string(number) + ".html", "<p>another program</p>\n");
        const std::string textBefore = textOf(page);
        const std::string fileBefore = TempFolder::read(path);

        XServerUser user;
        QString question;
        bool upAfterRepeats = false;
        std::string textAfterRepeats;
        std::string fileAfterRepeats;
        bool openAfterRepeats = false;
        HeldReturn held(user, 5, [&] {
            upAfterRepeats =
                qobject_cast<TaskDialog *>(QApplication::activeModalWidget()) != nullptr;
            textAfterRepeats = textOf(documentAt(path));
            fileAfterRepeats = TempFolder::read(path);
            openAfterRepeats = documentAt(path) != nullptr;
            return upAfterRepeats;
        });
        user.whileComingUp = [&](QDialog &dialog) {
            if (!held.isWaiting() || qobject_cast<TaskDialog *>(&dialog) == nullptr)
                return;
            for (QLabel *label : dialog.findChildren<QLabel *>())
                question += label->text() + QLatin1Char('|');
            held.press();
        };
        user.onKey = [&held](bool press) { held.noteKey(press); };
        each.ask();
        runEventsUntil(
            [&] { return held.isDone() && QApplication::activeModalWidget() == nullptr; }, 20000);

        EXPECT_TRUE(question.contains(QString::fromLatin1(each.question)))
            << question.toStdString();
        EXPECT_GE(held.repeats(), 5) << "the question was not sent the held key's repeats";
        EXPECT_TRUE(upAfterRepeats) << "answered by the repeats of a key held since before it";
        EXPECT_EQ(textAfterRepeats, textBefore) << "the edit was lost or the file reloaded";
        EXPECT_EQ(fileAfterRepeats, fileBefore) << "saved";
        EXPECT_TRUE(openAfterRepeats) << "closed";
        EXPECT_EQ(textOf(documentAt(path)), each.closedOnceAnswered ? "" : each.textOnceAnswered)
            << "Return pressed anew did not answer it";
        if (each.closedOnceAnswered) {
            EXPECT_EQ(TempFolder::read(path), each.textOnceAnswered);
        }
        EXPECT_EQ(documentAt(path) == nullptr, each.closedOnceAnswered);
    }
}

// Save As into a folder that does not exist showed "Warning! Document gone ... appears to no
// longer exist" for a file that never existed, before the true reason the save failed: a check
// for changes on disk ran while the document carried the new name with what it knew of the old
// file. A failed save says only why it failed, and the document stays where it was.
TEST_F(WindowOnAnXServerTest, AFailedSaveAsSaysOnlyWhyItFailed)
{
    if (ranOnVirtualXServer())
        return;
    const std::string path = folder.write("kept.html", "<p>kept</p>\n");
    fileinfoclass *page = open(path);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->editDocument->insertText(0, u"typed"));
    QtTaskDialogPresenter shown;
    ScopedServiceRegistration<TaskDialogPresenter> realBoxes(&shown);
    XServerUser user;
    user.answerBoxes = true;
    QStringList titles;
    user.onBox = [&] { titles << form->windowTitle(); };
    // As a window manager does, the window has the keyboard again once the dialog goes.
    user.onHidden = [this](QDialog &dialog) {
        if (qobject_cast<QFileDialog *>(&dialog) != nullptr)
            form->activateWindow();
    };
    const std::string target = folder.file("missing/saved.html");
    typePathWhileComingUp(user, target);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    runEventsUntil([&] { return !user.boxes.isEmpty(); }, 20000);
    // Anything the window still had queued (its activation's check among them) runs too.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
        ProcessQueuedCommands();
    }

    ASSERT_EQ(user.boxes.size(), 1) << user.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(user.boxes.first().contains(QStringLiteral("No such file or directory")))
        << user.boxes.first().toStdString();
    EXPECT_TRUE(user.boxes.first().contains(QString::fromStdString(target)))
        << user.boxes.first().toStdString();
    EXPECT_EQ(toQString(page->path).toStdString(), path);
    EXPECT_TRUE(page->editDocument->isModified());
    EXPECT_EQ(TempFolder::read(path), "<p>kept</p>\n");
    titles << form->windowTitle();
    for (const QString &title : titles)
        EXPECT_FALSE(title.contains(QStringLiteral("missing"))) << title.toStdString();
}
