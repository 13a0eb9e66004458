#pragma once

#include "validator/handletable.h"
#include "validator/settings.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace validator {

// Message ids of the library's own messages; the HTML engine's keep its own numbers (below
// 10000), the CSS checker uses 20000 on, the script checker 30000 on, spelling 40000 on.
inline constexpr int32_t kIdInvalidUtf8 = 10001;
inline constexpr int32_t kIdBinaryInput = 10002;
inline constexpr int32_t kIdTooDeep = 10003;
inline constexpr int32_t kIdEmptyDocument = 10004;
inline constexpr int32_t kIdTooManyMessages = 10005;
inline constexpr int32_t kIdNeedsPhp = 10006;

// Program flags (configuration flag word 1007) that switch families of messages off.
inline constexpr int32_t kFlagCss = 1;
inline constexpr int32_t kFlagSpelling = 2;
inline constexpr int32_t kFlagScripts = 3;
inline constexpr int32_t kFlagVendorCss = 4;
inline constexpr int32_t kFlagHtmlInfo = 5;

// The most messages one check keeps; more would only slow the editor down.
inline constexpr size_t kMessageLimit = 20000;

// Deeper documents are refused: the HTML engine recurses once per level.
inline constexpr size_t kNestingLimit = 50000;

// Runs a function on a thread with a large stack and waits for it; exceptions are passed on.
void runWithLargeStack(const std::function<void()> &work);

// Checks HTML or XHTML markup with the HTML engine and appends its messages. `lines` is the
// document as lines (columns are counted in them), `text` the same joined with '\n'.
void checkHtmlMarkup(std::u16string_view text, const std::vector<std::u16string> &lines,
                     const CheckSettings &settings, std::vector<Message> &messages);

// Repairs and reformats a document with the HTML engine under the named profile. False with
// a reason when the engine could not produce output.
[[nodiscard]] bool tidyDocument(std::u16string_view text, const std::u16string &profile,
                                std::u16string &output, std::u16string &error);

} // namespace validator
