/*
 * Runs the shared contract on MemoryEditDocument and adds tests for the document factory, for a
 * client list that changes during a notice, and for a text of thousands of lines. The factory is
 * shared by the whole program, so a test that replaces it must put it back before it ends.
 */
#include "model/editdocument.h"
#include "model/editdocument_contract.h"
#include "model/memoryeditdocument.h"

#include <gtest/gtest.h>

namespace {

struct MemoryMaker
{
    static std::shared_ptr<EditDocument> make() { return std::make_shared<MemoryEditDocument>(); }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, EditDocumentContract, testing::Types<MemoryMaker>);

TEST(EditDocument, NewDocumentsAreUtf8WithLineFeeds)
{
    const std::shared_ptr<EditDocument> document = createEditDocument(0);
    ASSERT_NE(document, nullptr);
    // 65001 is the Windows code page number of UTF-8.
    EXPECT_EQ(document->codePage(), 65001);
    EXPECT_FALSE(document->hasByteOrderMark());
    EXPECT_EQ(document->lineBreakStyle(), LineBreakStyle::Lf);
    EXPECT_EQ(document->owner(), nullptr);
    EXPECT_EQ(document->lineCount(), 0);
}

TEST(EditDocument, FactoryCanBeReplacedAndPutBack)
{
    uint32_t seenFlags = 0;
    // The lambda holds a reference to the local seenFlags, so it must not stay installed after
    // this test.
    setEditDocumentFactory([&](uint32_t flags) {
        seenFlags = flags;
        auto document = std::make_shared<MemoryEditDocument>();
        document->setSyntaxSchemeName(u"made here");
        return document;
    });
    EXPECT_EQ(createEditDocument(0x40)->syntaxSchemeName(), u"made here");
    EXPECT_EQ(seenFlags, 0x40u);
    // Null brings the built-in factory back.
    setEditDocumentFactory(nullptr);
    EXPECT_EQ(createEditDocument(0)->syntaxSchemeName(), u"");
}

TEST(EditDocument, ClientMayLeaveWhileTold)
{
    // A client that unregisters another one in its notice: the other is not told.
    struct Leaving : EditDocumentClient
    {
        void modifiedChanged(EditDocument &d) override
        {
            ++told;
            if (other)
                d.removeClient(other);
        }
        EditDocumentClient *other = nullptr;
        int told = 0;
    };
    // Declared before the clients and so destroyed after them; both are unregistered by the end.
    MemoryEditDocument document;
    Leaving first, second;
    first.other = &second;
    document.addClient(&first);
    document.addClient(&second);
    document.addClient(&first); // once only
    // The first edit turns the document modified, which sends the notice. A second entry for first
    // would have made its count 2.
    ASSERT_TRUE(document.insertText(0, u"x"));
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(second.told, 0);
    document.removeClient(&first);
}

TEST(EditDocument, LargeTextKeepsOffsetsExact)
{
    // Many lines edited in the middle: line starts stay right after each change.
    MemoryEditDocument document;
    std::vector<std::u16string> lines(5000, u"0123456789");
    document.setLines(lines);
    ASSERT_EQ(document.charCount(), 5000 * 11 - 1);
    ASSERT_TRUE(document.insertText(document.lineStart(2500) + 3, u"ab\ncd"));
    EXPECT_EQ(document.lineCount(), 5001);
    EXPECT_EQ(document.lineStart(2501), 2500 * 11 + 6);
    EXPECT_EQ(document.lineOfOffset(document.charCount()), 5000);
    EXPECT_EQ(document.lineText(2501), u"cd3456789");
    ASSERT_TRUE(document.removeText(document.lineStart(10), 11 * 100));
    EXPECT_EQ(document.lineCount(), 4901);
    EXPECT_EQ(document.lineStart(4900), document.charCount() - 10);
}
