#include "foundation/datetime.h"

#include "foundation/strstorew.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Pins the names and default patterns to one locale for the test's duration.
class DateText : public ::testing::Test
{
protected:
    void SetUp() override { useLocale("en_US"); }
    void TearDown() override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_previous, status);
    }
    static void useLocale(const char *name)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

    static SystemTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        SystemTime t;
        t.year = static_cast<uint16_t>(year);
        t.month = static_cast<uint16_t>(month);
        t.day = static_cast<uint16_t>(day);
        t.hour = static_cast<uint16_t>(hour);
        t.minute = static_cast<uint16_t>(minute);
        t.second = static_cast<uint16_t>(second);
        return t;
    }

private:
    icu::Locale m_previous = icu::Locale::getDefault();
};

std::string utf8(std::u16string_view text)
{
    return utf16ToUtf8(text);
}

} // namespace

TEST(StrStoreWDuration, CountsLeadingUnitsOnlyOnceReached)
{
    struct Case
    {
        int64_t milliseconds;
        std::u16string_view text;
    };
    const Case cases[] = {
        {0, u"0.00 seconds"},
        {1000, u"1.00 second"},
        {1500, u"1.50 seconds"},
        {61000, u"1 minute, 1.00 second"},
        {3600000, u"1 hour, 0 minutes, 0.00 seconds"},
        {90061500, u"1 day, 1 hour, 1 minute, 1.50 seconds"},
        {2 * 86400000LL + 7 * 3600000 + 59990, u"2 days, 7 hours, 0 minutes, 59.99 seconds"},
        {59999, u"60.00 seconds"}, // rounded by the format, not carried
        {-5, u"0.00 seconds"},
    };
    // The decimal point must not follow the process locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.milliseconds);
        StrStoreW s(u"old");
        s.setDuration(c.milliseconds);
        EXPECT_EQ(s.view(), c.text);
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(DateText, FormatsDatePictures)
{
    const SystemTime time = at(2026, 12, 5, 7, 4, 9); // a Saturday
    struct Case
    {
        const char16_t *picture;
        std::u16string_view text;
    };
    const Case cases[] = {
        {u"ddd',' MMM dd yyyy", u"Sat, Dec 05 2026"},
        {u"dddd d MMMM yy", u"Saturday 5 December 26"},
        {u"M/d/y", u"12/5/26"},
        {u"MM-dd-yyyy", u"12-05-2026"},
        {u"'It''s' dd", u"It's 05"},
        {u"gg yyyy", u"AD 2026"},
        {u"h 'o''clock' ''", u"h o'clock '"}, // time letters are plain text in a date
        {u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.picture));
        StrStoreW s;
        s.setDate(c.picture, &time);
        EXPECT_EQ(s.view(), c.text);
    }
    StrStoreW s;
    s.setDate(nullptr, &time);
    EXPECT_EQ(s.view(), u"Saturday, December 5, 2026");
}

TEST_F(DateText, FormatsTimePictures)
{
    struct Case
    {
        SystemTime time;
        const char16_t *picture;
        std::u16string_view text;
    };
    const Case cases[] = {
        {at(2026, 1, 1, 7, 4, 9), u"hh':'mm':'ss tt", u"07:04:09 AM"},
        {at(2026, 1, 1, 7, 4, 9), u"H:m:s t", u"7:4:9 A"},
        {at(2026, 1, 1, 13, 0, 0), u"h tt", u"1 PM"},
        {at(2026, 1, 1, 0, 30, 0), u"h:mm", u"12:30"},
        {at(2026, 1, 1, 0, 30, 0), u"HH:mm dd", u"00:30 dd"}, // date letters stay
        {at(2026, 1, 1, 19, 35, 0), nullptr, u"7:35:00 PM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.picture ? c.picture : u"default"));
        StrStoreW s;
        s.setTime(c.picture, &c.time);
        EXPECT_EQ(s.view(), c.text);
    }
}

TEST_F(DateText, FailuresGiveFixedTexts)
{
    const std::u16string longPicture(256, u'x');
    struct Case
    {
        SystemTime time;
        const char16_t *picture;
    };
    const Case dateCases[] = {
        {at(2026, 1, 1), u"'unterminated"},
        {at(2026, 13, 1), u"d"},
        {at(2026, 2, 29), u"d"},
        {at(1600, 12, 31), u"d"},
        {at(2026, 1, 1), longPicture.c_str()},
    };
    for (const Case &c : dateCases) {
        SCOPED_TRACE(c.time.month);
        StrStoreW s;
        s.setDate(c.picture, &c.time);
        EXPECT_EQ(s.view(), u"error getting date or in date format");
    }
    StrStoreW s;
    s.setDate(u"d", &dateCases[0].time);
    EXPECT_EQ(s.view(), u"1");
    const SystemTime leap = at(2024, 2, 29);
    s.setDate(u"d", &leap);
    EXPECT_EQ(s.view(), u"29");

    const SystemTime badHour = at(2026, 1, 1, 24);
    s.setTime(u"h", &badHour);
    EXPECT_EQ(s.view(), u"error getting time or in time format");
    s.setTime(u"'open", &leap);
    EXPECT_EQ(s.view(), u"error getting time or in time format");
}

TEST_F(DateText, NamesAndDefaultsFollowTheChosenLocale)
{
    useLocale("de_DE");
    const SystemTime time = at(2026, 12, 5, 19, 4, 9);
    StrStoreW s;
    s.setDate(nullptr, &time);
    EXPECT_EQ(s.view(), u"Samstag, 5. Dezember 2026");
    s.setDate(u"dddd MMMM", &time);
    EXPECT_EQ(s.view(), u"Samstag Dezember");
    s.setTime(nullptr, &time);
    EXPECT_EQ(s.view(), u"19:04:09");

    useLocale("es_ES"); // quoted words in the locale's pattern
    s.setDate(nullptr, &time);
    EXPECT_EQ(s.view(), u"s\u00e1bado, 5 de diciembre de 2026");
}

TEST_F(DateText, CurrentDateIntoABuffer)
{
    char16_t buffer[64];
    ASSERT_TRUE(getDateString(u"yyyy", buffer, 64));
    const std::u16string year(buffer);
    EXPECT_EQ(year.size(), 4u);
    EXPECT_TRUE(getTimeString(u"HH", buffer, 64));
    EXPECT_EQ(std::u16string(buffer).size(), 2u);

    EXPECT_FALSE(getDateString(u"yyyy", buffer, 4)); // no room for the terminator
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(getDateString(u"'bad", buffer, 64));
    EXPECT_EQ(std::u16string(buffer), u"error getting date or in date format");
}

TEST(FileTime, TicksSince1601)
{
    FileTime t;
    SystemTime epoch;
    ASSERT_TRUE(systemTimeToFileTime(epoch, t));
    EXPECT_EQ(t.ticks, 0u);
    SystemTime unix;
    unix.year = 1970;
    unix.milliseconds = 1;
    ASSERT_TRUE(systemTimeToFileTime(unix, t));
    EXPECT_EQ(t.ticks, 116444736000000000ull + 10000);
    unix.minute = 60;
    EXPECT_FALSE(systemTimeToFileTime(unix, t));
}

TEST(FileTime, DaysBetweenUsesTheUpperHalves)
{
    SystemTime a;
    a.year = 2026;
    a.month = 3;
    a.day = 10;
    SystemTime b = a;
    EXPECT_EQ(daysBetween(a, b), 0.0L);
    b.day = 11;
    EXPECT_NEAR(static_cast<double>(daysBetween(b, a)), 1.0, 0.01);
    b.day = 20;
    EXPECT_NEAR(static_cast<double>(daysBetween(b, a)), 10.0, 0.02);
    EXPECT_NEAR(static_cast<double>(daysBetween(a, b)), -10.0, 0.02);
    b.month = 0;
    EXPECT_EQ(daysBetween(a, b), -1.0L);
}

TEST(FileTime, TimeAndSizeOfAFile)
{
    char path[] = "/tmp/tessaline-filetime-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "hello", 5), 5);
    const timespec times[2] = {{1000000000, 0}, {1000000000, 1234500}};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);

    FileTime t;
    uint32_t size = 0;
    int success = -1;
    const std::u16string name = utf8ToUtf16(path);
    getFileTimeAndSize(t, name.c_str(), &size, &success);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(t.ticks, (1000000000ull + 11644473600ull) * 10000000ull + 12345);
    std::remove(path);

    size = 77;
    getFileTimeAndSize(t, name.c_str(), &size, &success);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(t.ticks, 0u);
    EXPECT_EQ(size, 77u);
    getFileTimeAndSize(t, u"/tmp", nullptr, &success); // a folder is not a file
    EXPECT_EQ(success, 0);
}
