#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Over many lines the count comes from the line index; it must agree with counting the text,
// with characters beyond the BMP and two-byte ones at both ends and in between.
TEST(Utf16Positions, UnitsBetweenAgreeWithCountingTheText)
{
    using Sci = QsciScintillaBase;
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += line % 3 == 0 ? "a\xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9\n" : line % 3 == 1 ? "plain\n" : "\n";
    text += "\xF0\x9F\x98\x80 end";
    SciEditDocument document;
    document.setUtf8Text(text);
    const QsciScintilla &host = document.host();
    const int64_t length = host.SendScintilla(Sci::SCI_GETLENGTH);
    std::vector<int64_t> starts{0}; // where each character starts, and the end
    while (starts.back() < length)
        starts.push_back(host.SendScintilla(Sci::SCI_POSITIONAFTER, starts.back()));
    for (size_t i = 0; i < starts.size(); i += 3) {
        for (size_t j = i; j < starts.size(); j += 5) {
            ASSERT_EQ(utf16UnitsBetween(host, starts[i], starts[j]),
                      int32_t(host.SendScintilla(Sci::SCI_COUNTCODEUNITS, starts[i], starts[j])))
                << starts[i] << ".." << starts[j];
        }
    }
    EXPECT_EQ(utf16UnitsBetween(host, 0, length), document.charCount());
}
