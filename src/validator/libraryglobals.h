#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace validator {

struct Cookie
{
    std::u16string name;
    std::u16string value;
    std::u16string domain; // lower case, without a leading dot
    std::u16string path;
    bool hostOnly = true;
    bool secure = false;
};

// Library-wide values: the ones without a handle.
class LibraryGlobals
{
public:
    static LibraryGlobals &instance();

    std::atomic<uint32_t> flags{0}; // 26000
    std::atomic<intptr_t> pointers[4] = {{0}, {0}, {0}, {0}}; // 30002-30005

    std::mutex mutex; // guards everything below
    std::map<int32_t, intptr_t> integers;
    std::map<std::pair<int32_t, int32_t>, int32_t> indexedIntegers;
    // Held by pointer so that a text a caller still holds never moves.
    std::map<int32_t, std::unique_ptr<std::u16string>> texts;
    std::vector<std::unique_ptr<std::u16string>> keptTexts;
    std::vector<Cookie> cookies;
};

// The cookie jar; `url` is an absolute http or https URL.
void storeCookie(const std::u16string &setCookie, const std::u16string &url);
std::u16string cookieHeader(const std::u16string &url);
void clearCookies();

} // namespace validator
