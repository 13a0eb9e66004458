/*
 * Formats dates and times from picture strings and converts calendar fields to 100-nanosecond tick
 * counts. A formatting call checks the relevant half of the time, gathers the names of ICU's
 * default locale and walks the picture run by run. Without a picture, the locale's ICU pattern is
 * first translated into one, so both cases go through the same formatter. The buffer functions
 * wrap this for the current time, and a failure replaces any partial text with a fixed message.
 * Tick conversion, weekday computation and file times rest on day counts since 1970, shifted to
 * 1601 where ticks are needed.
 */
#include "foundation/datetime.h"

#include "platform/formatter.h"
#include "platform/utf.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// Counted in UTF-16 units without the terminator, so a buffer of 256 units holds any text that
// formatted successfully.
constexpr size_t kMaxTextLength = 255;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr int64_t kTicksPerSecond = 10000000;

// Days since 1970-01-01 of a Gregorian date (proleptic).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    // Integer division truncates toward zero, so negative years are lowered by 399 first to round
    // down to their era.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool isLeapYear(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Both month limits must be checked before the table is indexed. The upper year limit also keeps
// the tick count of systemTimeToFileTime inside int64_t, whose range ends during the year 30828.
bool isValidDate(const SystemTime &time)
{
    static constexpr uint8_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12)
        return false;
    // The comparison adds 0 or 1 day: February 2000 gets 29 because 400 divides the year, February
    // 1900 would keep 28.
    const unsigned last = kDaysInMonth[time.month - 1] + (time.month == 2 && isLeapYear(time.year));
    return time.day >= 1 && time.day <= last;
}

bool isValidTimeOfDay(const SystemTime &time)
{
    return time.hour < 24 && time.minute < 60 && time.second < 60 && time.milliseconds < 1000;
}

std::u16string toU16(const icu::UnicodeString &text)
{
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

// Day, month, period and era names of the locale.
struct LocaleNames
{
    std::u16string days[7]; // from Sunday
    std::u16string shortDays[7];
    std::u16string months[12];
    std::u16string shortMonths[12];
    std::u16string am = u"AM";
    std::u16string pm = u"PM";
    std::u16string era = u"AD";
};

// Copies names[first] onward and stops at whichever runs out first, the source or the wanted
// number; the remaining entries of out keep their value.
void copyNames(const icu::UnicodeString *names, int32_t count, int32_t first, std::u16string *out,
               int32_t wanted)
{
    for (int32_t i = 0; i < wanted && first + i < count; ++i)
        out[i] = toU16(names[first + i]);
}

LocaleNames namesOf(const icu::Locale &locale)
{
    LocaleNames names;
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    // The result still has the default "AM", "PM" and "AD", but empty day and month names, so
    // fields using those write nothing.
    if (U_FAILURE(status))
        return names;
    using Symbols = icu::DateFormatSymbols;
    int32_t count = 0;
    // Weekday arrays are indexed from 1 (Sunday).
    const icu::UnicodeString *list = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
    copyNames(list, count, 1, names.days, 7);
    list = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::ABBREVIATED);
    copyNames(list, count, 1, names.shortDays, 7);
    list = symbols.getMonths(count, Symbols::FORMAT, Symbols::WIDE);
    copyNames(list, count, 0, names.months, 12);
    list = symbols.getMonths(count, Symbols::FORMAT, Symbols::ABBREVIATED);
    copyNames(list, count, 0, names.shortMonths, 12);
    const icu::UnicodeString *periods = symbols.getAmPmStrings(count);
    if (count >= 2) {
        names.am = toU16(periods[0]);
        names.pm = toU16(periods[1]);
    }
    const icu::UnicodeString *eras = symbols.getEras(count);
    // Index 0 is the era before Christ and index 1 the current one in the Gregorian calendar; a
    // shorter list leaves "AD" in place.
    if (count >= 2)
        names.era = toU16(eras[1]);
    return names;
}

// The picture letters for a run of one ICU pattern letter; empty for zones and
// other fields a picture cannot express.
std::u16string pictureField(char16_t letter, size_t run)
{
    const bool two = run >= 2;
    switch (letter) {
    case u'E':
    case u'c':
        return run >= 4 ? u"dddd" : u"ddd";
    case u'd':
        return two ? u"dd" : u"d";
    case u'M':
    case u'L':
        // A run of five, ICU's narrow name, has no counterpart in a picture and becomes the full
        // name.
        return std::u16string(std::min<size_t>(run, 4), u'M');
    case u'y':
    case u'u':
        // A single ICU y means the whole year, whereas a single picture y means the last two
        // digits, so every run but two must become yyyy.
        return run == 2 ? u"yy" : u"yyyy";
    case u'G':
        return u"gg";
    case u'h':
    // K counts 0 to 11 and k below counts 1 to 24 in ICU; pictures lack both, so they take the
    // nearest 12-hour and 24-hour letters and midnight reads as 12 or 0.
    case u'K':
        return two ? u"hh" : u"h";
    case u'H':
    case u'k':
        return two ? u"HH" : u"H";
    case u'm':
        return two ? u"mm" : u"m";
    case u's':
        return two ? u"ss" : u"s";
    case u'a':
    case u'b':
    case u'B':
        return u"tt";
    default:
        return {};
    }
}

// An ICU pattern as a picture. Quoting works alike in both ('' is a quote,
// 'text' is literal), so quoted parts are copied as they stand.
std::u16string pictureFromPattern(std::u16string_view pattern)
{
    std::u16string picture;
    size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            size_t end = i + 1;
            while (end < pattern.size() && pattern[end] != u'\'')
                ++end;
            // A closing quote directly followed by another one continues the literal.
            picture += pattern.substr(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            picture += pictureField(c, run);
        } else {
            // Narrow and plain no-break spaces of newer locale data read as spaces.
            picture.append(run, c == u'\u202f' || c == u'\u00a0' ? u' ' : c);
        }
    }
    return picture;
}

// The locale's own pattern for a long date or a default time, as a picture.
std::u16string defaultPicture(PictureKind kind, const icu::Locale &locale)
{
    std::unique_ptr<icu::DateFormat> format(
        kind == PictureKind::Date
            ? icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale)
            : icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format.get());
    // The cast also yields null when ICU created no format at all, so this one test covers both
    // cases and falls back to the US English picture.
    if (simple == nullptr)
        return kind == PictureKind::Date ? u"dddd, MMMM d, yyyy" : u"h:mm:ss tt";
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return pictureFromPattern(toU16(pattern));
}

void appendNumber(std::u16string &out, unsigned value, bool twoDigits)
{
    out += formatText(twoDigits ? u"%02u" : u"%u", {value});
}

// Needs a date that passed isValidDate, since month - 1 indexes the name arrays. Runs longer than
// four act like four for d and M.
void appendDateField(std::u16string &out, char16_t letter, size_t run, const SystemTime &time,
                     const LocaleNames &names)
{
    // 1970-01-01 was a Thursday, hence + 4 with Sunday as 0. The second + 7 and % 7 make the
    // remainder non-negative for earlier dates: 1601-01-01 is day -134774, and -134770 % 7 = -6
    // becomes 1, a Monday. The dayOfWeek field is not consulted.
    const int weekday =
        static_cast<int>(((daysFromCivil(time.year, time.month, time.day) + 4) % 7 + 7) % 7);
    switch (letter) {
    case u'd':
        if (run <= 2)
            appendNumber(out, time.day, run == 2);
        else
            out += run == 3 ? names.shortDays[weekday] : names.days[weekday];
        break;
    case u'M':
        if (run <= 2)
            appendNumber(out, time.month, run == 2);
        else
            out += run == 3 ? names.shortMonths[time.month - 1] : names.months[time.month - 1];
        break;
    case u'y':
        // For 2005, y writes "5", yy writes "05" and longer runs write "2005".
        if (run <= 2)
            appendNumber(out, time.year % 100, run == 2);
        else
            out += formatText(u"%04u", {unsigned(time.year)});
        break;
    default: // g
        out += names.era;
        break;
    }
}

void appendTimeField(std::u16string &out, char16_t letter, size_t run, const SystemTime &time,
                     const LocaleNames &names)
{
    const bool two = run >= 2;
    switch (letter) {
    case u'h':
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        appendNumber(out, time.hour % 12 == 0 ? 12 : time.hour % 12, two);
        break;
    case u'H':
        appendNumber(out, time.hour, two);
        break;
    case u'm':
        appendNumber(out, time.minute, two);
        break;
    case u's':
        appendNumber(out, time.second, two);
        break;
    default: { // t
        const std::u16string &period = time.hour < 12 ? names.am : names.pm;
        out += two ? period : period.substr(0, 1);
        break;
    }
    }
}

// Copies quoted text and expands runs of the kind's own letters; other characters pass through
// unchanged. A false result can leave partial text in out, which the caller must replace.
bool formatPicture(std::u16string &out, PictureKind kind, std::u16string_view picture,
                   const SystemTime &time, const LocaleNames &names)
{
    const std::u16string_view fields = kind == PictureKind::Date ? u"dMyg" : u"hHmst";
    size_t i = 0;
    while (i < picture.size()) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            // Inside a literal a doubled quote writes one quote and the literal goes on:
            // 'o''clock' gives o'clock. The extra ++i steps over the second quote, and the loop's
            // own ++i moves to the next character.
            for (++i;; ++i) {
                if (i >= picture.size())
                    return false; // unterminated quote
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        out += u'\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i];
            }
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        if (fields.find(c) == std::u16string_view::npos)
            out.append(run, c);
        else if (kind == PictureKind::Date)
            appendDateField(out, c, run, time, names);
        else
            appendTimeField(out, c, run, time, names);
        i += run;
        // Stops a long picture early instead of expanding the rest of it.
        if (out.size() > kMaxTextLength)
            return false;
    }
    // The quote branches continue past the check in the loop, so a picture ending in a literal has
    // its length tested here.
    return out.size() <= kMaxTextLength;
}

// Shared body of getDateString and getTimeString. The failure text is copied too when it fits,
// with false as the result; a text that does not fit leaves the buffer empty rather than cut.
bool currentText(PictureKind kind, const char16_t *format, char16_t *buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return false;
    buffer[0] = 0;
    std::u16string text;
    const bool formatted = formatDateTimePicture(text, kind, format, nullptr);
    if (text.size() >= size)
        return false;
    // The extra unit copies the terminator, which is why a text of exactly size units was refused
    // above.
    std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
    return formatted;
}

} // namespace

SystemTime currentLocalTime()
{
    // One clock reading supplies both the seconds and the milliseconds, so they belong to the same
    // instant.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SystemTime time;
    time.year = static_cast<uint16_t>(local.tm_year + 1900);
    time.month = static_cast<uint16_t>(local.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time.day = static_cast<uint16_t>(local.tm_mday);
    time.hour = static_cast<uint16_t>(local.tm_hour);
    time.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second arrives as 60, which isValidTimeOfDay would reject, so it is held at 59.
    time.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return time;
}

// Leaves out untouched on failure. 1970-01-01 00:00 gives 134774 days, 11644473600 seconds and
// 116444736000000000 ticks; a millisecond adds 10000 ticks.
bool systemTimeToFileTime(const SystemTime &time, FileTime &out)
{
    if (!isValidDate(time) || !isValidTimeOfDay(time))
        return false;
    const int64_t days = daysFromCivil(time.year, time.month, time.day) + kDaysFrom1601To1970;
    const int64_t seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    out.ticks = static_cast<uint64_t>(seconds * kTicksPerSecond + time.milliseconds * 10000LL);
    return true;
}

bool formatDateTimePicture(std::u16string &out, PictureKind kind, const char16_t *picture,
                           const SystemTime *time)
{
    out.clear();
    const SystemTime when = time ? *time : currentLocalTime();
    // Only the half that the picture can show is checked, so a valid date is formatted even if its
    // hour is out of range.
    const bool valid = kind == PictureKind::Date ? isValidDate(when) : isValidTimeOfDay(when);
    if (valid) {
        const icu::Locale &locale = icu::Locale::getDefault();
        // Kept in a named string because the view passed to formatPicture points into it during
        // the call.
        const std::u16string fallback = picture ? std::u16string() : defaultPicture(kind, locale);
        if (formatPicture(out, kind, picture ? std::u16string_view(picture) : fallback, when,
                          namesOf(locale)))
            return true;
    }
    out = kind == PictureKind::Date ? u"error getting date or in date format"
                                    : u"error getting time or in time format";
    return false;
}

bool getDateString(const char16_t *format, char16_t *buffer, size_t size)
{
    return currentText(PictureKind::Date, format, buffer, size);
}

bool getTimeString(const char16_t *format, char16_t *buffer, size_t size)
{
    return currentText(PictureKind::Time, format, buffer, size);
}

// Positive when first is the later time. Times one day apart usually differ by 201 upper units,
// giving 201 / 201.17, about 0.999; times within the same unit of about seven minutes give 0.
long double daysBetween(const SystemTime &first, const SystemTime &second)
{
    FileTime a;
    FileTime b;
    if (!systemTimeToFileTime(first, a) || !systemTimeToFileTime(second, b))
        return -1.0L;
    // 201.17 units of 2^32 ticks make about one day.
    return static_cast<long double>(int64_t(a.high()) - int64_t(b.high())) / 201.17L;
}

void getFileTimeAndSize(FileTime &out, const char16_t *path, uint32_t *size, int *success)
{
    out.ticks = 0;
    if (success)
        *success = 0;
    if (path == nullptr)
        return;
    const int fd = open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Querying the open descriptor rather than the path makes the time and size describe the very
    // file that was opened. Directories can be opened read-only too, so they are ruled out here.
    struct stat info
    {
    };
    const bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    if (!ok)
        return;
    // Moves the Unix time to the 1601 epoch before scaling to ticks; nanoseconds are divided by
    // 100 to match.
    const int64_t seconds = int64_t(info.st_mtim.tv_sec) + kDaysFrom1601To1970 * 86400;
    out.ticks = static_cast<uint64_t>(seconds * kTicksPerSecond + info.st_mtim.tv_nsec / 100);
    if (size)
        *size = static_cast<uint32_t>(info.st_size);
    if (success)
        *success = 1;
}
