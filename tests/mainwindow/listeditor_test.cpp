/*
 * Covers the conversion between one separated string and a list of editor lines, first through the
 * codec alone and then through the dialog built on it. In the dialog tests a callback is queued
 * before the call that opens the form; it plays the user by reading the memo and pressing a
 * button, and the test then compares the stored text. A value travels from stored string to memo
 * lines and back, so the dialog tests rest on the splitting and encoding rules pinned by the codec
 * tests.
 */
#include "app/qstringadapter.h"
#include "appfakes/scripteddialogs.h"
#include "appfakes/scriptedpresenter.h"
#include "mainwindow/listeditorcodec.h"
#include "mainwindow/listeditorform.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using Lines = std::vector<std::u16string>;

// Each row is a round trip: the stored text is split, and the lines that came out, not the
// expected ones, are joined again. A wrong split can therefore fail both checks of its row.
TEST(ListEditorCodec, OpensAndStoresTheEntries)
{
    struct Case
    {
        // 0 keeps entries as plain text; 1 treats them as URL-encoded name=value pairs.
        int mode;
        char16_t separator;
        const char16_t *stored;
        Lines lines;
        // Differs from stored wherever the round trip normalises: "a;;b; c" comes back as "a;b;c",
        // and a '+' for a blank comes back as %20.
        const char16_t *afterOk;
    };
    // Splitting drops empty entries but keeps blanks, so " c" loses its blank only when joined.
    // Separator 0 leaves "a;b" as a single line. In mode 1 only the first '=' divides name from
    // value: the line "q=a&b=c" is stored as "q=a%26b%3Dc". A tab is displayed as backslash and t,
    // which is why a real backslash has to be displayed doubled.
    const Case cases[] = {
        {0, u';', u"a;;b; c", {u"a", u"b", u" c"}, u"a;b;c"},
        {0,
         u',',
         u"text/html,application/xhtml+xml",
         {u"text/html", u"application/xhtml+xml"},
         u"text/html,application/xhtml+xml"},
        {0, 0, u"a;b", {u"a;b"}, u"a;b"},
        {0,
         u';',
         u"caf\u00e9;\u65e5\u672c;\"q\";'s'",
         {u"caf\u00e9", u"\u65e5\u672c", u"\"q\"", u"'s'"},
         u"caf\u00e9;\u65e5\u672c;\"q\";'s'"},
        {0, u';', u"", {}, u""},
        {0, u';', u";;;", {}, u""},
        {1,
         u'&',
         u"name=John+Smith&city=New%20York",
         {u"name=John Smith", u"city=New York"},
         u"name=John%20Smith&city=New%20York"},
        {1, u'&', u"q=a%26b%3Dc&x=%3B", {u"q=a&b=c", u"x=;"}, u"q=a%26b%3Dc&x=%3B"},
        {1, u'&', u"say=%22hi%22%27", {u"say=\"hi\"'"}, u"say=%22hi%22%27"},
        {1,
         u'&',
         u"n=caf%C3%A9&%E6%97%A5=1",
         {u"n=caf\u00e9", u"\u65e5=1"},
         u"n=caf%C3%A9&%E6%97%A5=1"},
        {1, u'&', u"t=%09&p=%5C", {u"t=\\t", u"p=\\\\"}, u"t=%09&p=%5C"},
        {1, u'&', u"=x", {u"=x"}, u"=x"},
        {1, u'&', u"a=1&&b=2&", {u"a=1", u"b=2"}, u"a=1&b=2"},
        {1, u'&', u"flag", {u"flag"}, u"flag"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toQString(c.stored).toStdString());
        const Lines lines = ListEditorCodec::toLines(c.stored, c.separator, c.mode);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(ListEditorCodec::fromLines(lines, c.separator, c.mode).view(),
                  std::u16string_view(c.afterOk));
    }
}

TEST(ListEditorCodec, TypedLinesAreTrimmedUnescapedAndEncoded)
{
    // Lines holding nothing but blanks or a tab vanish, so they leave no stray separators around
    // "x".
    EXPECT_EQ(ListEditorCodec::fromLines({u"  ", u"", u" x ", u"\t"}, u';', 0).view(), u"x");
    EXPECT_EQ(ListEditorCodec::fromLines({u"x", u"x"}, u';', 0).view(), u"x;x")
        << "duplicates are kept";
    // A typed '+' is a literal plus and becomes %2B, although a '+' in stored text is read as a
    // blank. The typed pair backslash and t becomes one tab, %09.
    EXPECT_EQ(ListEditorCodec::fromLines({u"v=a\\tb", u"w=a b+c"}, u'&', 1).view(),
              u"v=a%09b&w=a%20b%2Bc");
}

namespace {

QString memoText(QDialog &dialog)
{
    // The cast is unchecked, so this may only be given a dialog that is a TQvListEditorForm.
    return static_cast<TQvListEditorForm &>(dialog).Memo1->toPlainText();
}

} // namespace

TEST(ListEditorForm, EditsALineEditsList)
{
    ScriptedDialogs dialogs;
    QWidget owner;
    // Declared after its parent so that it is destroyed first and detaches itself; in the other
    // order the parent would delete an object on the stack.
    QLineEdit field(QStringLiteral("a;;b; c"), &owner);
    TQvListEditorForm *slot = nullptr;
    QString shown;
    // Queued before the editor opens, because the memo has to be read while the dialog is up.
    dialogs.then([&shown](QDialog &dialog) {
        shown = memoText(dialog);
        dialog.accept();
    });
    editControlText(&owner, slot, &field, u';');
    ASSERT_NE(slot, nullptr);
    // Being a child of the owner, the form is deleted with it; the slot is only a pointer to it.
    EXPECT_EQ(slot->parent(), &owner);
    EXPECT_EQ(slot->windowTitle(), QStringLiteral("Enter one string per line"));
    EXPECT_EQ(shown, QStringLiteral("a\nb\n c"));
    EXPECT_EQ(field.text(), QStringLiteral("a;b;c"));

    // Clear followed by Cancel leaves the text as it was.
    ScriptedPresenter presenter;
    // Answers the question that Clear asks; without a yes the memo would not be emptied.
    presenter.answer(IDYES);
    dialogs.then([](QDialog &dialog) {
        auto &editor = static_cast<TQvListEditorForm &>(dialog);
        editor.ClearButton->click();
        EXPECT_TRUE(editor.Memo1->toPlainText().isEmpty());
        editor.CancelBtn->click();
    });
    TQvListEditorForm *const first = slot;
    editControlText(&owner, slot, &field, u';');
    EXPECT_EQ(slot, first) << "the dialog is kept for the field";
    EXPECT_EQ(field.text(), QStringLiteral("a;b;c"));
    // One box in all: Clear asks, while Cancel discards the emptied memo without a question of its
    // own.
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Clear?"));
    EXPECT_EQ(presenter.dialogs[0].instruction,
              QStringLiteral("Are you sure you want to delete all the lines?"));
}

TEST(ListEditorForm, EditsAStoredNameValueList)
{
    ScriptedDialogs dialogs;
    QWidget owner;
    TQvListEditorForm *slot = nullptr;
    StrStoreW value(u"(none)");
    // A non-empty start value, so that the check for empty text also proves that the callback ran.
    QString shown = QStringLiteral("unset");
    dialogs.then([&shown](QDialog &dialog) {
        shown = memoText(dialog);
        dialog.accept();
    });
    // The text "(none)" stands for an empty list: it opens as an empty memo, and pressing OK on
    // that returns 0 and keeps "(none)" instead of storing an empty string.
    EXPECT_EQ(editStoreValue(&owner, slot, value), 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(value.view(), u"(none)");
    EXPECT_EQ(slot->windowTitle(),
              QStringLiteral("Enter one name=value per line; do not URL encode"));

    value.setString(u"name=John+Smith&city=New%20York");
    dialogs.then([&shown](QDialog &dialog) {
        shown = memoText(dialog);
        dialog.accept();
    });
    // Returns 1 although no line was edited, since joining rewrites "John+Smith" as
    // "John%20Smith".
    EXPECT_EQ(editStoreValue(&owner, slot, value), 1);
    EXPECT_EQ(shown, QStringLiteral("name=John Smith\ncity=New York"));
    EXPECT_EQ(value.view(), u"name=John%20Smith&city=New%20York");

    dialogs.then([](QDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(editStoreValue(&owner, slot, value), 0);
    EXPECT_EQ(value.view(), u"name=John%20Smith&city=New%20York");
}

TEST(ListEditorForm, ModesAndHelp)
{
    ScriptedPresenter presenter;
    TQvListEditorForm editor(nullptr);
    EXPECT_EQ(editor.separator, u';');
    editor.setMode(1);
    EXPECT_EQ(editor.separator, u'&');
    editor.HelpBtnClick();
    // A mode without rules of its own is accepted but leaves the separator from mode 1 in place,
    // and its help is the "no help available" box.
    editor.setMode(7);
    EXPECT_EQ(editor.mode, 7);
    EXPECT_EQ(editor.separator, u'&');
    editor.HelpBtnClick();
    editor.setMode(0);
    EXPECT_EQ(editor.mode, 7) << "only a list mode can be changed";

    // A second editor is needed because the first one no longer goes back to mode 0.
    TQvListEditorForm plain(nullptr);
    plain.separator = u',';
    plain.HelpBtnClick();
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Editor Help"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Enter one name=value per line."));
    EXPECT_TRUE(presenter.dialogs[0].content.endsWith(QStringLiteral("\\t - tab")));
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("Sorry, no help available."));
    EXPECT_EQ(presenter.dialogs[2].instruction, QStringLiteral("Enter one value per line."));
    // The help text quotes the separator currently set, here ',' and not the default ';'.
    EXPECT_EQ(presenter.dialogs[2].content,
              QStringLiteral("The lines will be combined and separated with a ',' character when "
                             "you press the OK button to exit the editor."));
}
