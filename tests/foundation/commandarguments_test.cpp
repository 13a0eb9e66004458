#include "foundation/commandarguments.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Whatever characters an argument holds, the text gives back the same arguments: a quote in a
// name once split it into other names.
TEST(CommandArguments, EveryArgumentComesBackWhole)
{
    const std::vector<std::vector<std::u16string>> cases = {
        {u"page.html"},
        {u"docs/report\" \"other.html"},
        {u"q'\"x.html", u"next.html"},
        {u"line\none.html", u"tab\there.html"},
        {u"", u"a", u""},
        {u"\"", u"\"\"", u"\"leading", u"trailing\"", u"mid\"dle"},
        {u"-b3", u"/srv/site folder", u"--report", u"/out/\"r\".html"},
        {u"back\\slash\\", u"'single quoted'", u"-lead.html"},
        {u"caf\u00e9 \u2003wide.html"},
    };
    for (const std::vector<std::u16string> &arguments : cases) {
        std::u16string text;
        for (const std::u16string &argument : arguments)
            appendCommandArgument(text, argument);
        SCOPED_TRACE(utf16ToUtf8(text));
        EXPECT_EQ(splitCommandArguments(text), arguments);
    }
}

// Texts made before quotes inside were doubled, and by hand, read as they did.
TEST(CommandArguments, PlainTextsReadAsBefore)
{
    const struct
    {
        std::u16string_view text;
        std::vector<std::u16string> arguments;
    } cases[] = {
        {u"", {}},
        {u"  \t\n ", {}},
        {u"\"/tmp/a b.html\" \"/tmp/c d.css\" file:///tmp/e.html -xyz",
         {u"/tmp/a b.html", u"/tmp/c d.css", u"file:///tmp/e.html", u"-xyz"}},
        {u"  -b0x   \"/lists/my list.lst\"  ", {u"-b0x", u"/lists/my list.lst"}},
        {u"-LinkCheckMessage 101", {u"-LinkCheckMessage", u"101"}},
        {u"\"open to the end", {u"open to the end"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(splitCommandArguments(c.text), c.arguments);
    }
}

TEST(CommandArguments, TakesOneAtATime)
{
    std::u16string_view text = u"first \"second one\"  third";
    std::u16string argument;
    ASSERT_TRUE(takeCommandArgument(text, argument));
    EXPECT_EQ(argument, u"first");
    EXPECT_EQ(text, u" \"second one\"  third");
    ASSERT_TRUE(takeCommandArgument(text, argument));
    EXPECT_EQ(argument, u"second one");
    ASSERT_TRUE(takeCommandArgument(text, argument));
    EXPECT_EQ(argument, u"third");
    EXPECT_FALSE(takeCommandArgument(text, argument));
    EXPECT_TRUE(text.empty());
}
