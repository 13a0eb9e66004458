#pragma once

#include "platform/utf.h"

#include <cstdint>
#include <string>
#include <string_view>

// Code-page numbers as the system names them (0 = the system code page,
// 65001 = UTF-8, 1200/1201 = UTF-16LE/BE, 125x ...), mapped through one table either to the
// program's own decoders and encoders (the encodings of the Encoding Standard, built from its
// indexes) or to ICU's converters.

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageUtf16Le = 1200;
constexpr uint32_t kCodePageUtf16Be = 1201;
constexpr uint32_t kCodePageUtf8 = 65001;
// The Encoding Standard's replacement encoding: any bytes read as one U+FFFD, nothing is
// written in it.
constexpr uint32_t kCodePageReplacement = 65533;

// Which bytes an encoder writes for a character.
enum class EncoderForm {
    // Bytes that read back as that very character, or none: every character a page was read
    // with is written (as the bytes it was read from, or as browsers write it where that reads
    // back the same); a character browsers write as the bytes of another is not. What a save
    // writes.
    ReadBack,
    // What browsers write into a form's answer or an address (the Encoding Standard's
    // encoder).
    Browser,
};

// The system ("ANSI") code page: windows-1252, whatever the locale says.
uint32_t ansiCodePage();

// The ICU converter name of a code page (also its name in messages), or nullptr when ICU has
// none for it or the table does not know it. Code page 0 resolves to the system code page.
const char *codePageConverterName(uint32_t codePage);
bool isSupportedCodePage(uint32_t codePage);
// The code page a byte-order mark at the start of bytes names (UTF-8, UTF-16LE or UTF-16BE), with
// the mark's length in length; 0 (length 0) without one.
uint32_t byteOrderMarkCodePage(std::string_view bytes, size_t &length);

// Decodes bytes; bad sequences become U+FFFD (and are counted in faults when
// given). False (out empty) only for an unknown code page or one ICU cannot open.
[[nodiscard]] bool decodeFromCodePage(std::string_view bytes, uint32_t codePage,
                                      std::u16string &out, CodecFaults *faults = nullptr);
// windows-1252 bytes to UTF-16, one unit per byte, into out; returns bytes.size(). As with
// utf8ToUtf16, the bytes may lie in out's own buffer at or beyond its byte bytes.size() (its
// upper half), to be decoded in place.
size_t decodeWindows1252(std::string_view bytes, char16_t *out);
// Encodes text in the read-back form; characters the code page cannot hold become '?' (and are
// counted in faults when given). False (out empty) only for an unknown code page or one ICU
// cannot open.
[[nodiscard]] bool encodeToCodePage(std::u16string_view text, uint32_t codePage, std::string &out,
                                    CodecFaults *faults = nullptr);
// Encodes text as a browser writes a form's answer or an address's query: each character the
// encoder cannot write (in form) as a numeric character reference "&#N;", in the code page's
// ASCII. False (out empty) only for an unknown code page or one ICU cannot open.
[[nodiscard]] bool encodeWithReferences(std::u16string_view text, uint32_t codePage,
                                        EncoderForm form, std::string &out);
// Encodes an address's query as browsers write it (the Encoding Standard's encoder): each
// character the encoder cannot write as its reference percent-encoded, "%26%23N%3B", so that
// its '&' and '#' neither split the query nor end it. False (out empty) only for an unknown
// code page or one ICU cannot open.
[[nodiscard]] bool encodeQuery(std::u16string_view text, uint32_t codePage, std::string &out);
// Whether encodeToCodePage writes every character as bytes that read back as it, so that a
// text it wrote without a fault needs no reading back.
bool encodedBytesReadBack(uint32_t codePage);
