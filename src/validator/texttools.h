#pragma once

#include "validator/settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace validator {

// The text tools of the library. Each returns the new text; `changes` counts what the tool
// changed where that is asked for (attribute values quoted).
std::u16string changeTagCase(std::u16string_view text, bool upper);
std::u16string stripTags(std::u16string_view text);
std::u16string quoteAttributeValues(std::u16string_view text, int32_t &changes);
// Fills in [date], [time], [year] and [filename] with the tool's date and time pictures.
std::u16string expandTemplate(std::u16string_view text, const CheckSettings &settings,
                              const std::u16string &fileName);
// The template tool's pictures when none are set: Windows date and time pictures, the
// language of the editor's date and time commands (minutes are "mm" in a time picture).
inline constexpr const char16_t *kDefaultDatePicture = u"yyyy'-'MM'-'dd";
inline constexpr const char16_t *kDefaultTimePicture = u"HH':'mm':'ss";

} // namespace validator
