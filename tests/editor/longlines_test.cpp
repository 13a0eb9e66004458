#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using Sci = QsciScintillaBase;

// A line of words, n bytes long.
std::string longLine(size_t n)
{
    std::string line(n, 'w');
    for (size_t i = 5; i < n; i += 7)
        line[i] = ' ';
    return line;
}

} // namespace

TEST(LongLines, TwentyMegabyteLineIsShownInPiecesAndKeptWhole)
{
    TempFolder folder;
    const std::string bytes = "<p>" + longLine(20 * 1024 * 1024) + "</p>";
    const std::string file = folder.write("minified.html", bytes);
    auto document = std::make_shared<SciEditDocument>();
    document->setSyntaxSchemeName(u"HTML");
    ErrorStoreW error;
    ASSERT_TRUE(loadDocumentFile(QString::fromStdString(file), -1, *document, error));
    ASSERT_TRUE(document->showsLongLinesInPieces());
    EXPECT_EQ(document->lineCount(), 1);
    EXPECT_EQ(document->lineLength(0), static_cast<int32_t>(bytes.size()));

    EditorView view;
    view.resize(500, 300);
    view.setEditDocument(document);
    view.show();
    view.viewport()->grab(); // lays out and paints the visible pieces only
    EXPECT_FALSE(view.isColoured());
    EXPECT_GT(view.SendScintilla(Sci::SCI_GETLINECOUNT), 5000);
    EXPECT_TRUE(view.isReadOnly());
    view.SendScintilla(Sci::SCI_DOCUMENTEND);
    view.viewport()->grab();
    view.SendScintilla(Sci::SCI_REPLACESEL, 0UL, "typed");
    EXPECT_EQ(document->charCount(), static_cast<int32_t>(bytes.size()));

    const std::string copy = folder.file("copy.html");
    ASSERT_TRUE(saveDocumentFile(QString::fromStdString(copy), *document, error));
    EXPECT_EQ(TempFolder::read(copy), bytes);
}

TEST(LongLines, PositionsOfThePiecesMapToTheText)
{
    auto document = std::make_shared<SciEditDocument>();
    const std::string line = longLine(SciEditDocument::kLongLineLimit + 10000);
    document->setUtf8Text("short\n" + line + "\n\xC3\xA9nd");
    ASSERT_TRUE(document->showsLongLinesInPieces());
    EditorView view;
    view.setEditDocument(document);
    for (int32_t offset : {0, 5, 6, 6 + 4095, 6 + 4096, 6 + 4097, 6 + 8192,
                           static_cast<int32_t>(6 + line.size()), document->charCount()}) {
        SCOPED_TRACE(offset);
        const int64_t position = document->viewPositionOfOffset(offset);
        EXPECT_EQ(document->offsetOfViewPosition(position), offset);
    }
    // Every piece but the last ends in a break of the copy only.
    const long copyLines = view.SendScintilla(Sci::SCI_GETLINECOUNT);
    EXPECT_EQ(copyLines, 3 + static_cast<long>(line.size() / SciEditDocument::kLongLinePiece));
    // The line numbers are those of the text: the pieces that go on a line have none.
    char label[16] = {};
    view.SendScintilla(Sci::SCI_MARGINGETTEXT, 2UL, label);
    EXPECT_STREQ(label, "");
    view.SendScintilla(Sci::SCI_MARGINGETTEXT, static_cast<unsigned long>(copyLines - 1), label);
    EXPECT_STREQ(label, "3");

    // A line mark on the long line marks its first piece.
    ASSERT_TRUE(document->addMark(EditDocument::kLineMarks, u"line1", 6, 1));
    EXPECT_TRUE(view.SendScintilla(Sci::SCI_MARKERGET, 1UL) & (1 << 1));
}

TEST(LongLines, EditsReachThePiecesAndALoadEndsThem)
{
    auto document = std::make_shared<SciEditDocument>();
    EditorView view;
    view.setEditDocument(document);
    document->setUtf8Text("short");
    EXPECT_FALSE(view.isReadOnly());
    // A long line made by an edit switches the views to pieces.
    ASSERT_TRUE(document->insertText(5, std::u16string(SciEditDocument::kLongLineLimit + 1, u'x')));
    EXPECT_TRUE(document->showsLongLinesInPieces());
    EXPECT_TRUE(view.isReadOnly());
    ASSERT_TRUE(document->insertText(0, u"first"));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.text(0).left(10), QStringLiteral("firstshort"));
    document->setUtf8Text("all short\nagain");
    EXPECT_FALSE(document->showsLongLinesInPieces());
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_EQ(view.text(), QStringLiteral("all short\nagain"));
}

TEST(LongLines, BinaryFileOpensWholeAndSavesBack)
{
    TempFolder folder;
    std::mt19937 random(7);
    std::string bytes(3 * 1024 * 1024, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
        if (byte == '\r') // mixed line ends are not kept yet: one kind per document
            byte = '\n';
    }
    const std::string file = folder.write("image.bin", bytes);
    auto document = std::make_shared<SciEditDocument>();
    ErrorStoreW error;
    LoadedFileFacts facts;
    ASSERT_TRUE(loadDocumentFile(QString::fromStdString(file), -1, *document, error, &facts));
    EXPECT_TRUE(facts.hasNulBytes);
    EXPECT_EQ(document->codePage(), 1252);
    EditorView view;
    view.resize(500, 300);
    view.setEditDocument(document);
    view.show();
    view.viewport()->grab();
    const std::string copy = folder.file("copy.bin");
    ASSERT_TRUE(saveDocumentFile(QString::fromStdString(copy), *document, error));
    EXPECT_EQ(TempFolder::read(copy), bytes);
}
