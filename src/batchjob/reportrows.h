#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class BatchWizTargetClass;
class BatchWizardJobClass;

// A target's message table in its report part, written while the target is processed.

// The excerpt of a source line around a message at character (from 1) of length units, with
// spread units on either side ("..." where cut); HTML-escaped, the highlight in its span. Units
// are UTF-16 code units, as the library counts them; a cut never splits a surrogate pair.
std::u16string sourceExcerpt(std::u16string_view line, int32_t character, int32_t length,
                             int32_t spread);

// Appends the table of the result's messages (the target's result and job handles) to the
// target's report part.
void appendMessageTable(BatchWizardJobClass &job, BatchWizTargetClass &target,
                        int32_t messageCount);
