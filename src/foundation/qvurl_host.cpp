/*
 * Turns host text into a checked, serialised form and joins the stored parts of a QvURL back into
 * one string. parseHost sends a bracketed host through parseIPv6 and serializeIPv6, and any other
 * host through percent-decoding and conversion to ASCII. getHref calls serializeHost, which tries
 * the stored host as an IPv6 address once more so that a bare one gets its brackets. The parsing
 * functions share no state except the caller's error store, which is created at the first message.
 */
#include "foundation/qvurl.h"

#include "foundation/errorstorew.h"
#include "platform/charclass.h"
#include "platform/pathnames.h"
#include "platform/utf.h"

#include <string>

namespace {

void report(ErrorStoreW **errors, const char16_t *message)
{
    if (errors == nullptr)
        return;
    // The store is made only when there is something to say, so a pointer that is still null after
    // a parse means no message was reported.
    if (*errors == nullptr)
        *errors = new ErrorStoreW(0); // owned by the caller
    (*errors)->appendError(-1, message);
}

// The dotted IPv4 tail of an IPv6 address, read into pieces from *piecePointer.
bool parseIPv4Tail(uint32_t pieces[8], std::u16string_view in, size_t pointer,
                   int *piecePointer, ErrorStoreW **errors)
{
    // The four decimal numbers fill two pieces, so the tail may start at piece 6 at the latest.
    if (*piecePointer > 6) {
        report(errors, u"IPv6 address has too many pieces");
        return false;
    }
    int dotsSeen = 0;
    while (pointer < in.size()) {
        if (!isDigitChar(in[pointer])) {
            report(errors, u"IPv6 address has invalid character where ASCII digit expected");
            return false;
        }
        // A lone "0" is a valid number, but "01" is not. This has to be noted before the digits
        // are consumed.
        const bool leadingZero =
            in[pointer] == u'0' && pointer + 1 < in.size() && isDigitChar(in[pointer + 1]);
        uint32_t value = 0;
        while (pointer < in.size() && isDigitChar(in[pointer])) {
            value = value * 10 + static_cast<uint32_t>(in[pointer] - u'0');
            ++pointer;
            // Stopping at the first value above 255 keeps a long run of digits from overflowing;
            // value never exceeds 2559.
            if (value > 255)
                break;
        }
        if (leadingZero || value > 255) {
            report(errors,
                   u"an IPv4 part of IPv6 address has a leading zero or is greater than 255");
            return false;
        }
        const bool atEnd = pointer >= in.size();
        if (dotsSeen < 3 && (atEnd || in[pointer] != u'.')) {
            report(errors, u"IPv4 part of IPv6 address does not have enough dots");
            return false;
        }
        // Two numbers share one piece, high byte first: 192.168 gives 192, then 192 * 0x100 + 168
        // = 0xC0A8. This relies on the piece being zero beforehand. The index moves on after the
        // second and the fourth number.
        pieces[*piecePointer] = pieces[*piecePointer] * 0x100 + value;
        if (dotsSeen == 1 || dotsSeen == 3)
            ++*piecePointer;
        if (dotsSeen == 3) {
            if (!atEnd) {
                report(errors, u"parse error in IPv4 part of IPv6 address");
                return false;
            }
            break;
        }
        ++pointer;
        ++dotsSeen;
    }
    return true;
}

} // namespace

// Walks the text once, filling pieces from the left and noting where "::" stood, then moves the
// pieces after that gap to the right end. The input must come without brackets. Null counts as
// empty text and fails for want of 8 pieces. On failure pieces may be partly filled.
bool parseIPv6(uint32_t pieces[8], const char16_t *input, ErrorStoreW **errors)
{
    // The zeros are needed later: they become the pieces that "::" stands for, and the IPv4 tail
    // adds to them.
    for (int i = 0; i < 8; ++i)
        pieces[i] = 0;
    const std::u16string_view in(input ? input : u"");
    int piecePointer = 0;
    int compressPointer = -1;
    size_t pointer = 0;
    if (!in.empty() && in[0] == u':') {
        if (in.size() < 2 || in[1] != u':') {
            report(errors, u"IPv6 address starts with \":\" instead of \"::\"");
            return false;
        }
        pointer = 2;
        piecePointer = 1;
        compressPointer = 1;
    }
    while (pointer < in.size()) {
        // Tested before anything is stored, so no index beyond 7 is written.
        if (piecePointer == 8) {
            report(errors, u"IPv6 address has too many pieces");
            return false;
        }
        // The colon after a piece is consumed together with that piece, so a colon found here is
        // the second one of "::". Only one such gap is allowed, as two would leave their lengths
        // ambiguous.
        if (in[pointer] == u':') {
            if (compressPointer != -1) {
                report(errors, u"IPv6 address has invalid ':' character");
                return false;
            }
            ++pointer;
            ++piecePointer;
            compressPointer = piecePointer;
            continue;
        }
        uint32_t value = 0;
        size_t length = 0;
        // At most four digits are taken, which keeps value within 16 bits. A fifth digit is then
        // rejected below as an invalid character.
        while (length < 4 && pointer < in.size() && hexDigitValue(in[pointer]) >= 0) {
            value = value * 16 + static_cast<uint32_t>(hexDigitValue(in[pointer]));
            ++pointer;
            ++length;
        }
        if (pointer < in.size()) {
            const char16_t c = in[pointer];
            if (c == u'.') {
                if (length == 0) {
                    report(errors, u"IPv6 address has invalid '.' character");
                    return false;
                }
                // The digits just read as hexadecimal were really decimal, so the tail parser
                // starts again at the first of them.
                if (!parseIPv4Tail(pieces, in, pointer - length, &piecePointer, errors))
                    return false;
                break;
            }
            if (c != u':') {
                report(errors, u"IPv6 address has invalid character");
                return false;
            }
            ++pointer;
            if (pointer >= in.size()) {
                report(errors, u"IPv6 address has invalid ':' at end");
                return false;
            }
        }
        pieces[piecePointer] = value;
        ++piecePointer;
    }
    // With "1::2" the pieces are 1, 0, 2 and compressPointer is 2, so one swap moves the 2 from
    // index 2 to index 7 and leaves zeros between. Going from the last piece backwards keeps their
    // order.
    if (compressPointer != -1) {
        int swaps = piecePointer - compressPointer;
        piecePointer = 7;
        while (piecePointer != 0 && swaps > 0) {
            std::swap(pieces[piecePointer], pieces[compressPointer + swaps - 1]);
            --piecePointer;
            --swaps;
        }
    } else if (piecePointer != 8) {
        report(errors, u"IPv6 address does not have 8 pieces");
        return false;
    }
    return true;
}

void serializeIPv6(StrStoreW &out, const uint32_t pieces[8], bool brackets)
{
    out.setString(u"");
    int runStart = -1;
    int runLength = 1; // a run must be longer than this
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && pieces[j] == 0)
            ++j;
        // Strictly longer, so the first of two equal runs wins, and a single zero piece is written
        // as "0".
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    if (brackets)
        out.appendChar(u'[');
    constexpr char16_t kHex[] = u"0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == runStart) {
            // A run after the start follows a piece that has already written its colon, so one
            // more completes the "::".
            out.append(i == 0 ? u"::" : u":");
            i += runLength - 1;
            continue;
        }
        const uint32_t piece = pieces[i] & 0xFFFF;
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const uint32_t digit = (piece >> shift) & 0xF;
            // Leading zeros are dropped, so 0x0DB8 gives "db8"; the last digit is always written,
            // so that a zero piece gives "0".
            if (digit != 0 || started || shift == 0) {
                out.appendChar(kHex[digit]);
                started = true;
            }
        }
        if (i != 7)
            out.appendChar(u':');
    }
    if (brackets)
        out.appendChar(u']');
}

void serializeIPv6Text(StrStoreW &out, const char16_t *text, bool brackets)
{
    uint32_t pieces[8];
    if (text == nullptr || !parseIPv6(pieces, text, nullptr)) {
        out.setString(u"");
        return;
    }
    serializeIPv6(out, pieces, brackets);
}

void percentEncodeChar(char32_t c, StrStoreW &out, bool simpleSet)
{
    if (c == 0)
        return;
    // '%' is in neither set, so escapes already present in the text are not encoded twice. A space
    // is encoded only by the default set.
    const bool encode =
        simpleSet ? (c < 0x20 || c > 0x7D)
                  : (c < 0x21 || c == u'"' || c == u'#' || c == u'<' || c == u'>' ||
                     c == u'?' || c == u'`' || c > 0x7D);
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // A byte of a name that is not UTF-8 (pathnames.h) goes out as that byte, as a file's
    // address carries it: the link names the file of that name.
    const char16_t unit = c <= 0xFFFF ? static_cast<char16_t>(c) : 0;
    // Comes before the set is consulted, so such a byte is escaped whichever set was asked for.
    if (const int nameByte = nameByteAt(std::u16string_view(&unit, 1), 0); nameByte >= 0) {
        const char16_t escaped[] = {u'%', kHex[nameByte >> 4], kHex[nameByte & 0xF]};
        out.append(escaped, 3);
        return;
    }
    std::u16string utf16;
    if (c <= 0xFFFF) {
        utf16.push_back(static_cast<char16_t>(c));
    } else {
        // Splits the code point into a surrogate pair: U+1F600 becomes D83D DE00, which goes out
        // as "%F0%9F%98%80".
        utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    if (!encode) {
        out.append(utf16);
        return;
    }
    for (const char byte : utf16ToUtf8(utf16)) {
        const auto b = static_cast<unsigned char>(byte);
        const char16_t escaped[] = {u'%', kHex[b >> 4], kHex[b & 0xF]};
        out.append(escaped, 3);
    }
}

bool QvURL::parseHost(StrStoreW &out, const char16_t *input, ErrorStoreW **errors)
{
    // out is cleared before input is read, so input must not point into the text of out.
    out.setString(u"");
    if (input == nullptr || input[0] == 0) {
        report(errors, u"host is missing");
        return false;
    }
    const std::u16string_view in(input);
    if (in[0] == u'[') {
        if (in.size() < 2 || in.back() != u']') {
            report(errors, u"host starts with '[' but has missing ']'");
            return false;
        }
        // The copy ends before the ']', because parseIPv6 reads up to the terminating null.
        const std::u16string inner(in.substr(1, in.size() - 2));
        uint32_t pieces[8];
        if (!parseIPv6(pieces, inner.c_str(), errors))
            return false;
        serializeIPv6(out, pieces, true);
        return true;
    }
    StrStoreW decoded(input);
    constexpr uint32_t kKeepPlusStrict = 1 | 4;
    if (decoded.urlDecode(kKeepPlusStrict) == 0) {
        report(errors, u"host contains bad % encoding(s)");
        return false;
    }
    StrStoreW ascii;
    if (!ascii.domainToAscii(decoded.getString(), false, true, errors))
        return false;
    // Checked after decoding, so that an escaped delimiter is caught too: "a%2Fb" would otherwise
    // bring a '/' into the host.
    if (ascii.view().find_first_of(u"\t\n\r #%/:?@[\\]") != std::u16string_view::npos) {
        report(errors, u"host contains invalid character");
        return false;
    }
    out.assignFrom(ascii);
    return true;
}

void QvURL::serializeHost(StrStoreW &out, const StrStoreW *host)
{
    out.setString(u"");
    if (host == nullptr)
        return;
    if (!host->isEmpty() && (*host)[0] != u'[') {
        // A host that is no IPv6 address leaves out empty, and that is the sign to copy it
        // unchanged. A success is never empty, since it has at least the brackets. host and out
        // must be different objects.
        serializeIPv6Text(out, host->getString(), true);
        if (!out.isEmpty())
            return;
    }
    out.assignFrom(*host);
}

void QvURL::getHref(StrStoreW &out, uint32_t flags) const
{
    out.setString(u"");
    if (m_scheme != nullptr)
        out.append(*m_scheme);
    out.appendChar(u':');
    if (m_flags & kRelativeFlag) {
        out.append(u"//");
        // A password that is empty but not null still writes ":" and "@", whereas an empty user
        // name alone writes nothing.
        if ((m_username != nullptr && !m_username->isEmpty()) || m_password != nullptr) {
            if (m_username != nullptr)
                out.append(*m_username);
            if (m_password != nullptr) {
                out.appendChar(u':');
                out.append(*m_password);
            }
            out.appendChar(u'@');
        }
        StrStoreW host;
        serializeHost(host, m_host);
        out.append(host);
        if (m_port != nullptr && !m_port->isEmpty()) {
            out.appendChar(u':');
            out.append(*m_port);
        }
        // The first slash is written even without segments, so an empty path gives "/". A last
        // segment that is empty gives a trailing slash: "a" and "" become "/a/".
        out.appendChar(u'/');
        for (uint32_t i = 0; i < m_path->getInArray(); ++i) {
            if (i > 0)
                out.appendChar(u'/');
            out.append(*m_path->getAt(i));
        }
    } else if (m_schemeData != nullptr) {
        out.append(*m_schemeData);
    }
    // Null and empty differ here: an empty query still writes its "?", and an empty fragment its
    // "#".
    if (m_query != nullptr && (flags & kNoQuery) == 0) {
        out.appendChar(u'?');
        out.append(*m_query);
    }
    if (m_fragment != nullptr && (flags & kNoFragment) == 0) {
        out.appendChar(u'#');
        out.append(*m_fragment);
    }
}

bool normalizeTargetUrl(StrStoreW &out, const char16_t *address)
{
    QvURL url;
    if (!url.setURL(address, nullptr))
        return false;
    // getHref clears out first, so it may run only once parsing has succeeded. The flags of 0 keep
    // both query and fragment.
    url.getHref(out, 0);
    return true;
}
