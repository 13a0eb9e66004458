/*
 * Turns a run's counters into a bar value and the UTF-16 captions that show progress. The
 * functions keep no state. The report and link captions share one truncating percentage, and they
 * return an empty string when there is nothing sensible to show.
 */
#include "batchwizard/progresstexts.h"

#include <algorithm>
#include <limits>

namespace {

std::u16string signedDecimal(int64_t value)
{
    // Digits and the minus sign are ASCII, so copying char by char gives correct UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Truncated percentage; the product is formed in 64 bits.
int64_t percentOf(int64_t part, int64_t whole)
{
    // 2 of 3 gives 200 / 3 = 66. A whole of 0 gives 0 instead of a division by zero.
    return whole != 0 ? part * 100 / whole : 0;
}

} // namespace

int32_t progressBarValue(int32_t current, int32_t value, uint32_t flags)
{
    // The lowest set bit wins: flags of 0x3 give 0, not current + value.
    if (flags & 0x1)
        return 0;
    // A negative sum ends at 0 and a sum too large for 32 bits ends at the int32_t maximum.
    if (flags & 0x2)
        return static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{current} + value, 0, std::numeric_limits<int32_t>::max()));
    if (flags & 0x4)
        return value;
    if (flags & 0x8)
        return 100;
    return -1;
}

std::u16string overallProgressTitle(int32_t percent)
{
    return u"Overall: " + signedDecimal(percent) + u"% Complete";
}

std::u16string overallCountsTitle(int32_t percent, int32_t done, int32_t total)
{
    return u"Overall: " + signedDecimal(percent) + u"% [" + signedDecimal(done) + u"<>" +
           signedDecimal(total) + u"]";
}

std::u16string reportPagesTitle(int32_t done, int32_t pages)
{
    if (pages == 0)
        return {};
    return u"Report Pages: " + signedDecimal(percentOf(done, pages)) + u"% [" +
           signedDecimal(done) + u"<>" + signedDecimal(pages) + u"]";
}

std::u16string linkCheckTitle(int32_t checked, int32_t total)
{
    if (total <= 0 || checked < 0)
        return {};
    return u"Links: " + signedDecimal(percentOf(checked, total)) + u"% [" + signedDecimal(checked) +
           u"<>" + signedDecimal(total) + u"]";
}
