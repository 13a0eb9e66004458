#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"
#include "foundation/errorstorew.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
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

// A line of about n bytes of words with two- and four-byte characters among them, so that cuts
// and offsets meet them.
std::string longMixedLine(size_t n)
{
    std::string line;
    for (int word = 0; line.size() < n; ++word)
        line += word % 50 == 0 ? "\xF0\x9F\x98\x80 " : (word % 7 == 0 ? "\xC3\xA9t\xC3\xA9 " : "words ");
    return line;
}

// The view's copy with the line breaks of the cuts (and the text's own) left out.
std::string withoutBreaks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

std::string shownText(EditorView &view)
{
    return view.text().toStdString();
}

} // namespace

TEST(LongLines, EditInTheMiddleOfALongLineReachesTheCopyUndoesAndSavesByteForByte)
{
    TempFolder folder;
    const std::string line = longMixedLine(3 * SciEditDocument::kLongLineLimit);
    const std::string head = "<p>", tail = "</p>";
    const std::string file = folder.write("long.html", head + line + tail + "\r\nnext\r\n");
    auto document = std::make_shared<SciEditDocument>();
    ErrorStoreW error;
    ASSERT_TRUE(loadDocumentFile(QString::fromStdString(file), -1, *document, error));
    ASSERT_TRUE(document->showsLongLinesInPieces());
    // Never coloured, the text keeps no style bytes: what follows runs on such a document.
    ASSERT_NE(document->plainSciDocument(), nullptr);
    const std::string original = head + line + tail + "\nnext\n";
    ASSERT_EQ(document->utf8Text(), original);

    EditorView view;
    view.resize(500, 300);
    view.setWrapMode(QsciScintilla::WrapWord);
    view.setEditDocument(document);
    view.show();
    view.viewport()->grab();
    EXPECT_EQ(withoutBreaks(shownText(view)), withoutBreaks(original));
    EXPECT_GT(view.SendScintilla(Sci::SCI_GETLINECOUNT), 70);

    // In the middle of the line, after a word; the inserted text has a pair of UTF-16 units.
    const size_t byte = head.size() + line.find(' ', line.size() / 2) + 1;
    const auto offset = static_cast<int32_t>(utf8ToUtf16(original.substr(0, byte)).size());
    const std::string inserted = "<b>\xC3\xA9\xF0\x9F\x98\x80</b>";
    ASSERT_TRUE(document->insertText(offset, utf8ToUtf16(inserted)));
    std::string edited = original;
    edited.insert(byte, inserted);
    EXPECT_EQ(document->utf8Text(), edited);
    EXPECT_EQ(document->lineCount(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(withoutBreaks(shownText(view)), withoutBreaks(edited));
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETCHARAT, document->viewPositionOfOffset(offset)), '<');
    EXPECT_EQ(document->offsetOfViewPosition(document->viewPositionOfOffset(offset + 4)),
              offset + 4);

    // Undone, the text and the copy are as loaded.
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(document->utf8Text(), original);
    QCoreApplication::processEvents();
    EXPECT_EQ(withoutBreaks(shownText(view)), withoutBreaks(original));

    // A replacement across a cut of the copy and a removal, as Replace All and Delete make them.
    const long middlePiece = view.SendScintilla(Sci::SCI_GETLINECOUNT) / 2;
    const int64_t cut = positionOfUtf16Offset(
        document->host(),
        document->offsetOfViewPosition(view.SendScintilla(Sci::SCI_POSITIONFROMLINE, middlePiece)));
    ASSERT_GT(cut, int64_t(head.size() + 20));
    const auto isContinuation = [&](int64_t at) {
        return (static_cast<unsigned char>(original[size_t(at)]) & 0xC0) == 0x80;
    };
    int64_t from = cut - 10, to = cut + 10;
    while (isContinuation(from))
        --from;
    while (isContinuation(to))
        ++to;
    ASSERT_TRUE(document->replaceUtf8(from, to, "[\xC3\xA9]"));
    edited = original;
    edited.replace(size_t(from), size_t(to - from), "[\xC3\xA9]");
    ASSERT_TRUE(document->removeText(0, 3));
    edited.erase(0, 3);
    EXPECT_EQ(document->utf8Text(), edited);
    QCoreApplication::processEvents();
    EXPECT_EQ(withoutBreaks(shownText(view)), withoutBreaks(edited));

    // Saved, every byte is the text's, the line ends the file's.
    const std::string copy = folder.file("copy.html");
    ASSERT_TRUE(saveDocumentFile(QString::fromStdString(copy), *document, error));
    std::string expected = edited;
    expected.replace(expected.find("\nnext\n"), 6, "\r\nnext\r\n");
    EXPECT_EQ(TempFolder::read(copy), expected);
}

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

// A load chooses the text's document: without style bytes for long lines, with them (coloured,
// editable in the views) otherwise; the views follow each load, and typing and undo reach the
// text whichever it is.
TEST(LongLines, LoadsSwitchTheTextBetweenPlainAndColouredDocuments)
{
    auto document = std::make_shared<SciEditDocument>();
    document->setSyntaxSchemeName(u"HTML");
    EditorView view;
    view.resize(500, 300);
    view.setEditDocument(document);
    view.show();
    const std::string longText = "<p>" + longLine(SciEditDocument::kLongLineLimit + 5000) + "</p>";
    const struct
    {
        const char *text;
        bool plain;
    } loads[] = {
        {"<p>short</p>\n", false}, {nullptr, true}, {"<p>short again</p>", false},
        {nullptr, true},           {nullptr, true}, {"", false},
    };
    for (const auto &load : loads) {
        const std::string text = load.text ? load.text : longText;
        SCOPED_TRACE(text.substr(0, 20));
        if (load.plain)
            document->takeText(utf8ToUtf16(text));
        else
            document->setUtf8Text(text);
        QCoreApplication::processEvents();
        view.viewport()->grab();
        EXPECT_EQ(document->plainSciDocument() != nullptr, load.plain);
        EXPECT_EQ(document->showsLongLinesInPieces(), load.plain);
        EXPECT_EQ(view.isReadOnly(), load.plain);
        EXPECT_EQ(view.isColoured(), !load.plain);
        EXPECT_EQ(withoutBreaks(shownText(view)), withoutBreaks(text));
        EXPECT_FALSE(document->canUndo());

        // Typed into the view (the text's own document) or made by a command (the pieces are
        // read-only), a change reaches the text and the view, and is undone.
        if (load.plain) {
            ASSERT_TRUE(document->insertText(0, u"typed"));
        } else {
            view.SendScintilla(Sci::SCI_DOCUMENTSTART);
            view.SendScintilla(Sci::SCI_REPLACESEL, 0UL, "typed");
        }
        EXPECT_EQ(document->utf8Text(), "typed" + text);
        QCoreApplication::processEvents();
        EXPECT_EQ(withoutBreaks(shownText(view)), withoutBreaks("typed" + text));
        if (load.plain)
            ASSERT_TRUE(document->undo());
        else
            view.undo();
        EXPECT_EQ(document->utf8Text(), text);
        EXPECT_FALSE(document->isModified());
    }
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
