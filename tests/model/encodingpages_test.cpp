// Pages made of every character of an Encoding Standard index, declared under each of its
// labels (data/encoding/encodings.json), are read whole and saved unchanged.
#include "model/documentfile.h"
#include "model/memoryeditdocument.h"
#include "platform/utf.h"
#include "support/encodingindexfile.h"
#include "support/tempfolder.h"
#include "testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Index = std::map<uint32_t, char32_t>;

// Points into the source tree, so the test needs the data folder there when it runs.
const std::string kEncodingData = std::string(TESSALINE_SOURCE_DIR) + "/data/encoding/";

// Maps an index pointer to its character. The pages below use the pointers alone and turn them
// back into bytes.
Index indexFile(const std::string &name)
{
    return readEncodingIndexFile(kEncodingData + "index-" + name + ".txt");
}

// Keeps the low 8 bits of each value; the callers pass numbers from 0 to 255.
std::string bytesOf(std::initializer_list<uint32_t> values)
{
    std::string bytes;
    for (const uint32_t b : values)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Each character of the encoding's indexes in the bytes it is read from, a line each; empty
// for an encoding without an index.
std::string everyCharacter(const std::string &encoding)
{
    std::string page;
    const auto line = [&page](const std::string &bytes) { page += bytes + "\n"; };
    // Both encodings are decoded by the same rules, so they share one page.
    if (encoding == "gbk" || encoding == "gb18030") {
        for (const auto &[pointer, c] : indexFile("gb18030")) {
            // 190 trail bytes per lead, skipping 0x7F: trail 0x3E gives 0x7E and 0x3F gives 0x80.
            const uint32_t trail = pointer % 190;
            line(bytesOf({pointer / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41)}));
        }
        // Four-byte forms, one for the start of each range. The digits count 10, 126 and 10 values
        // below the lead: pointer 189000 gives 90 30 81 30.
        for (const auto &[pointer, c] : indexFile("gb18030-ranges"))
            line(bytesOf({pointer / 12600 + 0x81, pointer / 1260 % 10 + 0x30,
                          pointer / 10 % 126 + 0x81, pointer % 10 + 0x30}));
        // The single byte 0x80 is read as the euro sign and has no pointer in the index.
        line("\x80");
    } else if (encoding == "big5") {
        // These four pairs stand for two characters each and are missing from the index. 1133 is 7
        // * 157 + 34, which gives 88 62.
        std::vector<uint32_t> pointers = {1133, 1135, 1164, 1166};
        for (const auto &[pointer, c] : indexFile("big5"))
            pointers.push_back(pointer);
        for (const uint32_t pointer : pointers) {
            const uint32_t trail = pointer % 157;
            line(bytesOf({pointer / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62)}));
        }
    } else if (encoding == "euc-jp") {
        for (const auto &[pointer, c] : indexFile("jis0208")) {
            // Two bytes of 94 values each reach no further than this; the index goes on with rows
            // that Shift_JIS can address.
            if (pointer < 94 * 94)
                line(bytesOf({pointer / 94 + 0xA1, pointer % 94 + 0xA1}));
        }
        for (const auto &[pointer, c] : indexFile("jis0212"))
            line(bytesOf({0x8F, pointer / 94 + 0xA1, pointer % 94 + 0xA1}));
        for (uint32_t b = 0xA1; b <= 0xDF; ++b)
            line(bytesOf({0x8E, b}));
    } else if (encoding == "iso-2022-jp") {
        for (const auto &[pointer, c] : indexFile("jis0208")) {
            // The escape back to ASCII comes before the line's LF, so the next line starts in the
            // ASCII state.
            if (pointer < 94 * 94)
                line("\x1B$B" + bytesOf({pointer / 94 + 0x21, pointer % 94 + 0x21}) + "\x1B(B");
        }
        for (uint32_t b = 0x21; b <= 0x5F; ++b)
            line("\x1B(I" + bytesOf({b}) + "\x1B(B");
        // In the Roman set these two bytes are the yen sign and the overline, not backslash and
        // tilde.
        line("\x1B(J\\~\x1B(B");
    } else if (encoding == "shift_jis") {
        for (const auto &[pointer, c] : indexFile("jis0208")) {
            // 188 trail bytes per lead. Leads jump from 0x9F to 0xE0, since the bytes between
            // include the one-byte katakana written below.
            const uint32_t lead = pointer / 188;
            const uint32_t trail = pointer % 188;
            line(bytesOf(
                {lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41)}));
        }
        // The private use range, computed by the decoder and not listed in the index. Steps of 47
        // take four samples from each lead, 40 in all, starting at F0 40.
        for (uint32_t pointer = 8836; pointer <= 10715; pointer += 47)
            line(bytesOf(
                {pointer / 188 + 0xC1, pointer % 188 + (pointer % 188 < 0x3F ? 0x40 : 0x41)}));
        for (uint32_t b = 0xA1; b <= 0xDF; ++b)
            line(bytesOf({b}));
        line("\x80");
    } else if (encoding == "euc-kr") {
        for (const auto &[pointer, c] : indexFile("euc-kr"))
            line(bytesOf({pointer / 190 + 0x81, pointer % 190 + 0x41}));
    } else if (encoding == "x-user-defined") {
        for (uint32_t b = 0x80; b <= 0xFF; ++b)
            line(bytesOf({b}));
    } else {
        // The two names differ in text direction, not in their table, so they share one index.
        const std::string name = encoding == "iso-8859-8-i" ? "iso-8859-8" : encoding;
        for (const auto &[pointer, c] : indexFile(name))
            line(bytesOf({pointer + 0x80}));
    }
    return page;
}

struct EncodingLabels
{
    // everyCharacter() compares it and builds index file names from it, both in lower case.
    std::string name; // lower case
    std::vector<std::string> labels;
};

std::vector<EncodingLabels> encodingLabels()
{
    QFile file(QString::fromStdString(kEncodingData + "encodings.json"));
    // An unreadable list gives no encodings; the label count at the end of the test then fails, so
    // the loop can't pass by doing nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<EncodingLabels> encodings;
    for (const QJsonValue heading : QJsonDocument::fromJson(file.readAll()).array()) {
        for (const QJsonValue encoding : heading.toObject().value("encodings").toArray()) {
            EncodingLabels entry{
                encoding.toObject().value("name").toString().toLower().toStdString(), {}};
            for (const QJsonValue label : encoding.toObject().value("labels").toArray())
                entry.labels.push_back(label.toString().toStdString());
            encodings.push_back(std::move(entry));
        }
    }
    return encodings;
}

} // namespace

// A page read whole was refused at save for characters the encoder of its code page could not
// write (GBK's A8BF and FE50-FE9F, Big5's pairs 8862-88A5, ISO-2022-JP's IBM rows, EUC-JP's
// JIS X 0212): under every label of the Encoding Standard, a page of every character of its
// encoding's indexes is read without an error and saved, byte for byte or, where the load said
// the encoding writes another byte form, as bytes that read back as the same text.
TEST(DocumentFile, APageOfEveryCharacterOfItsIndexesSavesUnderEveryLabel)
{
    const std::vector<EncodingLabels> encodings = encodingLabels();
    size_t labels = 0;
    TempFolder temp;
    for (const EncodingLabels &encoding : encodings) {
        const std::string characters = everyCharacter(encoding.name);
        for (const std::string &label : encoding.labels) {
            SCOPED_TRACE(encoding.name + " as " + label);
            ++labels;
            // The declaration comes first and is ASCII, and the closing "end" shows that reading
            // went on correctly after the last character.
            const std::string bytes = "<meta charset=\"" + label + "\">\n" + characters + "end\n";
            const std::string path = temp.write("page.html", bytes);
            DocumentFileText read;
            std::u16string error;
            // No code page is passed, just -1, so the label in the page has to decide; the second
            // read below passes the code page found here.
            ASSERT_TRUE(readDocumentFile(path, -1, LineBreakStyle::Lf, read, error))
                << utf16ToUtf8(error);
            EXPECT_EQ(read.undecoded.count, 0);
            EXPECT_EQ(read.undecoded.notWrittenBack, 0);
            MemoryEditDocument document;
            // Takes a copy, because read.text is compared again after the save.
            document.takeText(std::u16string(read.text));
            document.setLineBreakStyle(read.lineBreakStyle);
            const std::string saved = temp.file("saved.html");
            ASSERT_EQ(writeDocumentFile(saved, document, read.codePage, read.byteOrderMark,
                                        UnwritableCharacters::Refuse, error),
                      DocumentWrite::Written)
                << utf16ToUtf8(error);
            // Two byte forms can mean one character: on the GBK page both 80 and A2 E3 are the
            // euro sign. The text can't tell them apart, so the saved page is compared as text
            // instead of bytes.
            if (read.undecoded.otherByteForms) {
                DocumentFileText again;
                ASSERT_TRUE(
                    readDocumentFile(saved, read.codePage, LineBreakStyle::Lf, again, error));
                EXPECT_EQ(again.undecoded.count, 0);
                // Compared inside EXPECT_TRUE so that a failure prints the message and not two
                // whole pages.
                EXPECT_TRUE(again.text == read.text) << "the saved page reads as another text";
            } else {
                EXPECT_TRUE(TempFolder::read(saved) == bytes) << "the saved bytes differ";
            }
        }
    }
    EXPECT_EQ(labels, 228u);
}
