/*
 * Follows a message box from the call to the dialog. TaskMessageBox() turns a type word, texts and
 * optional QvTDInfo extras into a TaskDialogRequest; a ScriptedPresenter records it and answers in
 * the user's place, or fails so that a plain box is used. Later tests build a TaskDialog from a
 * request, or run one through QtTaskDialogPresenter, to check buttons, focus, keys and links. The
 * extras work both ways: one-shot flags, check box state and entered text are written back, so a
 * second call with the same object can show a different box.
 */
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskdialog.h"
#include "app/ui/taskmessagebox.h"
#include "appfakes/recordinglauncher.h"
#include "appfakes/scripteddialogs.h"
#include "appfakes/scriptedpresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Keeps the button order, so comparing with a list checks order and number as well as the codes.
std::vector<int> results(const TaskDialogRequest &request)
{
    std::vector<int> list;
    for (const TaskDialogButton &b : request.buttons)
        list.push_back(b.result);
    return list;
}

} // namespace

TEST(TaskMessageBox, StandardButtonsFollowTheTypeWord)
{
    struct Case
    {
        uint32_t type;
        std::vector<int> buttons;
        bool cancelAllowed;
    };
    // Two of the three-button types come out with two buttons: callers of MB_ABORTRETRYIGNORE and
    // MB_CANCELTRYCONTINUE get IDCANCEL or IDRETRY. The values 7 and 15 name no button set, which
    // gives a box without buttons that cannot be cancelled.
    const Case cases[] = {
        {MB_OK, {IDOK}, true},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, true},
        {MB_ABORTRETRYIGNORE, {IDCANCEL, IDRETRY}, true},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, true},
        {MB_YESNO, {IDYES, IDNO}, true},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, true},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDRETRY}, true},
        {7, {}, false},
        {15, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedPresenter presenter;
        // The added flag lies above the low four bits that choose the buttons: MB_YESNO with it is
        // 0x10004 and must still give Yes and No.
        TaskMessageBox(nullptr, u"text", u"Tessaline: Test", c.type | MB_SETFOREGROUND);
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        EXPECT_EQ(results(presenter.dialogs[0]), c.buttons);
        EXPECT_EQ(presenter.dialogs[0].cancelAllowed, c.cancelAllowed);
    }
}

TEST(TaskMessageBox, IconsComeFromTheTypeWord)
{
    struct Case
    {
        uint32_t type;
        TaskDialogIcon icon;
    };
    // The icon is chosen by the second hex digit alone: 0x10010 has 1 there and gives the error
    // icon in spite of the higher bit, 0x50 matches no icon, and 0x10000 has 0 there.
    const Case cases[] = {
        {0x10010, TaskDialogIcon::Error},
        {MB_ICONQUESTION, TaskDialogIcon::Question},
        {MB_ICONWARNING, TaskDialogIcon::Warning},
        {MB_ICONINFORMATION, TaskDialogIcon::Information},
        {0x50, TaskDialogIcon::None},
        {0x10000, TaskDialogIcon::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedPresenter presenter;
        TaskMessageBox(nullptr, u"t", u"c", c.type);
        EXPECT_EQ(presenter.dialogs.at(0).icon, c.icon);
    }
}

TEST(TaskMessageBox, ReturnsThePresentersAnswer)
{
    ScriptedPresenter presenter;
    // The answer must be queued before the call, which does not return until it has one.
    presenter.answer(IDNO);
    EXPECT_EQ(TaskMessageBox(nullptr, u"Reload?", u"Tessaline: Reload Document?", MB_YESNO), IDNO);
}

TEST(TaskMessageBox, CaptionServesAsInstructionWhenNoneIsGiven)
{
    ScriptedPresenter presenter;
    // With neither text nor instruction, the caption fills both the title and the instruction, and
    // the null text becomes empty content.
    TaskMessageBox(nullptr, nullptr, u"Tessaline: Error", MB_OK);
    const TaskDialogRequest &r = presenter.dialogs.at(0);
    EXPECT_EQ(r.title, QStringLiteral("Tessaline: Error"));
    EXPECT_EQ(r.instruction, QStringLiteral("Tessaline: Error"));
    EXPECT_TRUE(r.content.isEmpty());

    // A given instruction takes the caption's place in the instruction line; the title still shows
    // the caption.
    TaskMessageBox(nullptr, u"body", u"Tessaline: Error", MB_OK, u"Something failed.");
    EXPECT_EQ(presenter.dialogs.at(1).instruction, QStringLiteral("Something failed."));
    EXPECT_EQ(presenter.dialogs.at(1).content, QStringLiteral("body"));
}

TEST(TaskMessageBox, ExtrasInstructionWinsAndOneShotClearsIt)
{
    ScriptedPresenter presenter;
    QvTDInfo extras;
    extras.instruction.setString(u"From extras");
    // The first call prefers the extras' instruction to the argument, then clears the flag and
    // drops the text, so the second call falls back to the argument.
    extras.flags |= QvTDInfo::kOneShotInstruction;
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, u"Argument", &extras);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, u"Argument", &extras);
    EXPECT_EQ(presenter.dialogs.at(0).instruction, QStringLiteral("From extras"));
    EXPECT_EQ(presenter.dialogs.at(1).instruction, QStringLiteral("Argument"));
    EXPECT_EQ(extras.flags & QvTDInfo::kOneShotInstruction, 0u);
}

TEST(TaskMessageBox, CustomButtonsWithCancelAndWithoutOk)
{
    ScriptedPresenter presenter;
    presenter.answer(100);
    QvTDInfo extras;
    // Assigned, not added, so the default flags are gone. Together these bits add Cancel and leave
    // out the OK that MB_OK would bring.
    extras.flags = 0x18;
    extras.AddButton(u"&First");
    // A null caption adds no button and uses up no number: the next button gets 101, not 102.
    extras.AddButton(nullptr);
    extras.AddButton(u"&Second");
    EXPECT_EQ(TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras), 100);
    const TaskDialogRequest &r = presenter.dialogs.at(0);
    EXPECT_EQ(results(r), (std::vector<int>{100, 101, IDCANCEL}));
    EXPECT_EQ(ScriptedPresenter::captions(r), (QStringList{"&First", "&Second", "Cancel"}));
    EXPECT_TRUE(r.cancelAllowed);
}

TEST(TaskMessageBox, SaveAndReloadSets)
{
    struct Case
    {
        uint32_t flags;
        QStringList captions;
        std::vector<int> results;
        int def;
    };
    // The buttons of a set are numbered from 100 in order. Comparing the rows shows the bits:
    // 0x200 is the save set and 0x800 the reload set, both with Cancel; adding 0x400 leaves Cancel
    // out, as in 0x600; 0x1c00 is 0x800 with 0x400 and 0x1000, the last adding "Reload All" as
    // 102.
    const Case cases[] = {
        {0x600, {"&Save", "Do&n't Save"}, {100, 101}, 100},
        {0x200, {"&Save", "Do&n't Save", "Cancel"}, {100, 101, IDCANCEL}, 100},
        {0x800, {"&Reload", "Do&n't Reload", "Cancel"}, {100, 101, IDCANCEL}, 100},
        {0x1c00, {"&Reload", "Do&n't Reload", "Reload &All"}, {100, 101, 102}, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        ScriptedPresenter presenter;
        QvTDInfo extras;
        extras.flags = c.flags;
        // MB_OK is passed, yet no row expects an OK button: the set replaces the standard buttons.
        TaskMessageBox(nullptr, u"t", u"c", MB_OK | MB_ICONQUESTION, nullptr, &extras);
        const TaskDialogRequest &r = presenter.dialogs.at(0);
        EXPECT_EQ(ScriptedPresenter::captions(r), c.captions);
        EXPECT_EQ(results(r), c.results);
        EXPECT_EQ(r.defaultButton, c.def);
    }
}

TEST(TaskMessageBox, OneShotFooterIsShownOnce)
{
    ScriptedPresenter presenter;
    QvTDInfo extras;
    // The 0x1 makes the footer one-shot: the first call shows it and takes it out of the extras,
    // so the second box has none.
    extras.SetWarningFooter(u"This operation cannot be undone.", 0x1);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    EXPECT_EQ(presenter.dialogs.at(0).footer, QStringLiteral("This operation cannot be undone."));
    EXPECT_EQ(presenter.dialogs.at(0).footerIcon, QvTDInfo::kFooterIconWarning);
    EXPECT_TRUE(presenter.dialogs.at(1).footer.isEmpty());
}

TEST(TaskMessageBox, ExpandableTextUsesDefaultOrOwnCaptions)
{
    ScriptedPresenter presenter;
    QvTDInfo extras;
    extras.SetExpandedText(u"details", 0x1);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    // Set again without the one-shot bit, the text stays in the extras; the third call, made
    // without touching them, proves it. The captions set here replace the default "More..." and
    // "Less...".
    extras.SetExpandedText(u"more details", 0);
    extras.collapsedButton().setString(u"Show");
    extras.expandedButton().setString(u"Hide");
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);

    EXPECT_EQ(presenter.dialogs.at(0).expandedText, QStringLiteral("details"));
    EXPECT_EQ(presenter.dialogs.at(0).collapsedCaption, QStringLiteral("More..."));
    EXPECT_EQ(presenter.dialogs.at(0).expandedCaption, QStringLiteral("Less..."));
    EXPECT_EQ(presenter.dialogs.at(1).collapsedCaption, QStringLiteral("Show"));
    EXPECT_EQ(presenter.dialogs.at(1).expandedCaption, QStringLiteral("Hide"));
    // Not one-shot the second time.
    EXPECT_EQ(presenter.dialogs.at(2).expandedText, QStringLiteral("more details"));
}

TEST(TaskMessageBox, VerificationCheckBoxStateComesBack)
{
    ScriptedPresenter presenter;
    QvTDInfo extras;
    extras.verification().setString(u"Do not ask again");
    // The flag is both input and output: it gives the state the check box starts with and
    // afterwards holds the state the user left. Here it goes in checked and comes back unchecked.
    extras.flags |= QvTDInfo::kVerificationChecked;
    presenter.answer(IDOK, false);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    EXPECT_TRUE(presenter.dialogs.at(0).verificationChecked);
    EXPECT_EQ(presenter.dialogs.at(0).verificationText, QStringLiteral("Do not ask again"));
    EXPECT_EQ(extras.flags & QvTDInfo::kVerificationChecked, 0u);
    EXPECT_EQ(extras.verificationState & 1u, 0u);

    presenter.answer(IDOK, true);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    // Starts unchecked because the first call cleared the flag: the user's last choice carries
    // over to the next box that uses the same extras.
    EXPECT_FALSE(presenter.dialogs.at(1).verificationChecked);
    EXPECT_NE(extras.flags & QvTDInfo::kVerificationChecked, 0u);
    EXPECT_EQ(extras.verificationState & 1u, 1u);
}

TEST(TaskMessageBox, ExtrasFlagsBecomeDialogOptions)
{
    ScriptedPresenter presenter;
    QvTDInfo extras;
    // Assigning the flags drops the defaults, live links among them, which is why links are off
    // here.
    extras.flags = QvTDInfo::kMarqueeProgress | QvTDInfo::kCommandLinks;
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &extras);
    const TaskDialogRequest &r = presenter.dialogs.at(0);
    EXPECT_FALSE(r.liveLinks);
    EXPECT_TRUE(r.marqueeProgress);
    EXPECT_TRUE(r.commandLinks);

    TaskMessageBox(nullptr, u"t", u"c", MB_OK);
    EXPECT_FALSE(presenter.dialogs.at(1).liveLinks);
    // Live links are on in fresh extras but off when no extras are passed, so a caller who wants a
    // link in the text has to pass an object.
    QvTDInfo defaults;
    TaskMessageBox(nullptr, u"t", u"c", MB_OK, nullptr, &defaults);
    EXPECT_TRUE(presenter.dialogs.at(2).liveLinks);
}

TEST(TaskMessageBox, InputBoxShowsOnlyCustomButtonsAndReturnsTheText)
{
    ScriptedPresenter presenter;
    presenter.answer(IDCANCEL, false, QStringLiteral("typed"));
    QvTDInfo extras;
    extras.inputType = QvTDInfo::kInputEdit;
    extras.input().setString(u"initial");
    // An input box ignores the save set: the captions below are the custom button followed by the
    // standard OK and Cancel from the type word, with no "Save".
    extras.flags |= QvTDInfo::kSaveSet;
    extras.AddButton(u"&Go");
    EXPECT_EQ(TaskMessageBox(nullptr, u"Name?", u"c", MB_OKCANCEL, nullptr, &extras), IDCANCEL);
    const TaskDialogRequest &r = presenter.dialogs.at(0);
    EXPECT_TRUE(r.inputBox);
    EXPECT_EQ(r.inputText, QStringLiteral("initial"));
    EXPECT_EQ(ScriptedPresenter::captions(r), (QStringList{"&Go", "OK", "Cancel"}));
    // The entered text comes back whatever button ended the box.
    EXPECT_EQ(toQString(*extras.inputText), QStringLiteral("typed"));
}

TEST(TaskMessageBox, OwnerWindowFromExtrasWhenAsked)
{
    ScriptedPresenter presenter;
    QWidget owner, other;
    // The window given to the extras has no effect until useOwnerWindow is set; from then on it
    // wins over the owner argument. Without an owner there is nothing to give the focus back to.
    QvTDInfo extras(&other);
    TaskMessageBox(&owner, u"t", u"c", MB_OK, nullptr, &extras);
    extras.useOwnerWindow = true;
    TaskMessageBox(&owner, u"t", u"c", MB_OK, nullptr, &extras);
    TaskMessageBox(nullptr, u"t", u"c", MB_OK);
    EXPECT_EQ(presenter.dialogs.at(0).ownerWindow, &owner);
    EXPECT_EQ(presenter.dialogs.at(1).ownerWindow, &other);
    EXPECT_EQ(presenter.dialogs.at(2).ownerWindow, nullptr);
    EXPECT_FALSE(presenter.dialogs.at(2).focusOwnerAfter);
}

TEST(TaskMessageBox, CreationFailureFallsBackToThePlainBox)
{
    ScriptedPresenter presenter;
    presenter.failCreation = true;
    presenter.plainBoxResult = IDYES;
    QvTDInfo extras;
    extras.SetInfoFooter(u"note", 0);
    EXPECT_EQ(TaskMessageBox(nullptr, u"Question", u"Tessaline: Q", MB_YESNO, u"instr", &extras),
              IDYES);
    // The failure itself is reported first, in an error box, and the question follows in a second
    // plain box whose answer is returned. That box has the text and, after a blank line, the
    // footer; the instruction is left out.
    ASSERT_EQ(presenter.plainBoxes.size(), 2u);
    EXPECT_EQ(presenter.plainBoxes[0].text,
              QStringLiteral("Failed to create TAdvTaskDialog object."));
    EXPECT_EQ(presenter.plainBoxes[0].caption, QStringLiteral("Tessaline: Error"));
    EXPECT_EQ(presenter.plainBoxes[0].type, MB_SETFOREGROUND | MB_ICONERROR);
    EXPECT_EQ(presenter.plainBoxes[1].text, QStringLiteral("Question\n\nnote"));
    EXPECT_EQ(presenter.plainBoxes[1].type, MB_YESNO);
}

TEST(FallbackMessageBox, FooterPrefixByIcon)
{
    struct Case
    {
        uint32_t icon;
        const char *text;
    };
    // A plain box has no footer icon, so warnings and errors are marked by a word before the
    // footer; information gets no mark.
    const Case cases[] = {
        {QvTDInfo::kFooterIconNone, "body\n\nfoot"},
        {QvTDInfo::kFooterIconWarning, "body\n\nWARNING! foot"},
        {QvTDInfo::kFooterIconError, "body\n\nERROR! foot"},
        {QvTDInfo::kFooterIconInformation, "body\n\nfoot"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon);
        ScriptedPresenter presenter;
        QvTDInfo extras;
        extras.footer().setString(u"foot");
        extras.footerIcon = c.icon;
        FallbackMessageBox(nullptr, u"body", u"cap", MB_OK, u"ignored", &extras);
        EXPECT_EQ(presenter.plainBoxes.at(0).text, QString::fromUtf8(c.text));
    }
    ScriptedPresenter presenter;
    // Null text and null extras are both accepted and give an empty box text.
    FallbackMessageBox(nullptr, nullptr, u"cap", MB_OK, nullptr, nullptr);
    EXPECT_TRUE(presenter.plainBoxes.at(0).text.isEmpty());
}

TEST(TaskMessageBox, StrFormConsumesItsText)
{
    ScriptedPresenter presenter;
    StrStoreW text(u"consumed");
    TaskMessageBoxStr(nullptr, std::move(text), u"c", MB_OK);
    EXPECT_EQ(presenter.dialogs.at(0).content, QStringLiteral("consumed"));
    // Reading the moved-from string is intended: zero allocated units show that the call took over
    // its buffer.
    EXPECT_EQ(text.getAllocated(), 0u);
}

TEST(QvTDInfo, HelpersSetFlagsAndIcons)
{
    QvTDInfo extras;
    // Cleared so that the flags can be compared exactly: 0x3 must set the one-shot and live link
    // flags and nothing else.
    extras.flags = 0;
    extras.SetInfoFooter(u"i", 0x3);
    EXPECT_EQ(extras.footerIcon, QvTDInfo::kFooterIconInformation);
    EXPECT_EQ(extras.flags, QvTDInfo::kOneShotFooter | QvTDInfo::kLiveLinks);
    // With 2 the earlier footer stays as it was; with 1 its text and icon are replaced.
    extras.SetUnsavedChangesFooter(2);
    EXPECT_EQ(toQString(*extras.footerText), QStringLiteral("i"));
    extras.SetUnsavedChangesFooter(1);
    EXPECT_EQ(toQString(*extras.footerText), QStringLiteral("Changes will be lost if not saved."));
    EXPECT_EQ(extras.footerIcon, QvTDInfo::kFooterIconWarning);
}

TEST(TaskDialogLinkMarkup, OnlyWebAnchorsBecomeLinks)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // An accepted anchor is rebuilt from its address alone, so other attributes such as onclick
    // vanish, and tags inside it are removed. An anchor with another kind of address keeps just
    // its text. Tags outside anchors are escaped and appear literally, and an ampersand in an
    // address becomes &amp;.
    const Case cases[] = {
        {"plain <b>bold</b> & more", "plain &lt;b&gt;bold&lt;/b&gt; &amp; more"},
        {"line1\nline2", "line1<br>line2"},
        {"Please <a href=\"https://example.org/f.php?s=a&b=c\">contact us</a>.",
         "Please <a href=\"https://example.org/f.php?s=a&amp;b=c\">contact us</a>."},
        {"<A HREF='http://x.org'><i>x</i></A>", "<a href=\"http://x.org\">x</a>"},
        {"<a href=\"javascript:alert(1)\">run</a>", "run"},
        {"<a href=\"file:///etc/passwd\">file</a>", "file"},
        {"<a href=\"http://x.org\" onclick=\"evil()\">y</a>", "<a href=\"http://x.org\">y</a>"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(taskDialogLinkMarkup(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(TaskDialogLinkMarkup, OpensOnlyHttpAndHttps)
{
    EXPECT_TRUE(isOpenableLink(QUrl("https://example.org/")));
    // QUrl stores the scheme in lower case, so capitals make no difference. A relative address has
    // no scheme and is refused.
    EXPECT_TRUE(isOpenableLink(QUrl("HTTP://example.org")));
    EXPECT_FALSE(isOpenableLink(QUrl("file:///tmp/x")));
    EXPECT_FALSE(isOpenableLink(QUrl("mailto:a@b.c")));
    EXPECT_FALSE(isOpenableLink(QUrl("relative/page.html")));
}

namespace {

// Compares the raw caption, so the mnemonic sign belongs to the name: "&Save" matches, "Save" does
// not. Null when no button fits.
QPushButton *buttonNamed(QDialog &dialog, const QString &caption)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Leaves cancelAllowed and liveLinks at their defaults, which the Escape and plain text tests rely
// on. The tag in the content shows whether a label treats it as markup.
TaskDialogRequest sampleRequest()
{
    TaskDialogRequest r;
    r.title = QStringLiteral("Tessaline: Test");
    r.instruction = QStringLiteral("Do it?");
    r.content = QStringLiteral("<b>not bold</b>");
    r.buttons = {{100, QStringLiteral("&Save"), true}, {IDCANCEL, QStringLiteral("Cancel"), false}};
    r.defaultButton = 100;
    return r;
}

} // namespace

TEST(TaskDialog, ButtonsEndTheDialogWithTheirResult)
{
    TaskDialog dialog(sampleRequest());
    QPushButton *save = buttonNamed(dialog, QStringLiteral("&Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isDefault());
    save->click();
    EXPECT_EQ(dialog.result(), 100);
}

// The box gave the focus back to its window itself, which takes no keys: typing after About or
// a result box went nowhere until the user clicked the editor.
TEST(TaskDialog, TheFocusGoesBackToTheControlThatHadIt)
{
    QWidget window;
    auto *typing = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    typing->setFocus();
    QCoreApplication::processEvents();
    // Without this starting point the focus checks at the end would prove nothing.
    ASSERT_EQ(window.focusWidget(), typing);

    ScriptedDialogs user;
    // Queued before the box is run, since runTaskDialog() returns after the box has closed. The
    // step shows and activates the box and lets events through, so that the focus really leaves
    // the field.
    user.then([](QDialog &box) {
        box.show();
        box.activateWindow();
        QCoreApplication::processEvents();
        box.done(IDOK);
    });
    TaskDialogRequest request = sampleRequest();
    request.owner = &window;
    request.ownerWindow = &window;
    request.focusOwnerAfter = true;
    QtTaskDialogPresenter presenter;
    TaskDialogOutcome outcome;
    ASSERT_TRUE(presenter.runTaskDialog(request, outcome));
    // Window activation arrives as events, so they are let through before the focus is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.result, IDOK);
    // The window remembers a focus widget even while it is inactive; the application's focus
    // widget is the one that receives keys. Both must be the field.
    EXPECT_EQ(window.focusWidget(), typing);
    EXPECT_EQ(QApplication::focusWidget(), typing);
}

TEST(TaskDialog, EscapeGivesCancelOnlyWhereAllowed)
{
    TaskDialogRequest request = sampleRequest();
    {
        TaskDialog dialog(request);
        // No button gives -1, so an unchanged value shows that reject() did nothing. QDialog's own
        // reject() would set 0, which is neither expected result.
        dialog.setResult(-1);
        dialog.reject();
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
    request.cancelAllowed = false;
    TaskDialog dialog(request);
    dialog.setResult(-1);
    dialog.reject();
    EXPECT_EQ(dialog.result(), -1);
}

TEST(TaskDialog, ContentIsPlainTextWithoutLiveLinks)
{
    TaskDialog dialog(sampleRequest());
    // Guards against a loop that finds no such label and so checks nothing.
    bool found = false;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("<b>not bold</b>")) {
            found = true;
            // A QLabel left to detect the format itself would take the tag as rich text and show
            // bold letters.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    EXPECT_TRUE(found);
}

TEST(TaskDialog, CheckBoxKeepsTheStateCurrent)
{
    TaskDialogRequest request = sampleRequest();
    uint32_t state = 0;
    request.verificationText = QStringLiteral("Don't ask");
    // The request holds a pointer, so the variable must outlive the dialog. Each toggle writes to
    // it at once, not just when the dialog ends.
    request.verificationState = &state;
    TaskDialog dialog(request);
    QCheckBox *box = dialog.findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    EXPECT_EQ(state, 1u);
    EXPECT_TRUE(dialog.verificationChecked());
    box->setChecked(false);
    EXPECT_EQ(state, 0u);
}

// Regression: a box without a default of its caller's (the Validate All totals) did not close
// with Return, the focus being on its check box.
TEST(TaskDialog, ReturnPressesTheFirstButtonWithoutAnotherDefault)
{
    TaskDialogRequest request;
    request.title = QStringLiteral("Tessaline: Test");
    request.buttons = {{IDOK, QStringLiteral("OK"), false}};
    uint32_t state = 1;
    request.verificationText = QStringLiteral("Show these results");
    request.verificationState = &state;
    TaskDialog dialog(request);
    dialog.show();
    dialog.findChild<QCheckBox *>()->setFocus();
    dialog.setResult(-1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // A key that the focused widget does not use passes on to its parent, which is how Return on
    // the check box can reach the dialog and its button. With no focus widget the dialog gets the
    // key directly.
    QCoreApplication::sendEvent(dialog.focusWidget() ? dialog.focusWidget() : &dialog, &press);
    EXPECT_EQ(dialog.result(), IDOK);
}

TEST(TaskDialog, InputFieldReturnsItsText)
{
    TaskDialogRequest request = sampleRequest();
    request.inputBox = true;
    request.inputType = QvTDInfo::kInputPassword;
    request.inputText = QStringLiteral("secret");
    TaskDialog dialog(request);
    // The password type does not alter the value: the initial text comes back as given, even
    // before anything is typed.
    EXPECT_EQ(dialog.inputText(), QStringLiteral("secret"));
}

TEST(TaskMessageBox, FromAnotherThreadTheBoxIsShownOnTheInterfaceThread)
{
    ScriptedPresenter presenter;
    presenter.answer(IDNO);
    int result = 0;
    QEventLoop loop;
    // The worker waits inside TaskMessageBox() until this thread has shown the box, so the loop
    // must run before join(); joining first would block both threads. The quit is queued because
    // the loop belongs to this thread, and result is read after the join, when the worker no
    // longer writes it.
    std::thread worker([&]() {
        result = TaskMessageBox(nullptr, u"From a job", u"Tessaline: Batch Wizard", MB_YESNO);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(result, IDNO);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("From a job"));
}

TEST(TaskDialog, ActivatedLinksOpenOnlyWebAddressesInTheBrowser)
{
    RecordingLauncher launcher;
    TaskDialogRequest request = sampleRequest();
    request.liveLinks = true;
    request.content = QStringLiteral("See <a href=\"https://example.org/help\">help</a>.");
    TaskDialog dialog(request);
    QLabel *content = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("example.org")))
            content = label;
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->textFormat(), Qt::RichText);
    // With this on, Qt would open links by itself and the check of the address would be bypassed.
    EXPECT_FALSE(content->openExternalLinks());
    // A link can only be activated with the target the label was given; a forged
    // activation of anything else is refused as well.
    emit content->linkActivated(QStringLiteral("https://example.org/help"));
    emit content->linkActivated(QStringLiteral("file:///etc/passwd"));
    emit content->linkActivated(QStringLiteral("javascript:alert(1)"));
    // Three activations and one opened address: the file and script targets were dropped without
    // reaching the launcher.
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl("https://example.org/help"));
}
