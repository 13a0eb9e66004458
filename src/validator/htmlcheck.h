#pragma once

#include "validator/deadline.h"
#include "validator/handletable.h"
#include "validator/markupscan.h"
#include "validator/settings.h"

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
inline constexpr int32_t kIdTimeLimit = 10007;
inline constexpr int32_t kIdEngineStopped = 10008;
inline constexpr int32_t kIdCharsetMismatch = 10009;
inline constexpr int32_t kIdTooManyAttributes = 10010;

// Program flags (configuration flag word 1007) that switch families of messages off.
inline constexpr int32_t kFlagCss = 1;
inline constexpr int32_t kFlagSpelling = 2;
inline constexpr int32_t kFlagScripts = 3;
inline constexpr int32_t kFlagVendorCss = 4;
inline constexpr int32_t kFlagHtmlInfo = 5;

// The most messages one check keeps; more would only slow the editor down.
inline constexpr size_t kMessageLimit = 20000;

// Deeper documents are refused: the HTML engine recurses once per level, and its time grows
// with the square of the depth.
inline constexpr size_t kNestingLimit = 50000;

// The engine compares each attribute of a tag with every other one, so its time grows with the
// square of a tag's attributes: those past this many are hidden from it, and a message names
// the tag.
inline constexpr size_t kAttributeLimit = 1000;

// A document as the HTML engine takes it: the text with '\n' line breaks, the same in UTF-8, and
// its number of "<", which bounds how many tags, and so how many levels, it can hold.
struct EngineDocument
{
    EngineDocument(std::u16string_view text, std::string_view utf8);

    // The stack the engine may need: its frames per level of nesting stay well under 512 bytes.
    size_t stackNeeded() const;

    std::u16string_view text;
    std::string_view utf8;
    size_t tagOpenings = 0;
};

// How a run of the HTML engine ended. Whatever it found before a stop is kept.
enum class EngineEnd { Finished, TooDeep, TimeUp, OutOfMemory, Failed };

// Checks HTML or XHTML markup with the HTML engine and appends its messages; `lines` indexes the
// document's text. The engine recurses once per level of nesting: call this where the
// document's stackNeeded() is free (runWithLargeStack).
EngineEnd checkHtmlMarkup(const EngineDocument &document, const LineIndex &lines,
                          const CheckSettings &settings, const Deadline &deadline,
                          std::vector<Message> &messages);

// Repairs and reformats a document with the HTML engine under the named profile; it needs the
// same stack.
EngineEnd tidyDocument(const EngineDocument &document, const std::u16string &profile,
                       const Deadline &deadline, std::u16string &output);

// The library's message when the engine stopped short (none for Finished).
Message engineEndMessage(EngineEnd end, const Deadline &deadline);
// The same as a reason why a tool has no output.
std::u16string engineEndReason(EngineEnd end, const Deadline &deadline);

} // namespace validator
