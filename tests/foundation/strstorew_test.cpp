/*
 * Checks how the string owns its memory: construction, copying, transfer, growth, assignment,
 * conversion from and to bytes, and failed allocations. Many checks pin getAllocated, which counts
 * char16_t units including the terminator, so "abc" in an exact buffer gives 4. Short strings
 * normally start with 32 units, appending grows with a reserve, assignment grows exactly, and a
 * short text assigned to a large buffer shrinks it to 1024. Changing one of these policies breaks
 * the numbers here even if the texts stay right.
 */
#include "foundation/strstorew.h"

#include "platform/allocation.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The returned copy does not depend on the argument, so a temporary string can be passed directly.
std::u16string text(const StrStoreW &s)
{
    return std::u16string(s.view());
}

// A text of n letters.
std::u16string letters(size_t n)
{
    // The alphabet repeats after 26 units, so a shifted or partly copied text differs from the
    // expected one.
    std::u16string s(n, u'x');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char16_t>(u'a' + i % 26);
    return s;
}

} // namespace

TEST(StrStoreW, ConstructorCapacities)
{
    EXPECT_EQ(StrStoreW().getAllocated(), 32u);
    // A requested capacity of 0 is raised to 1, since even an empty text needs its terminator.
    EXPECT_EQ(StrStoreW(0, size_t(0)).getAllocated(), 1u);
    EXPECT_EQ(StrStoreW(0, size_t(100)).getAllocated(), 100u);
    EXPECT_EQ(StrStoreW(u"abc").getAllocated(), 32u);
    EXPECT_EQ(StrStoreW(u"abc", StrStoreW::kExactSize).getAllocated(), 4u);
    const std::u16string forty = letters(40);
    EXPECT_EQ(StrStoreW(forty.c_str()).getAllocated(), 41u);
    EXPECT_EQ(StrStoreW(static_cast<const char16_t *>(nullptr)).getLength(), 0u);
    // Construction from a view gives an exact buffer without the flag that the pointer constructor
    // needs for it.
    EXPECT_EQ(StrStoreW(std::u16string_view(u"abc")).getAllocated(), 4u);
    // A large starting capacity given back by the short assignment that follows.
    StrStoreW sized(size_t(4096), u"abc");
    EXPECT_EQ(text(sized), u"abc");
    EXPECT_EQ(sized.getAllocated(), 1024u);
}

TEST(StrStoreW, NumberAndCharacterConstructors)
{
    EXPECT_EQ(text(StrStoreW(int32_t(-42))), u"-42");
    EXPECT_EQ(text(StrStoreW(uint32_t(4294967295u))), u"4294967295");
    EXPECT_EQ(text(StrStoreW(u'\u00E9')), u"\u00E9");
    EXPECT_EQ(text(StrStoreW(1.5)), u"1.500000");
    // 1e300 has 301 digits before the point, followed by the point and six decimals, 308 in total.
    // A small fixed buffer for number text would not hold it.
    EXPECT_EQ(StrStoreW(1e300).getLength(), 308u);
    EXPECT_EQ(text(StrStoreW("caf\xE9 \x80")), u"caf\u00E9 \u20AC");
}

TEST(StrStoreW, RangeConstructor)
{
    const char16_t *source = u"hello world";
    // The end pointer is inclusive: source + 4 is the "o", so five units are taken and an exact
    // buffer has 6. A zero inside the range ends the text early, as the last case shows.
    EXPECT_EQ(text(StrStoreW(source, source + 4, StrStoreW::kNoFlags)), u"hello");
    EXPECT_EQ(StrStoreW(source, source + 4, StrStoreW::kExactSize).getAllocated(), 6u);
    EXPECT_EQ(text(StrStoreW(source + 4, source, StrStoreW::kNoFlags)), u"");
    const char16_t withZero[] = {u'a', u'b', 0, u'c', 0};
    StrStoreW cut(withZero, withZero + 3, StrStoreW::kNoFlags);
    EXPECT_EQ(cut.getLength(), 2u);
}

TEST(StrStoreW, CopiesKeepCapacityUnlessMoreThanTwiceTheLength)
{
    // Ten units in a buffer of 32 exceed twice the length, so the copy shrinks to 11. With twenty
    // the limit is 40 and the 32 stay. The constructor taking a pointer gives 32 for the same ten
    // units, and also for null.
    StrStoreW ten(letters(10).c_str());
    ASSERT_EQ(ten.getAllocated(), 32u);
    EXPECT_EQ(StrStoreW(ten).getAllocated(), 11u);
    StrStoreW twenty(letters(20).c_str());
    EXPECT_EQ(StrStoreW(twenty).getAllocated(), 32u);
    EXPECT_EQ(StrStoreW(twenty, StrStoreW::kExactSize).getAllocated(), 21u);
    EXPECT_EQ(StrStoreW(&ten, StrStoreW::kNoFlags).getAllocated(), 32u);
    EXPECT_EQ(StrStoreW(static_cast<const StrStoreW *>(nullptr), StrStoreW::kNoFlags)
                  .getAllocated(),
              32u);
}

TEST(StrStoreW, TransferredStringsReadEmptyAndAcceptAssignment)
{
    StrStoreW source(u"abc");
    StrStoreW target(std::move(source));
    EXPECT_EQ(text(target), u"abc");
    // A transferred string has no capacity, yet getString must still return a readable terminator.
    // A copy of it has none either, so append and setString have to allocate from that state.
    EXPECT_EQ(source.getAllocated(), 0u);
    EXPECT_EQ(source.getString()[0], u'\0');
    StrStoreW copy(source);
    EXPECT_EQ(copy.getAllocated(), 0u);
    copy.append(u"xy");
    EXPECT_EQ(text(copy), u"xy");
    source.setString(u"again");
    EXPECT_EQ(text(source), u"again");
}

TEST(StrStoreW, AppendGrowthReserve)
{
    StrStoreW s;
    s.append(u"a");
    EXPECT_EQ(s.getAllocated(), 32u);
    StrStoreW t;
    t.append(letters(40).c_str());
    // 40 new units, 0 old ones, the terminator and a reserve of 64.
    EXPECT_EQ(t.getAllocated(), 40u + 0 + 1 + 64);

    struct Case { uint32_t length; uint32_t reserve; };
    // The reserve depends on the length before the append. The lengths stand in pairs around the
    // steps: 100 still adds 64, and 101 adds 200. For 100 the total is 100 + 1 + 1 + 64 = 166.
    const Case cases[] = {{0, 64},      {100, 64},       {101, 200},    {1000, 200},
                          {1001, 1000}, {10000, 1000},   {10001, 10000}, {100000, 10000},
                          {100001, 100000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // The exact buffer has no spare unit, so even one more letter forces growth.
        StrStoreW grown(letters(c.length).c_str(), StrStoreW::kExactSize);
        grown.append(u"z");
        EXPECT_EQ(grown.getAllocated(), c.length + 2 + c.reserve);
        EXPECT_EQ(grown.getLength(), c.length + 1);
    }
}

TEST(StrStoreW, AppendVariants)
{
    StrStoreW s(u"ab");
    // Neither trailing zero may become part of the text, although the count of 3 includes them. In
    // the next call the first unit is already zero, so nothing is added despite the count of 4.
    const char16_t zeros[] = {u'c', 0, 0};
    s.append(zeros, 3, true);
    EXPECT_EQ(text(s), u"abc");
    s.append(u"\0xyz", 4);
    EXPECT_EQ(text(s), u"abc");
    s.append(static_cast<const char16_t *>(nullptr));
    s.append(u"defg", 2);
    EXPECT_EQ(text(s), u"abcde");
    s.appendRepeated(u'-', 3);
    s.appendRepeated(u'-', 0);
    EXPECT_EQ(text(s), u"abcde---");
    // A count of -1 means up to the terminator.
    s.appendA("\xE9", -1);
    EXPECT_EQ(text(s), u"abcde---\u00E9");
    s.appendChar(u'!');
    EXPECT_EQ(text(s), u"abcde---\u00E9!");
}

TEST(StrStoreW, AppendingOwnTextUsesTheGivenCount)
{
    StrStoreW s(u"abcd");
    // The source is the string's own beginning, and the append overwrites its old terminator. The
    // copy must stop after 2 units and not look for a zero.
    s.append(s.getString(), 2);
    EXPECT_EQ(text(s), u"abcdab");
    // Grows while the source is the buffer being grown.
    StrStoreW full(letters(32).c_str(), StrStoreW::kExactSize);
    full.append(full.getString(), static_cast<int>(full.getLength()));
    EXPECT_EQ(text(full), letters(32) + letters(32));
}

TEST(StrStoreW, AssignmentGrowsExactlyAndGivesBackLargeBuffers)
{
    StrStoreW s;
    // 40 units and a terminator, with no reserve as append would add.
    s.setString(letters(40).c_str());
    EXPECT_EQ(s.getAllocated(), 41u);

    StrStoreW big(0, size_t(4000));
    big.setString(letters(10).c_str());
    EXPECT_EQ(big.getAllocated(), 1024u);
    // 200 letters leave the 4000 units alone, while the ten letters above were short enough to
    // give memory back.
    StrStoreW big2(0, size_t(4000));
    big2.setString(letters(200).c_str());
    EXPECT_EQ(big2.getAllocated(), 4000u);

    StrStoreW n(u"hello");
    n.setStringAndStringLength(u"world wide", 5);
    EXPECT_EQ(text(n), u"world");
    n.setStringAndStringLength(static_cast<const char16_t *>(nullptr), 3);
    EXPECT_EQ(text(n), u"");
}

TEST(StrStoreW, AssignmentFromOwnText)
{
    StrStoreW s(u"hello world");
    // Source and destination overlap in one buffer, and the text moves to its start without a new
    // allocation.
    s.setString(s.getString() + 6);
    EXPECT_EQ(text(s), u"world");
    EXPECT_EQ(s.getAllocated(), 32u);
    StrStoreW t(u"abcdef");
    t.setStringAndStringLength(t.getString() + 1, 3);
    EXPECT_EQ(text(t), u"bcd");
    t.setStringAndStringLength(t.getString(), -1); // the own buffer: no-op
    EXPECT_EQ(text(t), u"bcd");
}

TEST(StrStoreW, AssignFromCopiesIntoThePresentBuffer)
{
    // Unlike setString, assignFrom is about reusing the present buffer: the 100 units stay, and
    // only a buffer too small is replaced, by an exact one of 4.
    StrStoreW target(0, size_t(100));
    StrStoreW source(u"abc");
    target.assignFrom(source);
    EXPECT_EQ(text(target), u"abc");
    EXPECT_EQ(target.getAllocated(), 100u);
    target.assignFrom(target);
    EXPECT_EQ(text(target), u"abc");
    StrStoreW small(0, size_t(2));
    small.assignFrom(source);
    EXPECT_EQ(text(small), u"abc");
    EXPECT_EQ(small.getAllocated(), 4u);
}

TEST(StrStoreW, LengthOperations)
{
    StrStoreW s(u"abcdef");
    // The length given here includes the terminator: 4 keeps three units and 1 leaves an empty
    // text.
    s.setStringLength(4, nullptr);
    EXPECT_EQ(text(s), u"abc");
    s.setStringLength(1, nullptr);
    EXPECT_EQ(text(s), u"");
    const char16_t dash = u'-';
    StrStoreW run(0, size_t(2));
    // With a fill character, the units up to the new length are written: 6 gives five dashes and a
    // terminator. A length of 0 changes nothing.
    run.setStringLength(6, &dash);
    EXPECT_EQ(text(run), u"-----");
    EXPECT_EQ(run.getAllocated(), 6u);
    run.setStringLength(0, &dash);
    EXPECT_EQ(text(run), u"-----");

    StrStoreW r(u"abcdef");
    // Zero and negative counts are ignored, so they cannot lengthen the text.
    r.removeLast(0);
    r.removeLast(-3);
    EXPECT_EQ(text(r), u"abcdef");
    r.removeLast(2);
    EXPECT_EQ(text(r), u"abcd");
    r.removeLast(static_cast<int>(r.getLength()));
    EXPECT_EQ(text(r), u"");

    StrStoreW f(u"abc");
    f.fitToLength();
    EXPECT_EQ(f.getAllocated(), 4u);
    StrStoreW u(0, size_t(3000));
    // The argument is the size needed: with 200 the 3000 units stay, with 100 the buffer drops to
    // 1024.
    u.unAllocate(200);
    EXPECT_EQ(u.getAllocated(), 3000u);
    u.unAllocate(100);
    EXPECT_EQ(u.getAllocated(), 1024u);
}

TEST(StrStoreW, AdoptBuffer)
{
    // The string takes over this buffer, so the test does not free it. Four units hold three
    // letters and the terminator, and the count of 3 leaves the terminator out. A null buffer
    // returns 1 and empties the string.
    auto *buffer = static_cast<char16_t *>(std::malloc(4 * sizeof(char16_t)));
    std::memcpy(buffer, u"xyz", 4 * sizeof(char16_t));
    StrStoreW s(u"old");
    EXPECT_EQ(s.adoptBuffer(buffer, 3), 0);
    EXPECT_EQ(text(s), u"xyz");
    EXPECT_EQ(s.getAllocated(), 4u);
    EXPECT_EQ(s.adoptBuffer(nullptr, 3), 1);
    EXPECT_EQ(text(s), u"");
}

TEST(StrStoreW, SetStringFromCodePage)
{
    StrStoreW s;
    // Two UTF-8 bytes form one unit, so the exact buffer has 2. The result is 1 for success and 0
    // for no input. A result of -1 does not mean that the string is empty: the unknown code page
    // below still stores text.
    EXPECT_EQ(s.setStringFromCodePage("\xC3\xA9", 2, 65001), 1);
    EXPECT_EQ(text(s), u"\u00E9");
    EXPECT_EQ(s.getAllocated(), 2u);
    // An unknown code page falls back to the system code page.
    EXPECT_EQ(s.setStringFromCodePage("\xC3\xA9", 2, 4711), -1);
    EXPECT_EQ(text(s), u"\u00C3\u00A9");
    EXPECT_EQ(s.setStringFromCodePage(nullptr, 5, 65001), 0);
    EXPECT_EQ(text(s), u"");
    EXPECT_EQ(s.setStringFromCodePage("ab", 0, 65001), 0);
    // Counts past 31 bits fail without reading the bytes.
    EXPECT_EQ(s.setStringFromCodePage("ab", int64_t(1) << 33, 65001), -1);
    EXPECT_EQ(text(s), u"");
}

TEST(StrStoreW, AnsiBytesAreCutAtTheFirstZero)
{
    StrStoreW s;
    // The count of 5 reaches past the zero at index 2, but the text ends there.
    s.setStringAndStringLength("ab\0cd", 5);
    EXPECT_EQ(text(s), u"ab");
    s.setStringAndStringLength(static_cast<const char *>(nullptr), 3);
    EXPECT_EQ(text(s), u"");
}

TEST(StrStoreW, GetStringAKeepsAnEqualCache)
{
    // The caller owns the cache: it starts as null, the calls fill it, and the test releases it
    // with delete[]. An equal conversion keeps the same pointer, but a different text or code page
    // may replace it, so a pointer from an earlier call must not be used after that.
    char *cache = nullptr;
    StrStoreW s(u"caf\u00E9");
    const char *first = s.getStringA(&cache, 0);
    EXPECT_STREQ(first, "caf\xE9");
    EXPECT_EQ(s.getStringA(&cache, 0), first);
    EXPECT_STREQ(s.getStringA(&cache, 65001), "caf\xC3\xA9");
    EXPECT_STREQ(StrStoreW().getStringA(&cache, 0), "");
    // Here an unknown code page throws, where setStringFromCodePage falls back to the system one.
    EXPECT_THROW(s.getStringA(&cache, 4711), Exception);
    delete[] cache;
}

TEST(StrStoreW, FailedAllocationsThrowWithTheSignatureAndKeepTheText)
{
    // The exact buffer makes the append allocate. Without that there would be nothing to fail.
    StrStoreW s(u"keep", StrStoreW::kExactSize);
    failNextAllocations(1);
    try {
        s.append(letters(100).c_str());
        FAIL() << "no exception";
    } catch (const EOutOfMemoryError &e) {
        EXPECT_EQ(e.message(), u"StrStoreW::append()");
        EXPECT_EQ(e.className(), u"EOutOfMemoryError");
    }
    // The old buffer may be given up only once the new one exists, so a failed call leaves the
    // text as it was.
    EXPECT_EQ(text(s), u"keep");

    failNextAllocations(1);
    EXPECT_THROW(s.setString(letters(100).c_str()), EOutOfMemoryError);
    EXPECT_EQ(text(s), u"keep");

    failNextAllocations(1);
    try {
        StrStoreW failing;
        FAIL() << "no exception";
    } catch (const EOutOfMemoryError &e) {
        EXPECT_EQ(e.message(), u"StrStoreW::StrStoreW(void)");
    }
    // Clears a failure that was armed but not used, so it cannot hit a later test.
    failNextAllocations(0);
}

TEST(StrStoreW, AppendExceptionText)
{
    // The text already present stays in front; the class name, a colon and the message are added
    // behind it.
    StrStoreW out(u"20120817124: ");
    StrStoreW::appendExceptionText(out, EOutOfMemoryError(u"StrStoreW::append()"));
    EXPECT_EQ(text(out), u"20120817124: EOutOfMemoryError: StrStoreW::append()");
}
