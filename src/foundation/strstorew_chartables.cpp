/*
 * Cleans UTF-16 text, turns it into UTF-8 or code-page bytes, and turns domain names into their
 * ASCII form through ICU. Both converters size the caller's char buffer with ensureBuffer and
 * throw when it can't be had. domainToAscii takes the longest path: nameprep over the whole name,
 * a split at the dots, idnToAscii on a temporary store for a label that isn't ASCII, then joining
 * and storing. The ICU objects are opened on first use and kept per thread, so later calls on that
 * thread share them.
 */
#include "foundation/strstorew.h"

#include "foundation/chartables.h"
#include "foundation/errorstorew.h"
#include "platform/charclass.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <unicode/uidna.h>
#include <unicode/usprep.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Room of the conversion buffers of the domain-name functions, terminator included.
constexpr int32_t kIdnBufferSize = 1024;
// Both limits apply only when domainToAscii is called with verifyLengths; a label of exactly 63
// units or a name of exactly 253 still passes.
constexpr size_t kMaxLabelLength = 63;
constexpr size_t kMaxDomainLength = 253;

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Surrogates are not judged here; the caller pairs them.
bool isAllowedUnit(char16_t u, const uint8_t *table)
{
    // The table may be indexed only below its size. Units past it are first checked for the
    // noncharacters U+FDD0 to U+FDEF, U+FFFE and U+FFFF.
    if (u < kAllowedTableSize)
        return table[u] != 0;
    if ((u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE)
        return false;
    return isAllowedCodePoint(u);
}

// Makes *buffer hold at least `needed` bytes: reused when *size says it does,
// else replaced by one of `needed` (exact) or `needed + 1024` bytes.
void ensureBuffer(char **buffer, int *size, size_t needed, bool exact, const char16_t *message)
{
    // With no size, or a negative one, the old buffer's capacity is unknown, so that buffer is
    // neither reused nor freed here.
    const int current = size != nullptr ? *size : -1;
    if (*buffer != nullptr && current >= 0 && static_cast<size_t>(current) >= needed)
        return;
    const size_t capacity = exact ? needed : needed + 1024;
    // The capacity is handed back as an int, so it must fit one. Both throws come before the old
    // buffer is touched, which leaves the caller's pointer and size as they were.
    if (capacity > static_cast<size_t>(INT_MAX))
        throw Exception(message);
    char *fresh = new (std::nothrow) char[capacity];
    if (fresh == nullptr)
        throw Exception(message);
    // The old contents are not carried over; the callers write their whole result afterwards.
    if (current >= 0)
        delete[] *buffer;
    *buffer = fresh;
    if (size != nullptr)
        *size = static_cast<int>(capacity);
}

struct IdnaCloser
{
    void operator()(UIDNA *idna) const { uidna_close(idna); }
};

struct StringPrepCloser
{
    void operator()(UStringPrepProfile *profile) const { usprep_close(profile); }
};

// ICU's IDNA objects are immutable once open; one per option set per thread.
const UIDNA *idnaFor(bool useStd3Rules)
{
    thread_local std::unique_ptr<UIDNA, IdnaCloser> objects[2];
    std::unique_ptr<UIDNA, IdnaCloser> &slot = objects[useStd3Rules ? 1 : 0];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // Nontransitional processing keeps characters such as ß and encodes them, where the
        // transitional kind would map ß to ss.
        uint32_t options = UIDNA_NONTRANSITIONAL_TO_ASCII;
        if (useStd3Rules)
            options |= UIDNA_USE_STD3_RULES;
        slot.reset(uidna_openUTS46(options, &status));
        // A failed open leaves the slot empty, so the next call tries again and the caller gets
        // null meanwhile.
        if (U_FAILURE(status))
            slot.reset();
    }
    return slot.get();
}

UStringPrepProfile *nameprepProfile()
{
    thread_local std::unique_ptr<UStringPrepProfile, StringPrepCloser> profile;
    if (!profile) {
        UErrorCode status = U_ZERO_ERROR;
        profile.reset(usprep_openByType(USPREP_RFC3491_NAMEPREP, &status));
        if (U_FAILURE(status))
            profile.reset();
    }
    return profile.get();
}

bool isLdh(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigitChar(c) || c == u'-';
}

// The STD3 ASCII rules on a prepared name: ASCII only as letters, digits,
// hyphens and dots, and no label beginning or ending with a hyphen.
bool meetsStd3Rules(std::u16string_view name)
{
    // Units from 128 up pass untouched, because names are checked here before their labels are
    // converted.
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 128 && c != u'.' && !isLdh(c))
            return false;
        if (c == u'-') {
            // The ends of the name count as label borders too: "-a.com" fails at index 0 and
            // "a.-b" at index 2, while "a-b.com" passes.
            const bool labelStart = i == 0 || name[i - 1] == u'.';
            const bool labelEnd = i + 1 == name.size() || name[i + 1] == u'.';
            if (labelStart || labelEnd)
                return false;
        }
    }
    return true;
}

// Returns false when ICU fails or when the STD3 rules are broken. In the second case `out` already
// holds the prepared name, so it is only meaningful after true.
bool nameprep(std::u16string_view domain, bool useStd3Rules, std::u16string &out)
{
    // Lower-case letters, digits, hyphens and dots are what nameprep leaves as they are. Most
    // host names are only those, and ICU's pass over them was most of what parsing a link took.
    // The output is the input here, so the same length limit as ICU's buffer applies.
    if (!domain.empty() && domain.size() < static_cast<size_t>(kIdnBufferSize) &&
        std::all_of(domain.begin(), domain.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || isDigitChar(c) || c == u'-' || c == u'.';
        })) {
        out.assign(domain);
        return !useStd3Rules || meetsStd3Rules(out);
    }
    UStringPrepProfile *profile = nameprepProfile();
    if (profile == nullptr || domain.size() >= static_cast<size_t>(INT32_MAX))
        return false;
    out.assign(kIdnBufferSize, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = usprep_prepare(profile, domain.data(),
                                          static_cast<int32_t>(domain.size()), out.data(),
                                          kIdnBufferSize, USPREP_DEFAULT, nullptr, &status);
    // A result of exactly 1024 units fills the buffer without a terminator, which ICU reports as a
    // mere warning that U_FAILURE lets pass. The length test turns that into a failure.
    if (U_FAILURE(status) || length >= kIdnBufferSize)
        return false;
    out.resize(static_cast<size_t>(length));
    return !useStd3Rules || meetsStd3Rules(out);
}

// A null `errors` drops the message. A null *errors gets a store created on the first error, which
// is not deleted here and so passes to the caller.
void reportDomainError(ErrorStoreW **errors, const char16_t *message)
{
    if (errors == nullptr)
        return;
    if (*errors == nullptr)
        *errors = new ErrorStoreW(0);
    (*errors)->appendError(-1, message);
}

} // namespace

// Works in place, one '?' for each rejected unit, so the length stays the same. The units D83D
// 0041 become "?A" with a count of 1.
void StrStoreW::replaceInvalidCharacters(int *count)
{
    const uint8_t *table = allowedCharacterTable();
    int replaced = 0;
    char16_t *text = m_string;
    for (uint32_t i = 0; i < m_length; ++i) {
        const char16_t u = text[i];
        bool allowed;
        if (isHighSurrogate(u)) {
            // The bound is tested before the next unit is read. A proper pair is skipped whole,
            // without asking the table; after a lone high surrogate the next unit is judged on its
            // own.
            allowed = i + 1 < m_length && isLowSurrogate(text[i + 1]);
            if (allowed) {
                ++i;
                continue;
            }
        } else if (isLowSurrogate(u)) {
            allowed = false; // a paired one was stepped over with its high surrogate
        } else {
            allowed = isAllowedUnit(u, table);
        }
        if (!allowed) {
            text[i] = u'?';
            ++replaced;
        }
    }
    if (count != nullptr)
        *count = replaced;
}

// Returns the number of bytes without the terminator, or -1 for null text. A negative length means
// the text runs up to its terminator; bit 0 of flags asks for a buffer without the spare 1024
// bytes.
int StrStoreW::convertUnicodeToUtf8(const char16_t *text, char **buffer, int *size, int length,
                                    uint32_t flags)
{
    static constexpr const char16_t *kMessage =
        u"StrStoreW::convertUnicodeToUtf8(): new char[] failed";
    if (text == nullptr)
        return -1;
    const size_t units = length < 0 ? textLength(text) : static_cast<size_t>(length);
    // 1025 is the terminator plus the spare 1024 bytes, so neither the size below nor the returned
    // count can leave the range of int.
    if (units > (static_cast<size_t>(INT_MAX) - 1025) / 4)
        throw Exception(kMessage);
    // Four bytes a unit is an upper bound: a single unit needs at most three in UTF-8, and a
    // surrogate pair needs four for its two units.
    ensureBuffer(buffer, size, units * 4 + 1, (flags & 1) != 0, kMessage);
    const size_t written = utf16ToUtf8(std::u16string_view(text, units), *buffer);
    (*buffer)[written] = 0;
    return static_cast<int>(written);
}

// Returns the byte count, -4 for a negative code page, -1 for null text and 0 when encoding fails.
// Empty text that encodes to no bytes gives 0 as well.
int StrStoreW::convertWideCharToMultiByte(const char16_t *text, char **buffer, int codePage,
                                          int *size, int length, uint32_t flags)
{
    static constexpr const char16_t *kMessage =
        u"StrStoreW::convertWideCharToMultiByte(): new char[] failed";
    if (codePage < 0)
        return -4;
    if (text == nullptr)
        return -1;
    const size_t units = length < 0 ? textLength(text) : static_cast<size_t>(length);
    std::string bytes;
    if (!encodeToCodePage(std::u16string_view(text, units), static_cast<uint32_t>(codePage),
                          bytes))
        return 0;
    // 1026 covers the two extra bytes requested below and the spare 1024 that ensureBuffer may
    // add.
    if (bytes.size() > static_cast<size_t>(INT_MAX) - 1026)
        throw Exception(kMessage);
    ensureBuffer(buffer, size, bytes.size() + 2, (flags & 1) != 0, kMessage);
    std::memcpy(*buffer, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

// Replaces the string by its ASCII form, so "bücher" becomes "xn--bcher-kva". On failure the
// string is left as it was.
bool StrStoreW::idnToAscii(bool useStd3Rules)
{
    const UIDNA *idna = idnaFor(useStd3Rules);
    if (idna == nullptr)
        return false;
    char16_t out[kIdnBufferSize];
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    // ICU reports faults in the name itself through info.errors and leaves status for failures of
    // the call, so both have to be checked.
    const int32_t length = uidna_nameToASCII(idna, getString(), static_cast<int32_t>(m_length),
                                             out, kIdnBufferSize, &info, &status);
    if (U_FAILURE(status) || length >= kIdnBufferSize)
        return false;
    // Lengths are the callers' business (checked only when they ask for it);
    // hyphen placement matters only under the STD3 rules.
    uint32_t ignored = UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                       UIDNA_ERROR_HYPHEN_3_4;
    if (!useStd3Rules)
        ignored |= UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN;
    if ((info.errors & ~ignored) != 0)
        return false;
    setStringAndStringLength(out, length);
    return true;
}

// The string is emptied before `domain` is read, so `domain` must not point into this object. A
// failure therefore leaves an empty string.
bool StrStoreW::domainToAscii(const char16_t *domain, bool useStd3Rules, bool verifyLengths,
                              ErrorStoreW **errors)
{
    setStringAndStringLength(u"", 0);
    std::u16string prepared;
    // Preparation has to come before the split, since nameprep can produce dots: the full-width
    // U+FF0E becomes a plain one.
    if (!nameprep(domain != nullptr ? domain : u"", useStd3Rules, prepared)) {
        reportDomainError(errors, u"error in domain name");
        return false;
    }
    // Empty labels are kept: "a..b" gives "a", "" and "b", and a name ending in a dot gets an
    // empty last label.
    std::vector<std::u16string> labels;
    for (size_t start = 0;;) {
        const size_t dot = prepared.find(u'.', start);
        labels.push_back(prepared.substr(start, dot == std::u16string::npos ? dot : dot - start));
        if (dot == std::u16string::npos)
            break;
        start = dot + 1;
    }
    for (std::u16string &label : labels) {
        const bool ascii = std::all_of(label.begin(), label.end(),
                                       [](char16_t c) { return c < 128; });
        if (ascii)
            continue;
        // The braces matter: with parentheses around label this line would declare a function.
        StrStoreW converted(std::u16string_view{label});
        if (!converted.idnToAscii(useStd3Rules)) {
            reportDomainError(errors, u"punycode conversion of a label failed");
            return false;
        }
        label.assign(converted.view());
    }
    std::u16string joined;
    for (const std::u16string &label : labels) {
        // Without verifyLengths an empty label is let through, and "a..b" is joined again just as
        // it came in.
        if (verifyLengths && label.empty()) {
            reportDomainError(errors,
                              u"domain contains a label of 0 length (perhaps an invalid '..' "
                              u"sequence)");
            return false;
        }
        if (verifyLengths && label.size() > kMaxLabelLength) {
            reportDomainError(errors, u"domain contains a label greater than 63 characters");
            return false;
        }
        if (&label != &labels.front())
            joined.push_back(u'.');
        joined += label;
    }
    if (verifyLengths && joined.size() > kMaxDomainLength) {
        reportDomainError(errors,
                          u"domain length (excluding root label and its dot) exceeds 253 "
                          u"characters");
        return false;
    }
    setStringAndStringLength(joined.data(), static_cast<int>(joined.size()));
    return true;
}
