/*
 * Fills a StrStoreW with a formatted date or time, or with a duration in words. setDate and
 * setTime differ only in the picture kind they hand to assignPicture, while setDuration clears the
 * string and appends unit by unit, largest first.
 */
#include "foundation/strstorew.h"

#include "foundation/datetime.h"
#include "platform/formatter.h"

#include <string>

namespace {

void assignPicture(StrStoreW &out, PictureKind kind, const char16_t *format, const SystemTime *time)
{
    std::u16string text;
    (void)formatDateTimePicture(text, kind, format, time); // a failure leaves its error text
    out.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

// Only one or not-one matters to the wording, so the 64-bit count is reduced to 1 or 2. The
// trailing comma is right because seconds follow in every case.
void appendUnit(StrStoreW &out, int64_t count, const char16_t *unit)
{
    out.append(formatText(u"%d", {static_cast<long long>(count)}));
    out.append(StrStoreW::plural(unit, count == 1 ? 1 : 2));
    out.append(u", ");
}

} // namespace

void StrStoreW::setDate(const char16_t *format, const SystemTime *time)
{
    assignPicture(*this, PictureKind::Date, format, time);
}

void StrStoreW::setTime(const char16_t *format, const SystemTime *time)
{
    assignPicture(*this, PictureKind::Time, format, time);
}

void StrStoreW::setDuration(int64_t milliseconds)
{
    const int64_t ms = milliseconds < 0 ? 0 : milliseconds;
    const int64_t days = ms / 86400000;
    const int64_t hours = ms % 86400000 / 3600000;
    const int64_t minutes = ms % 3600000 / 60000;
    const double seconds = static_cast<double>(ms % 60000) * 0.001;
    setString(u"");
    if (days > 0)
        appendUnit(*this, days, u" day");
    // Once a larger unit is written the smaller ones follow even at zero, so exactly one day still
    // lists its hours and minutes.
    if (hours > 0 || days > 0)
        appendUnit(*this, hours, u" hour");
    if (minutes > 0 || hours > 0 || days > 0)
        appendUnit(*this, minutes, u" minute");
    append(formatFixed(seconds, 2));
    append(seconds == 1.0 ? u" second" : u" seconds");
}
