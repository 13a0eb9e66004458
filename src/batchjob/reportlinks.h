#pragma once

#include <string>
#include <string_view>

// Links the report makes of addresses found on pages or given by servers.

// The address as an HTML link to itself, or as escaped text. Only http, https, ftp, file and
// mailto addresses and absolute local paths (as file URLs, percent-encoded) become links: an
// address such as "javascript:..." found on a crawled page stays text. Both the attribute and
// the text are fully escaped. A password written into the address is hidden in both.
std::u16string reportAddressLink(std::u16string_view address, bool makeLink);
// The href of such a link, escaped for the attribute; empty when the address is not linked.
std::u16string reportAddressHref(std::u16string_view address);
// Fully escaped text (quotes too).
std::u16string reportEscaped(std::u16string_view text);
// Escaped with double quotes kept.
std::u16string reportEscapedKeepQuotes(std::u16string_view text);
