#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A calendar date and time of day, field by field (Gregorian).
struct SystemTime
{
    uint16_t year = 1601;      // 1601 to 30827
    uint16_t month = 1;        // 1 to 12
    uint16_t dayOfWeek = 0;    // 0 Sunday to 6 Saturday; ignored on input
    uint16_t day = 1;          // 1 to the month's length
    uint16_t hour = 0;         // 0 to 23
    uint16_t minute = 0;       // 0 to 59
    uint16_t second = 0;       // 0 to 59
    uint16_t milliseconds = 0; // 0 to 999
};

// A point in time as 100-nanosecond ticks since 1601-01-01 00:00 UTC.
struct FileTime
{
    uint32_t low() const { return static_cast<uint32_t>(ticks); }
    uint32_t high() const { return static_cast<uint32_t>(ticks >> 32); }

    uint64_t ticks = 0;
};

// Now, in the local time zone.
SystemTime currentLocalTime();
// The time taken as UTC; false for a field out of its range.
[[nodiscard]] bool systemTimeToFileTime(const SystemTime &time, FileTime &out);

enum class PictureKind { Date, Time };
// Formats a date picture (d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg) or a time
// picture (h hh H HH m mm s ss t tt) with the names of ICU's default locale; the
// letters of the other kind, and text in single quotes, are copied ('' writes a
// quote). A null picture takes the locale's long date or its default time; a
// null time is now. On failure (an unterminated quote, a time out of range, a
// text past 255 characters) out holds the kind's failure text and the result is false.
bool formatDateTimePicture(std::u16string &out, PictureKind kind, const char16_t *picture,
                           const SystemTime *time);

// The current date or time into a buffer of size characters (emptied first),
// or the failure text of setDate/setTime. False when nothing fitted or the
// formatting failed.
bool getDateString(const char16_t *format, char16_t *buffer, size_t size);
bool getTimeString(const char16_t *format, char16_t *buffer, size_t size);

// The age of first against second in days, from the upper 32 bits of their file
// times (units of about 429.5 seconds); -1.0 when a time is invalid.
long double daysBetween(const SystemTime &first, const SystemTime &second);

// The last-write time and (when size is not null) the size, truncated to 32
// bits, of a file that can be opened for reading. success receives 1, or 0 with
// a zero time and size left alone.
void getFileTimeAndSize(FileTime &out, const char16_t *path, uint32_t *size, int *success);
