#pragma once

#include <cstddef>
#include <string_view>

// detectPageCharsetInBuffer over the first length bytes of a page (at most its first 1,024, as
// HTML's prescan reads them): a NUL byte among them does not end the search. -1 when none.
int detectPageCharsetInBytes(std::string_view bytes, size_t length = 1024);
