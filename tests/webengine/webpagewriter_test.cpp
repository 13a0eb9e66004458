#include "webengine/webpagewriter.h"

#include "platform/codepage.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

} // namespace

// The source of a form's answer in ISO-2022-JP was encoded character by character with one
// encoder that kept its state, ASCII went out raw and no ESC ( B was written: everything after
// the first Japanese run read back as other characters. Each run is written in its mode, a
// character the encoding cannot write as a reference in ASCII, and the bytes read back as the
// document shown.
TEST(WebPageWriter, AFormsAnswerReadsBackAsShownWithWhatItsEncodingCannotWriteAsReferences)
{
    struct Case
    {
        const char *label;
        uint32_t codePage;
        QString shown;
        QByteArray written;
        QString readBack;
    };
    const Case cases[] = {
        {"ISO-2022-JP", 50220,
         QString::fromUtf8("<p>\xE6\xBC\xA2\xE5\xAD\x97 \xC2\xA9 x \xC2\xA0\xF0\x9F\x98\x80 "
                           "\xEF\xBD\xB1</p>"),
         QByteArray("<p>\x1B$B4A;z\x1B(B &#169; x &#160;&#128512; \x1B(I1\x1B(B</p>"),
         QString::fromUtf8("<p>\xE6\xBC\xA2\xE5\xAD\x97 &#169; x &#160;&#128512; "
                           "\xEF\xBD\xB1</p>")},
        {"iso-2022-jp", 50220, QString::fromUtf8("\xE7\xBA\x8A\xC2\xA5~"),
         QByteArray("\x1B$By!\x1B(J\\\x1B(B~"), QString::fromUtf8("\xE7\xBA\x8A\xC2\xA5~")},
        // Browsers write the yen sign as the backslash's byte in Shift_JIS; read back, that is
        // a backslash.
        {"Shift_JIS", 932, QString::fromUtf8("\xC2\xA5\\"), QByteArray("&#165;\\"),
         QString::fromUtf8("&#165;\\")},
        {"windows-1252", 1252, QString::fromUtf8("caf\xC3\xA9 \xE4\xB8\xAD"),
         QByteArray("caf\xE9 &#20013;"), QString::fromUtf8("caf\xC3\xA9 &#20013;")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray written = encodedWithReferences(c.shown, c.label);
        EXPECT_EQ(hex(written), hex(c.written));
        std::u16string back;
        ASSERT_TRUE(
            decodeFromCodePage(std::string(written.constData(), written.size()), c.codePage, back));
        EXPECT_EQ(utf16ToUtf8(back), c.readBack.toStdString());
    }
}
