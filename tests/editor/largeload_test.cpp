#include "editor/scieditdocument.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A text of some megabytes whose awkward spots fall where a load works in steps of 2^20 units:
// surrogate pairs across a step's end, a lone surrogate, two- and three-byte characters
// throughout, many short lines (and a long one), then CR LF and lone CR breaks.
std::u16string awkwardLargeText(bool longLine)
{
    std::u16string text;
    for (int line = 0; text.size() < (5u << 19); ++line)
        text += line % 3 == 0 ? u"<p>line \u00e9t\u00e9\n" : u"<p>line \u20ac\n";
    const size_t step = size_t(1) << 20;
    if (longLine)
        text.insert(step + 100, std::u16string(200000, u'w'));
    for (const size_t end : {step, 2 * step}) { // U+1F600, its halves on either side
        text[end - 1] = 0xD83D;
        text[end] = 0xDE00;
    }
    text[step + 7] = 0xDC00; // unpaired: read back as U+FFFD
    for (int line = 0; line < 1000; ++line)
        text += line % 4 == 0 ? u"\u00e9\r" : u"line\r\n";
    text += u"\rend";
    return text;
}

std::u16string withLfBreaks(std::u16string text)
{
    size_t to = 0;
    for (size_t from = 0; from < text.size(); ++from) {
        if (text[from] != u'\r')
            text[to++] = text[from];
        else if (from + 1 == text.size() || text[from + 1] != u'\n')
            text[to++] = u'\n';
    }
    text.resize(to);
    return text;
}

} // namespace

// Every way of loading a whole text into the editor's document reads back the same text: the
// loads convert, append and hand memory back in steps, and nothing may be lost or doubled where
// a step ends. The load is no edit; the text is editable and undoable afterwards. Either kind
// of the text's document (with style bytes; without, for a text with a long line).
TEST(LargeLoad, EveryWayOfLoadingKeepsTheTextWhereStepsEnd)
{
    for (const bool longLine : {false, true}) {
        SCOPED_TRACE(longLine ? "with a long line" : "short lines");
        const std::u16string text = awkwardLargeText(longLine);
        const std::string expected = utf16ToUtf8(withLfBreaks(text));
        const std::string utf8WithCr = utf16ToUtf8(text);
        const int32_t expectedUnits = static_cast<int32_t>(utf8ToUtf16(expected).size());
        const auto expectedLines =
            static_cast<int32_t>(std::count(expected.begin(), expected.end(), '\n') + 1);

        const std::pair<const char *, std::function<void(SciEditDocument &)>> loads[] = {
            {"takeText", [&](SciEditDocument &d) { d.takeText(std::u16string(text)); }},
            {"setText", [&](SciEditDocument &d) { d.setText(text); }},
            {"takeUtf8Text", [&](SciEditDocument &d) { d.takeUtf8Text(std::string(utf8WithCr)); }},
            {"setUtf8Text with CR", [&](SciEditDocument &d) { d.setUtf8Text(utf8WithCr); }},
            {"setUtf8Text", [&](SciEditDocument &d) { d.setUtf8Text(expected); }},
        };
        for (const auto &[name, load] : loads) {
            SCOPED_TRACE(name);
            SciEditDocument d;
            d.setText(u"before");
            ASSERT_TRUE(d.insertText(0, u"edited "));
            load(d);
            ASSERT_EQ(d.utf8Text().size(), expected.size());
            EXPECT_TRUE(d.utf8Text() == expected);
            EXPECT_EQ(d.charCount(), expectedUnits);
            EXPECT_EQ(d.lineCount(), expectedLines);
            EXPECT_FALSE(d.canUndo());
            EXPECT_FALSE(d.isModified());

            const int32_t middle = d.lineStart(d.lineCount() / 2);
            ASSERT_TRUE(d.insertText(middle, u"\U0001F600 typed\n"));
            EXPECT_EQ(d.charCount(), expectedUnits + 9);
            ASSERT_TRUE(d.undo());
            EXPECT_TRUE(d.utf8Text() == expected);
            EXPECT_FALSE(d.canUndo());
            EXPECT_EQ(d.plainSciDocument() != nullptr, longLine);
        }
    }
}
