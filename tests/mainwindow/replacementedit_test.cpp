#include "editor/scieditdocument.h"
#include "mainwindow/replacementedit.h"
#include "model/memoryeditdocument.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

// A document that refuses its n-th edit (counting from 1) and every one after it.
class RefusingDocument : public MemoryEditDocument
{
public:
    int refuseFrom = 0; // 0: refuse nothing
    int edits = 0;

    bool insertText(int32_t offset, std::u16string_view text) override
    {
        return admit() && MemoryEditDocument::insertText(offset, text);
    }
    bool removeText(int32_t offset, int32_t length) override
    {
        return admit() && MemoryEditDocument::removeText(offset, length);
    }

private:
    bool admit() { return refuseFrom == 0 || ++edits < refuseFrom; }
};

std::string textOf(const EditDocument &document)
{
    return QString::fromStdU16String(document.text()).toStdString();
}

// "a" for every "x" of the text.
std::vector<SearchReplacement> eachX(std::u16string_view text, std::u16string replacement)
{
    std::vector<SearchReplacement> out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'x')
            out.push_back({i, i + 1, replacement});
    return out;
}

} // namespace

TEST(ReplacementEdit, OneUndoStepBothWays)
{
    for (const size_t count : {size_t(3), kSingleReplacementEditsLimit + 1}) {
        SCOPED_TRACE(count);
        std::u16string text;
        for (size_t i = 0; i < count; ++i)
            text += u"x-\n";
        MemoryEditDocument document;
        document.setText(text);
        ASSERT_TRUE(applyReplacements(document, eachX(text, u"ab")));
        EXPECT_EQ(document.text().find(u'x'), std::u16string::npos);
        EXPECT_EQ(document.charCount(), int32_t(text.size() + count));
        EXPECT_TRUE(document.undo());
        EXPECT_TRUE(document.text() == text);
        EXPECT_FALSE(document.canUndo());
    }
}

// A refused edit undoes what the step made, and never the user's edit before it.
TEST(ReplacementEdit, ARefusedEditUndoesOnlyItsOwnStep)
{
    struct Case
    {
        const char *name;
        size_t replacements;
        int refuseFrom; // counting the user's edit as the first
    };
    const Case cases[] = {
        {"the first edit refused", 3, 2},
        {"a later edit refused", 3, 4},
        {"the stretch refused", kSingleReplacementEditsLimit + 1, 2},
        {"the stretch's insertion refused", kSingleReplacementEditsLimit + 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text;
        for (size_t i = 0; i < c.replacements; ++i)
            text += u"x.";
        RefusingDocument document;
        document.setText(text);
        document.refuseFrom = c.refuseFrom;
        ASSERT_TRUE(document.insertText(0, u"typed "));
        const std::string typed = textOf(document);
        EXPECT_FALSE(applyReplacements(document, eachX(document.text(), u"y")));
        EXPECT_EQ(textOf(document), typed);
        document.refuseFrom = 0;
        ASSERT_TRUE(document.undo()) << "the user's edit is still there to undo";
        EXPECT_TRUE(document.text() == text);
    }
}

// The editor document builds the stretch from its own UTF-8 bytes: characters of two, three
// and four bytes before and between the matches, replacements of every size, an empty one and
// one with a CR LF break.
TEST(ReplacementEdit, TheEditorDocumentBuildsTheStretchFromItsBytes)
{
    std::u16string text = u"\U0001F600 lead\n";
    for (size_t i = 0; i < kSingleReplacementEditsLimit; ++i)
        text += u"\u00e9x\u20ac \U0001F600y\n";
    std::vector<SearchReplacement> replacements;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'x')
            replacements.push_back({i, i + 1, i % 7 == 0 ? u"c\r\nd" : u"\U0001F601-"});
        else if (text[i] == u'y')
            replacements.push_back({i, i + 1, u""});
    }
    std::u16string expected = SearchEngine::applied(text, replacements);
    expected = QString::fromStdU16String(expected)
                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                   .toStdU16String();
    SciEditDocument document;
    document.setText(text);
    ASSERT_TRUE(applyReplacements(document, replacements));
    EXPECT_TRUE(document.text() == expected);
    EXPECT_EQ(document.charCount(), int32_t(expected.size()));
    EXPECT_TRUE(document.isModified());
    EXPECT_TRUE(document.undo());
    EXPECT_TRUE(document.text() == text);
    EXPECT_FALSE(document.canUndo());

    document.setReadOnly(true);
    EXPECT_FALSE(applyReplacements(document, replacements));
    EXPECT_TRUE(document.text() == text);
}
