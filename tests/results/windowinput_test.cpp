#include "resultsfixture.h"

#include "app/services/serviceregistration.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/startup/commandqueue.h"
#include "app/startup/startupservices.h"
#include "app/ui/taskdialog.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/fileencodingdialog.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/findreplacedialog.h"
#include "model/fileinfoclass.h"
#include "support/eventwait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Notes each Save As dialog asked for and cancels it.
class CancelledSaveAs : public FileDialogs
{
public:
    explicit CancelledSaveAs(QStringList &asked) : m_asked(asked) {}
    bool open(QWidget *, const FileDialogRequest &, QStringList &, int &) override { return false; }
    bool save(QWidget *, const FileDialogRequest &, QString &, int &) override
    {
        m_asked << QStringLiteral("Save As");
        return false;
    }

private:
    QStringList &m_asked;
};

// A paragraph that wraps, ending in its line break.
std::string wrappedParagraph()
{
    std::string line = "<p>";
    for (int word = 0; word < 30; ++word)
        line += " wrapped words";
    return line + "</p>\n";
}

// Wrapped paragraphs of twice the length the editor lays out whole.
std::string longWrappedText()
{
    std::string text;
    while (text.size() <= 2 * size_t(EditorView::kWholeLayoutBytes))
        text += wrappedParagraph();
    return text;
}

class WindowInputTest : public ActiveResultsWindowTest
{
protected:
    void beforeShown() override
    {
        // No start-up tips: the keys and drops go to the main window.
        prg->interfaceSettings->TipFlags &= ~0x2u;
        form->documentTabsController()->setFileDialogs(std::make_unique<CancelledSaveAs>(asked));
        form->documentTabsController()->encodingDialog().runModal = [this](TFileEncodingDlg &shown) {
            asked << shown.windowTitle();
            return static_cast<int>(QDialog::Rejected);
        };
    }
    uint32_t documentCount() const
    {
        const auto *list = prg->runtime->documents.get();
        return list != nullptr ? list->getCount() : 0;
    }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < form->tabControl(0)->count(); ++i)
            texts.append(form->tabControl(0)->tabText(i));
        return texts;
    }
    // A drag of the data entering the widget and dropped there, as the window system delivers
    // it: to the widget under the pointer, going up to the first that takes it.
    static bool dragAndDrop(QWidget &target, const QMimeData &data)
    {
        const QPoint centre = target.rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    }

    // Queues a key for the window, as the window system does while the window is busy: it
    // comes when the window next takes its events.
    void typeLater(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   const QString &text = QString())
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(form->windowHandle(),
                                        new QKeyEvent(type, key, modifiers, text));
    }
    void typeLater(const QString &text)
    {
        for (const QChar c : text) {
            const auto key = Qt::Key(c.toUpper().unicode());
            typeLater(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
    }

    // Queues a key as a platform delivers one typed while the window is busy: when the
    // application takes it, to the window in front then, a box that came up meanwhile included.
    void typeAhead(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   const QString &text = QString())
    {
        QMetaObject::invokeMethod(
            form.get(),
            [this, key, modifiers, text] {
                QWidget *box = QApplication::activeModalWidget();
                typeNow(*(box != nullptr ? box->windowHandle() : form->windowHandle()), key,
                        modifiers, text);
            },
            Qt::QueuedConnection);
    }
    // A key press and release handed to the window, with nothing else handled between them.
    static void typeNow(QWindow &window, Qt::Key key,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        const QString &text = QString())
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, text);
            QCoreApplication::sendEvent(&window, &event);
        }
    }
    // A left click at the middle of the widget, handled alike.
    static void clickNow(QWidget &widget)
    {
        const QPointF middle = QRectF(widget.rect()).center();
        const QPointF global = widget.mapToGlobal(middle);
        QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &release);
    }
    // Whether a button of the box is being pushed: a key's shortcut pushes it, and the box
    // ends a moment later.
    static bool aButtonIsDown(QDialog &dialog)
    {
        for (QPushButton *each : dialog.findChildren<QPushButton *>())
            if (each->isDown())
                return true;
        return false;
    }
    static QPushButton *button(QDialog &dialog, const QString &caption)
    {
        for (QPushButton *each : dialog.findChildren<QPushButton *>())
            if (each->text() == caption)
                return each;
        return nullptr;
    }

    QStringList asked; // the save dialogs shown, by title
};

// The program's own boxes, shown as dialogs of the window (not answered by a script).
class ShownBoxes : public QtTaskDialogPresenter
{
public:
    ShownBoxes() : m_registration(this) {}

private:
    ScopedServiceRegistration<TaskDialogPresenter> m_registration;
};

// The box's first activation: the user's input, made once the box has the keyboard and before
// its first frame is drawn, as on a machine slow to draw it.
class WhileComingUp : public QObject
{
public:
    WhileComingUp(QDialog &box, std::function<void()> input) : m_box(box), m_input(std::move(input))
    {
        box.installEventFilter(this);
    }
    bool made = false;
    bool onScreenThen = false; // the box's window exposed when the input was made

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && !made) {
            made = true;
            onScreenThen = m_box.windowHandle() != nullptr && m_box.windowHandle()->isExposed();
            m_input();
        }
        return false;
    }

private:
    QDialog &m_box;
    std::function<void()> m_input;
};

} // namespace

// Files dropped on the text were taken by the editor control, which accepted the drop and
// did nothing with it; dragged text is still the control's to insert.
TEST_F(WindowInputTest, FilesDroppedOnTheTextOpenAsOnTheRestOfTheWindow)
{
    open("start.html", "<p>kept</p>\n");
    const std::string first = folder.write("first.html", "<p>first</p>\n");
    const std::string second = folder.write("second.html", "<p>second</p>\n");
    QWidget &text = *form->activeEditView->viewport();
    form->setAcceptDrops(true); // as the start has it

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                   QUrl::fromLocalFile(QString::fromStdString(second))});
    // What file managers add beside the addresses.
    files.setText(QString::fromStdString("file://" + first + "\nfile://" + second));
    ASSERT_TRUE(dragAndDrop(text, files));
    EXPECT_EQ(documentCount(), 3u);
    EXPECT_TRUE(tabTexts().contains(QStringLiteral("first.html"))) << tabTexts().join(u'|').toStdString();
    EXPECT_TRUE(tabTexts().contains(QStringLiteral("second.html")))
        << tabTexts().join(u'|').toStdString();
    form->tabControl(0)->setCurrentIndex(0);
    EXPECT_EQ(form->activeEditView->text().toStdString(), "<p>kept</p>\n");

    QMimeData dragged;
    dragged.setText(QStringLiteral("dragged"));
    EXPECT_TRUE(dragAndDrop(text, dragged));
    EXPECT_EQ(documentCount(), 3u);
    EXPECT_TRUE(form->activeEditView->text().contains(QStringLiteral("dragged")))
        << form->activeEditView->text().toStdString();
}

// Ctrl+Shift+S, Save As in the menu, opened "Save File with Encoding": the shortcut's own
// Shift was taken for one held. Shift held with a click of the command asks for the encoding.
TEST_F(WindowInputTest, CtrlShiftSIsSaveAsAndOnlyAShiftHeldWithTheClickAsksForTheEncoding)
{
    open("page.html", "<p>page</p>\n");
    QToolButton button(form.get());
    button.setDefaultAction(form->commands().action(ActionId::FileSaveAs));
    button.show();
    struct Case
    {
        const char *what;
        std::function<void()> input;
        QString dialog;
    };
    const QString saveAs = QStringLiteral("Save As");
    const QString withEncoding = QStringLiteral("Save File with Encoding");
    const Case cases[] = {
        {"Ctrl+Shift+S", [this] { press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); },
         saveAs},
        {"a click", [&] { QTest::mouseClick(&button, Qt::LeftButton); }, saveAs},
        {"a click with Shift",
         [&] { QTest::mouseClick(&button, Qt::LeftButton, Qt::ShiftModifier); }, withEncoding},
        {"Ctrl+Shift+S after a click with Shift",
         [this] { press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }, saveAs},
        {"the command run by the program once a click with Shift was handled",
         [&] {
             QTest::mouseClick(&button, Qt::LeftButton, Qt::ShiftModifier);
             QCoreApplication::processEvents();
             asked.clear();
             form->commands().action(ActionId::FileSaveAs)->trigger();
         },
         saveAs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        c.input();
        EXPECT_EQ(asked, QStringList{c.dialog});
    }
}

// A tip shown at the start came over the box shown then (the first Validate All's results),
// so the user's Return went to the wrong one, and a tip and a notice came at once. They wait,
// in their order, for the box in front to go.
TEST_F(WindowInputTest, TheStartupTipsAndNoticesWaitForTheBoxShown)
{
    prg->interfaceSettings->TipFlags |= 0x2u | 0x40u | 0x100u;
    // What the window's construction queued (its own start-up tips) goes first.
    for (StrStoreW queued; prg->runtime->takeQueuedCommand(queued);) {
    }
    const auto shownTips = [] {
        int count = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            count += window->isVisible() && dynamic_cast<TipWindow *>(window) != nullptr;
        return count;
    };
    {
        QDialog box(form.get());
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &box);
        prg->runtime->postCommand(u"-ShowStartupTips", volatileclass::kCommandAppend);
        prg->runtime->postCommand(u"-IFACETIPFLAGINTEGRATEDBROWSER", volatileclass::kCommandAppend);
        ProcessQueuedCommands();
        EXPECT_EQ(shownTips(), 0) << "over the box";
        EXPECT_TRUE(prg->runtime->hasQueuedCommands());
    }
    ProcessQueuedCommands();
    ASSERT_NE(tipWindow(), nullptr);
    EXPECT_TRUE(tipWindow()->widget()->isVisible());
    EXPECT_EQ(shownTips(), 1) << "the tips, and the notice waiting for them";

    tipWindow()->widget()->close();
    ProcessQueuedCommands();
    EXPECT_EQ(shownTips(), 1) << "the notice";
    EXPECT_FALSE(tipWindow()->widget()->isVisible());
    EXPECT_FALSE(prg->runtime->hasQueuedCommands());
    for (QWidget *window : QApplication::topLevelWidgets())
        if (dynamic_cast<TipWindow *>(window) != nullptr)
            window->close();
    setTipWindow(nullptr);
}

// Ctrl+End in a wrapped page of megabytes kept the window busy; Ctrl+R and "python", Tab,
// "PYTHON" typed meanwhile gave an empty Replace dialog: the keys after Ctrl+R were queued for
// the window, which the dialog then blocked. They reach the dialog, and none the text.
TEST_F(WindowInputTest, KeysTypedDuringALongLayoutReachTheDialogTheFirstOfThemOpened)
{
    const std::string text = longWrappedText();
    fileinfoclass *page = open("long.html", text);
    ASSERT_NE(page, nullptr);
    form->activeEditView->setWrapMode(QsciScintilla::WrapWord);
    form->activeEditView->setFocus();
    const std::u16string before = page->editDocument->text();

    ScriptedDialogs user;
    QString search;
    QString replace;
    user.then([&](QDialog &dialog) {
        auto *shown = qobject_cast<FindReplaceDialog *>(&dialog);
        ASSERT_NE(shown, nullptr);
        dialog.show();
        QCoreApplication::processEvents();
        search = shown->searchBox()->currentText();
        replace = shown->replaceBox()->currentText();
        dialog.reject();
    });
    typeLater(Qt::Key_End, Qt::ControlModifier);
    typeLater(Qt::Key_R, Qt::ControlModifier);
    typeLater(QStringLiteral("python"));
    typeLater(Qt::Key_Tab);
    typeLater(QStringLiteral("PYTHON"));
    QCoreApplication::processEvents();

    EXPECT_EQ(user.shown.size(), 1u);
    EXPECT_EQ(search.toStdString(), "python");
    EXPECT_EQ(replace.toStdString(), "PYTHON");
    EXPECT_TRUE(page->editDocument->text() == before) << "nothing typed into the text";
    EXPECT_EQ(form->activeEditView->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
              form->activeEditView->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

// Ctrl+W and Return typed at once: the "Save changes?" box took the Return and saved, though
// the user had not seen it. A key typed before a question came up never answers it; the box
// stays up for the user, and takes the keys typed once it is up.
TEST_F(WindowInputTest, KeysTypedWithTheCloseLeaveItsQuestionUnanswered)
{
    fileinfoclass *page = open("typed.html", "<p>saved</p>\n");
    ASSERT_NE(page, nullptr);
    QTest::keyClicks(form->activeEditView, QStringLiteral("typed"));
    ASSERT_TRUE(page->editDocument->isModified());
    ShownBoxes boxes;
    ScriptedDialogs user;
    QStringList seen;
    bool upWhenSeen = false;
    bool answeredByKey = false;
    user.then([&](QDialog &box) {
        QCoreApplication::processEvents();
        for (QLabel *label : box.findChildren<QLabel *>())
            seen << label->text();
        upWhenSeen = box.isVisible();
        // A key typed once the box is up answers it (Escape: Cancel).
        typeAhead(Qt::Key_Escape);
        QCoreApplication::processEvents();
        answeredByKey = upWhenSeen && !box.isVisible();
        if (box.isVisible())
            box.done(IDCANCEL);
    });
    typeAhead(Qt::Key_W, Qt::ControlModifier);
    typeAhead(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::processEvents();

    ASSERT_EQ(user.shown.size(), 1u);
    EXPECT_TRUE(seen.join(u'|').contains(QStringLiteral("Save changes to")))
        << seen.join(u'|').toStdString();
    EXPECT_TRUE(upWhenSeen) << "answered by a key typed before it came up";
    EXPECT_TRUE(answeredByKey) << "a key typed once it was up did not reach it";
    EXPECT_EQ(TempFolder::read(folder.file("typed.html")), "<p>saved</p>\n") << "nothing saved";
    ASSERT_EQ(form->GetCurrentFileInfo(), page) << "still open";
    EXPECT_TRUE(page->editDocument->isModified());
}

// With the window slowed, "Save Changes?" came on screen up to a second after Ctrl+W, and Alt+N
// or Return typed meanwhile threw the text away or saved it unseen: the box had the keyboard
// before its first frame was drawn. What the user types or clicks while a question comes up
// leaves it up; the same, once it is on screen, answers it.
TEST_F(WindowInputTest, WhatIsTypedOrClickedWhileAQuestionComesUpLeavesItUp)
{
    struct Case
    {
        const char *input;
        std::function<void(QDialog &)> make;
        bool saves;
    };
    const Case cases[] = {
        {"Alt+N",
         [](QDialog &box) {
             typeNow(*box.windowHandle(), Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
         },
         false},
        {"Return",
         [](QDialog &box) {
             typeNow(*box.windowHandle(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
         },
         true},
        {"a click on Save",
         [](QDialog &box) {
             if (QPushButton *save = button(box, QStringLiteral("&Save")))
                 clickNow(*save);
         },
         true},
    };
    ShownBoxes boxes;
    int number = 0;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.input);
        const std::string name = "slow" + std::to_string(++number) + ".html";
        // The window in front again after the last case's box.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        fileinfoclass *page = open(name, "<p>saved</p>\n");
        ASSERT_NE(page, nullptr);
        QTest::keyClicks(form->activeEditView, QStringLiteral("typed"));
        ASSERT_TRUE(page->editDocument->isModified());
        ScriptedDialogs user;
        bool madeWhileComingUp = false;
        bool upWhenOnScreen = false;
        bool answeredOnceUp = false;
        user.then([&](QDialog &box) {
            WhileComingUp early(box, [&each, &box] { each.make(box); });
            ASSERT_TRUE(runEventsUntil([&box] {
                return !box.isVisible() || (box.windowHandle()->isExposed() && !aButtonIsDown(box));
            }));
            madeWhileComingUp = early.made && !early.onScreenThen;
            upWhenOnScreen = box.isVisible();
            if (upWhenOnScreen) {
                each.make(box);
                answeredOnceUp = runEventsUntil([&box] { return !box.isVisible(); }, 10000);
            }
            if (box.isVisible())
                box.done(IDCANCEL);
        });
        typeAhead(Qt::Key_W, Qt::ControlModifier);
        QCoreApplication::processEvents();

        ASSERT_EQ(user.shown.size(), 1u);
        EXPECT_TRUE(madeWhileComingUp) << "the input came when the box was already on screen";
        EXPECT_TRUE(upWhenOnScreen) << "answered by input made before it was on screen";
        EXPECT_TRUE(answeredOnceUp) << "input made once it was on screen did not answer it";
        EXPECT_EQ(TempFolder::read(folder.file(name)),
                  each.saves ? "typed<p>saved</p>\n" : "<p>saved</p>\n");
        EXPECT_FALSE(tabTexts().join(u'|').contains(QString::fromStdString(name)))
            << "still open: " << tabTexts().join(u'|').toStdString();
    }
}

// While Replace, opened by Ctrl+R, was coming up and took the keys typed meanwhile, a question a
// posted event asked (another program had written the file) took no click until it was closed
// otherwise, and "y" and Return typed for it went into Replace. The keys typed before the
// question came up stay with Replace, and the question is answered by the user's click.
TEST_F(WindowInputTest, AQuestionAskedWhileADialogTakesTheKeysTypedAheadIsAnsweredByAClick)
{
    prg->preferences->DocChangeAction = 1; // ask
    fileinfoclass *page = open("asked.html", "<p>before</p>\n");
    ASSERT_NE(page, nullptr);
    // What the window queued so far (its activation's check among them) goes first.
    QCoreApplication::processEvents();
    ProcessQueuedCommands();
    ShownBoxes boxes;
    ScriptedDialogs user;
    QString question;
    bool upWhenSeen = false;
    bool answeredByClick = false;
    QString searched;
    user.then([&](QDialog &box) {
        QCoreApplication::processEvents();
        for (QLabel *label : box.findChildren<QLabel *>())
            question += label->text() + QLatin1Char('|');
        upWhenSeen = box.isVisible();
        if (QPushButton *yes = button(box, QStringLiteral("&Yes")); yes != nullptr && upWhenSeen)
            QTest::mouseClick(yes, Qt::LeftButton);
        answeredByClick = !box.isVisible() && box.result() == kFirstCustomButtonResult;
        if (box.isVisible())
            box.done(kFirstCustomButtonResult + 1); // No, so that it is not asked again
    });
    user.then([&](QDialog &dialog) {
        auto *replace = qobject_cast<FindReplaceDialog *>(&dialog);
        ASSERT_NE(replace, nullptr);
        QCoreApplication::processEvents();
        searched = replace->searchBox()->currentText();
        dialog.reject();
    });
    folder.write("asked.html", "<p>another program wrote this</p>\n");
    typeAhead(Qt::Key_R, Qt::ControlModifier);
    QMetaObject::invokeMethod(
        form.get(), [this] { form->CheckForFileTimeChange(0x64); }, Qt::QueuedConnection);
    typeAhead(Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    typeAhead(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::processEvents();

    ASSERT_EQ(user.shown.size(), 2u);
    EXPECT_TRUE(question.contains(QStringLiteral("has changed on disk"))) << question.toStdString();
    EXPECT_TRUE(upWhenSeen) << "answered by a key typed before it came up";
    EXPECT_TRUE(answeredByClick);
    EXPECT_EQ(QString::fromStdU16String(page->editDocument->text()).toStdString(),
              "<p>another program wrote this</p>\n")
        << "reloaded";
    EXPECT_EQ(searched.toStdString(), "y");
}

// Return held in the text while another program wrote the file: the repeats the window system
// goes on sending answered "has changed on disk" once it came up, though the user never pressed
// a key for it. A key held since before a question repeats into no answer; pressed again once
// the question is up, it answers.
TEST_F(WindowInputTest, AKeyHeldSinceBeforeAQuestionRepeatsIntoNoAnswer)
{
    prg->preferences->DocChangeAction = 1; // ask
    fileinfoclass *page = open("held.html", "<p>before</p>\n");
    ASSERT_NE(page, nullptr);
    // What the window queued so far (its activation's check among them) goes first.
    QCoreApplication::processEvents();
    ProcessQueuedCommands();
    ShownBoxes boxes;
    ScriptedDialogs user;
    QString question;
    bool upAfterRepeats = false;
    bool answeredOnceUp = false;
    user.then([&](QDialog &box) {
        ASSERT_TRUE(runEventsUntil([&box] { return box.windowHandle()->isExposed(); }));
        for (QLabel *label : box.findChildren<QLabel *>())
            question += label->text() + QLatin1Char('|');
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
                QCoreApplication::sendEvent(box.windowHandle(), &event);
            }
        }
        upAfterRepeats = box.isVisible() && !aButtonIsDown(box);
        QKeyEvent letGo(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(box.windowHandle(), &letGo);
        if (upAfterRepeats) {
            typeNow(*box.windowHandle(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            answeredOnceUp = runEventsUntil([&box] { return !box.isVisible(); }, 10000);
        }
        if (box.isVisible())
            box.done(IDCANCEL);
    });
    // Return goes down in the text and stays down.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(form->activeEditView, &press);
    folder.write("held.html", "<p>another program wrote this</p>\n");
    QMetaObject::invokeMethod(
        form.get(), [this] { form->CheckForFileTimeChange(0x64); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();

    ASSERT_EQ(user.shown.size(), 1u);
    EXPECT_TRUE(question.contains(QStringLiteral("changed on disk"))) << question.toStdString();
    EXPECT_TRUE(upAfterRepeats) << "answered by the repeats of a key held since before it came";
    EXPECT_TRUE(answeredOnceUp) << "Return pressed once it was up did not answer it";
}

// Page Down in a wrapped page of 4 MB moved 33 paragraphs, most never shown, where the same page
// cut to 1 MB moved one screen; Page Up and Shift+Page Down alike; after Ctrl+End the caret was
// on the last line and the view on lines above it. The page keys go a screen of the lines shown
// whatever the length of the text, and the caret stays in view.
TEST_F(WindowInputTest, PageKeysInALongWrappedPageGoAScreenAndKeepTheCaretInView)
{
    const std::string line = wrappedParagraph();
    const std::string text = longWrappedText();
    const std::string cutText = text.substr(0, (1000000 / line.size()) * line.size());
    ASSERT_NE(open("cut.html", cutText), nullptr);
    ASSERT_NE(open("long.html", text), nullptr);
    QAction *wrap = form->commands().action(ActionId::ViewWordWrap);
    if (!wrap->isChecked())
        wrap->trigger();
    EditorView &view = *form->activeEditView;
    ASSERT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
    const auto show = [&](const QString &name) {
        form->tabControl(0)->setCurrentIndex(tabTexts().indexOf(name));
        view.setFocus();
        view.viewport()->grab();
    };
    const auto caret = [&view] { return view.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS); };
    const auto anchor = [&view] { return view.SendScintilla(QsciScintillaBase::SCI_GETANCHOR); };
    // Painted, the lines shown are laid out: the caret's place among them is exact.
    const auto caretInView = [&] {
        view.viewport()->grab();
        const long y = view.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret());
        const long bottom = view.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN) *
                            view.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
        return y >= 0 && y < bottom;
    };
    struct Move
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Runs from the start of the text, and at its end, where places are counted from the end.
    const std::vector<Move> fromStart = {
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
        {"Right", Qt::Key_Right, Qt::NoModifier},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
        {"Down", Qt::Key_Down, Qt::NoModifier},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
    };
    const std::vector<Move> atTheEnd = {
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"Up", Qt::Key_Up, Qt::NoModifier},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier},
        {"Shift+Page Down", Qt::Key_PageDown, Qt::ShiftModifier},
    };
    const auto run = [&](const std::vector<Move> &moves, bool fromEnd, bool checked,
                         std::vector<std::pair<long, long>> &places) {
        for (size_t i = 0; i < moves.size(); ++i) {
            SCOPED_TRACE(std::to_string(i) + ": " + moves[i].name);
            press(moves[i].key, moves[i].modifiers);
            const long base = fromEnd ? view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : 0;
            const std::pair<long, long> place{base - caret(), base - anchor()};
            if (!checked) {
                places.push_back(place);
                continue;
            }
            EXPECT_EQ(place.first, places[i].first);
            EXPECT_EQ(place.second, places[i].second);
            EXPECT_TRUE(caretInView());
        }
    };
    // The cut page is laid out whole: its keys are the control's own, a screen each.
    show(QStringLiteral("cut.html"));
    ASSERT_TRUE(QTest::qWaitFor([&view] { return !view.isWorkingInBackground(); }, 60000));
    std::vector<std::pair<long, long>> startPlaces;
    std::vector<std::pair<long, long>> endPlaces;
    run(fromStart, false, false, startPlaces);
    run(atTheEnd, true, false, endPlaces);
    ASSERT_LT(startPlaces[2].first, startPlaces[1].first) << "a page down moved";
    ASSERT_EQ(endPlaces[1].first, 0) << "at the end";

    show(QStringLiteral("long.html"));
    run(fromStart, false, true, startPlaces);
    run(atTheEnd, true, true, endPlaces);
    for (const Move &move : {Move{"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
                             Move{"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
                             Move{"Page Up", Qt::Key_PageUp, Qt::NoModifier},
                             Move{"Ctrl+Shift+Home", Qt::Key_Home,
                                  Qt::ControlModifier | Qt::ShiftModifier},
                             Move{"Ctrl+End", Qt::Key_End, Qt::ControlModifier}}) {
        SCOPED_TRACE(move.name);
        press(move.key, move.modifiers);
        EXPECT_TRUE(caretInView());
    }
    EXPECT_EQ(caret(), view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}
