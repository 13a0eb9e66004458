/*
 * Checks how ErrorStoreW holds a code with a message and how the two are rendered, mostly by
 * comparing the full text from rendered(). The rule it pins is "code: message", with the code left
 * out when it is -1 and a placeholder used when no message is held. The later tests build on that
 * rule, since appending joins texts that are already rendered.
 */
#include "foundation/errorstorew.h"

#include <gtest/gtest.h>

namespace {
std::u16string rendered(ErrorStoreW &error)
{
    return std::u16string(error.getText().view());
}
} // namespace

TEST(ErrorStoreW, RendersCodeAndMessage)
{
    ErrorStoreW fresh;
    EXPECT_EQ(rendered(fresh), u"0: (no error text)");
    ErrorStoreW minusOne;
    // Appending a store without an error leaves the target without one, although the source
    // renders as a placeholder.
    minusOne.appendErrorStore(fresh);
    EXPECT_FALSE(minusOne.hasError());

    ErrorStoreW error;
    EXPECT_TRUE(error.setError(2006040600, u"cannot open"));
    EXPECT_TRUE(error.hasError());
    EXPECT_EQ(rendered(error), u"2006040600: cannot open");
    error.setError(-1, u"bare");
    EXPECT_EQ(rendered(error), u"bare");
    // An empty message still counts as a message, so no placeholder appears.
    error.setError(5, u"");
    EXPECT_EQ(rendered(error), u"5: ");
}

TEST(ErrorStoreW, FormatsOnlyWithArguments)
{
    ErrorStoreW error;
    error.setError(9, u"100%s sure");
    EXPECT_EQ(std::u16string(error.getMessage()->view()), u"100%s sure");
    // The arguments are two strings and then two numbers; %d takes 3 from the second pair, not the
    // null string before it.
    error.setError(12, u"%s %d", u"f.txt", nullptr, 3, 0);
    EXPECT_EQ(std::u16string(error.getMessage()->view()), u"f.txt 3");
    error.setError(13, u"%s/%s: %d,%d", nullptr, u"b", 1, 2);
    EXPECT_EQ(std::u16string(error.getMessage()->view()), u"/b: 1,2");
}

TEST(ErrorStoreW, KeepFirstError)
{
    ErrorStoreW error(ErrorStoreW::kKeepFirstError);
    error.setError(5, u"A");
    error.setError(6, u"B");
    EXPECT_EQ(rendered(error), u"5: A");

    ErrorStoreW flagged(ErrorStoreW::kKeepFirstError);
    // Code 0 stores its text but is no error, so it doesn't block code 7 below.
    flagged.setError(0, u"C");
    EXPECT_FALSE(flagged.hasError());
    EXPECT_EQ(std::u16string(flagged.getMessage()->view()), u"C");
    flagged.setError(7, u"D");
    EXPECT_EQ(rendered(flagged), u"7: D");
}

TEST(ErrorStoreW, AppendJoinsRenderedErrors)
{
    ErrorStoreW error;
    error.setError(2006040600, u"A");
    // Appending renders what is held, adds "; " and the new text, and takes over the new code,
    // here -1.
    error.appendError(-1, u"B");
    EXPECT_EQ(error.getCode(), -1);
    EXPECT_EQ(rendered(error), u"2006040600: A; B");

    ErrorStoreW twice;
    twice.appendError(-1, u"first");
    twice.appendError(-1, u"second");
    EXPECT_EQ(rendered(twice), u"first; second");

    ErrorStoreW empty;
    empty.appendError(3, nullptr);
    EXPECT_EQ(rendered(empty), u"3: (no error text)");

    ErrorStoreW target;
    target.appendErrorStore(error);
    EXPECT_EQ(rendered(target), u"2006040600: A; B");
}

TEST(ErrorStoreW, CopyAndClear)
{
    ErrorStoreW error;
    error.setError(4, u"copied");
    ErrorStoreW copy;
    copy = error;
    EXPECT_EQ(rendered(copy), u"4: copied");
    copy = copy;
    EXPECT_EQ(rendered(copy), u"4: copied");
    copy.clear();
    EXPECT_FALSE(copy.hasError());
    EXPECT_EQ(copy.getMessage(), nullptr);
    EXPECT_EQ(rendered(copy), u"0: (no error text)");
    EXPECT_EQ(rendered(error), u"4: copied");
}
