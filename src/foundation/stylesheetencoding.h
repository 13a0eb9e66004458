#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A style sheet's text as CSS reads its bytes: the encoding is its byte-order mark, else the
// charset the server named (httpCharset; null or empty: none), else its "@charset" written
// exactly as CSS reads one (a UTF-16 one means UTF-8), else referrerCodePage (the encoding of
// the page that links it; 0 or less: none), else UTF-8. A NUL reads as U+FFFD. codePage is
// the code page used; false (text empty) when no text could be read.
[[nodiscard]] bool decodeStyleSheet(std::string_view bytes, const char16_t *httpCharset,
                                    int32_t referrerCodePage, std::u16string &text,
                                    int32_t &codePage);
