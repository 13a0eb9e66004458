#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class EditorLinkStore_Main;
class fileinfoextraclass;

// The texts of the Links tab's commands, apart from any widget.

// An absolute URL as the information panel and the clipboard show it: character references
// and percent escapes decoded, a '+' kept.
std::u16string displayedLinkUrl(std::u16string_view url);

// The file a local link names: its percent escapes decoded with '+' read as a space, or,
// when no such file exists, decoded again keeping the '+'.
std::u16string localLinkFileName(std::u16string_view url,
                                 const std::function<bool(const std::u16string &)> &exists);

// Only these schemes may go to the integrated browser: a page's links are written by
// strangers, and another scheme could start a program or read what it should not.
bool isBrowsableUrl(std::u16string_view url);

// A web request for the link's address (without its fragment), with the link's credentials
// and its user agent from the program-wide pool.
std::unique_ptr<fileinfoextraclass> linkRequest(const EditorLinkStore_Main &link);
