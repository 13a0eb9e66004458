/*
 * Checks how files become documents and go back to disk: first the code page found from raw bytes,
 * then loads and saves in a temporary folder. The loads pass -1 as code page, so the page comes
 * from the bytes. A round trip loads a file, checks what the document holds, saves it under
 * another name and compares the bytes, so code page, mark, line ends and NULs must all survive in
 * the document.
 */
#include "editor/documentfile.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "model/memoryeditdocument.h"
#include "support/tempfolder.h"

#include <QString>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

QString qpath(const std::string &path)
{
    return QString::fromStdString(path);
}

} // namespace

TEST(DocumentFile, CodePageOfTheBytes)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        int codePage;
    };
    // Some evidence conflicts. The meta case expects 1252 although its C3 A9 is valid UTF-8, so
    // the declaration outranks the bytes; a lone E9 at the end is broken UTF-8 and gives 1252
    // undeclared. A NUL in every second byte means UTF-16, while the scattered ones in the last
    // case leave it at 65001.
    const Case cases[] = {
        {"ascii", "<p>plain</p>", 65001},
        {"utf-8", "caf\xC3\xA9", 65001},
        {"utf-8 mark", "\xEF\xBB\xBFx", 65001},
        {"utf-16le mark", std::string("\xFF\xFEx\0", 4), 1200},
        {"utf-16be mark", std::string("\xFE\xFF\0x", 4), 1201},
        {"utf-16le without mark", std::string("<\0p\0>\0x\0", 8), 1200},
        {"not utf-8", "caf\xE9", 1252},
        {"meta", "<!DOCTYPE html><meta charset=\"windows-1252\">caf\xC3\xA9", 1252},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a/>", 28592},
        {"nul bytes", std::string("ab\0cd\nef\0", 9), 65001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectFileCodePage(c.bytes), c.codePage);
    }
}

TEST(DocumentFile, NulBytesAreShownAndSavedBackByteForByte)
{
    TempFolder folder;
    // The s suffix keeps the literal's full length; without it the string would end at the first
    // NUL. Three CR LF pairs make four lines, the third holding a single NUL.
    const std::string bytes = "before\0after NUL\r\nsecond\0\0line\r\n\0\r\nlast"s;
    const std::string source = folder.write("binary.dat", bytes);
    for (bool scintilla : {true, false}) {
        SCOPED_TRACE(scintilla ? "scintilla" : "memory");
        std::shared_ptr<EditDocument> document;
        if (scintilla)
            document = std::make_shared<SciEditDocument>();
        else
            document = std::make_shared<MemoryEditDocument>();
        ErrorStoreW error;
        LoadedFileFacts facts;
        ASSERT_TRUE(loadDocumentFile(qpath(source), -1, *document, error, &facts));
        EXPECT_TRUE(facts.hasNulBytes);
        ASSERT_EQ(document->lineCount(), 4);
        // The length is given so that the expected text doesn't stop at its NUL: 6 + 1 + 9 = 16
        // units.
        EXPECT_EQ(document->lineText(0), std::u16string(u"before\0after NUL", 16));
        EXPECT_EQ(document->lineText(1), std::u16string(u"second\0\0line", 12));
        EXPECT_EQ(document->lineText(3), u"last");
        EXPECT_EQ(document->lineBreakStyle(), LineBreakStyle::CrLf);
        const std::string copy = folder.file(scintilla ? "copy1.dat" : "copy2.dat");
        ASSERT_TRUE(saveDocumentFile(qpath(copy), *document, error));
        EXPECT_EQ(TempFolder::read(copy), bytes);
    }
}

TEST(DocumentFile, DeclaredWindows1252IsHonoured)
{
    TempFolder folder;
    // The literal is split after F5 because a hex escape takes in all hex digits that follow, here
    // the e of "es".
    const std::string bytes = "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\">"
                              "</head>\n<body><p>inscri\xE7\xF5"
                              "es at\xE9 o ver\xE3o</p></body></html>\n";
    const std::string page = folder.write("page.html", bytes);
    SciEditDocument document;
    ErrorStoreW error;
    ASSERT_TRUE(loadDocumentFile(qpath(page), -1, document, error));
    EXPECT_EQ(document.codePage(), 1252);
    EXPECT_FALSE(document.hasByteOrderMark());
    EXPECT_EQ(document.lineText(2), u"<body><p>inscrições até o verão</p></body></html>");
    const std::string copy = folder.file("copy.html");
    ASSERT_TRUE(saveDocumentFile(qpath(copy), document, error));
    // Saved as UTF-8, the four accented letters would take two bytes each and make the copy four
    // bytes longer.
    EXPECT_EQ(TempFolder::read(copy), bytes);
}

TEST(DocumentFile, ByteOrderMarksAndLineEndsComeBack)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        int codePage;
        bool mark;
        LineBreakStyle breaks;
    };
    // With no line end to go by, the last case still expects a style, Lf.
    const Case cases[] = {
        {"utf-8 mark, CR", "\xEF\xBB\xBFone\rtwo\r", 65001, true, LineBreakStyle::Cr},
        {"utf-16le", std::string("\xFF\xFEo\0\n\0k\0", 8), 1200, true, LineBreakStyle::Lf},
        {"utf-16be", std::string("\xFE\xFF\0o\0\r\0\n\0k", 10), 1201, true, LineBreakStyle::CrLf},
        {"no line end", "single", 65001, false, LineBreakStyle::Lf},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.write("in.txt", c.bytes);
        SciEditDocument document;
        ErrorStoreW error;
        ASSERT_TRUE(loadDocumentFile(qpath(file), -1, document, error));
        EXPECT_EQ(document.codePage(), c.codePage);
        EXPECT_EQ(document.hasByteOrderMark(), c.mark);
        EXPECT_EQ(document.lineBreakStyle(), c.breaks);
        const std::string copy = folder.file("out.txt");
        ASSERT_TRUE(saveDocumentFile(qpath(copy), document, error));
        EXPECT_EQ(TempFolder::read(copy), c.bytes);
    }
}

TEST(DocumentFile, FailuresSayWhyAndLeaveFilesAlone)
{
    TempFolder folder;
    SciEditDocument document;
    document.setUtf8Text("text");
    ErrorStoreW error;
    EXPECT_FALSE(loadDocumentFile(qpath(folder.file("missing.htm")), -1, document, error));
    EXPECT_TRUE(error.hasError());
    EXPECT_EQ(document.text(), u"text");

    EXPECT_FALSE(loadDocumentFile(qpath(folder.path()), -1, document, error));
    EXPECT_FALSE(saveDocumentFile(qpath(folder.file("no/such/folder.htm")), document, error));

    const std::string kept = folder.write("kept.htm", "old");
    document.setCodePage(99999);
    // A fresh store, since the other already holds an error and would pass the check below
    // whatever this save reports.
    ErrorStoreW unknown;
    EXPECT_FALSE(saveDocumentFile(qpath(kept), document, unknown));
    EXPECT_TRUE(unknown.hasError());
    // The old content must outlast the failure, so the target can't be emptied before the code
    // page is known to work.
    EXPECT_EQ(TempFolder::read(kept), "old");
}
