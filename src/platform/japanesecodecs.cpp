/*
 * Converts between UTF-16 text and the bytes of EUC-JP, ISO-2022-JP and Shift_JIS. The three share
 * one numbering: a decoder turns a byte pair into a pointer and looks it up in an index table, and
 * an encoder finds the character's pointer in a reversed index and splits it into two bytes again.
 * EUC-JP and Shift_JIS need no memory between characters, so each gives a shared loop a lambda for
 * one character. ISO-2022-JP changes character sets by escape sequences, so both its directions
 * run their own loop and carry the current set along.
 */
#include "platform/japanesecodecs.h"

#include "platform/encodingindex.h"

#include <cstdint>

namespace {

// A pointer is row * 94 + cell, both counted from zero.
constexpr uint32_t kRowLength = 94;
// Shift_JIS writes the IBM extensions at their own pointers, not at the NEC-selected copies.
constexpr uint32_t kFirstNecSelectedPointer = 8272;
// 8272 is 88 * 94 and 8835 is 94 * 94 - 1, so this leaves out the last six of the first 94 rows.
constexpr uint32_t kLastNecSelectedPointer = 8835;
// Shift_JIS reads lead bytes 0xF0-0xF9 as the user-defined area U+E000-U+E757.
constexpr uint32_t kFirstUserDefinedPointer = 8836;
// The area holds 1880 pointers, ten lead bytes of 188 trail bytes each, and so ends at U+E000 +
// 1879 = U+E757.
constexpr uint32_t kLastUserDefinedPointer = 10715;
constexpr char32_t kFirstUserDefined = 0xE000;

const std::vector<char32_t> &jis0208()
{
    return encodingIndex("jis0208");
}

const std::vector<char32_t> &jis0212()
{
    return encodingIndex("jis0212");
}

// The reversed index is built on the first call and kept for the rest of the run, so only the
// first text encoded pays for it.
const IndexPointers &jis0208Pointers()
{
    static const IndexPointers pointers(jis0208(), [](uint32_t) { return true; });
    return pointers;
}

const IndexPointers &jis0212Pointers()
{
    static const IndexPointers pointers(jis0212(), [](uint32_t) { return true; });
    return pointers;
}

// Only writing leaves these pointers out. decodeShiftJis looks in the whole index, so a pair with
// lead byte 0xED-0xEF can be read but is written back with other bytes.
const IndexPointers &shiftJisPointers()
{
    static const IndexPointers pointers(jis0208(), [](uint32_t pointer) {
        return pointer < kFirstNecSelectedPointer || pointer > kLastNecSelectedPointer;
    });
    return pointers;
}

bool isHalfWidthKatakana(char32_t c)
{
    return isBetween(c, 0xFF61, 0xFF9F);
}

// Gives 0 for a pointer past the table's end, and the decoders take 0 as "no such character".
char32_t jisCodePoint(const std::vector<char32_t> &index, uint32_t pointer)
{
    return pointer < index.size() ? index[pointer] : 0;
}

enum class JisState { Ascii, Roman, Katakana, Jis0208 };

// ISO-2022-JP's escape sequence into state.
void switchTo(JisState state, JisState &current, std::string &bytes)
{
    // Indexed by JisState, so the order here must stay that of the enumerators.
    static constexpr const char *kEscapes[] = {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$B"};
    // A run of characters of one set gets a single escape sequence before it.
    if (current == state)
        return;
    bytes += kEscapes[static_cast<int>(state)];
    current = state;
}

} // namespace

void decodeEucJp(std::string_view bytes, DecodedOutput &to)
{
    const std::vector<char32_t> &index0208 = jis0208();
    const std::vector<char32_t> &index0212 = jis0212();
    // The lambda gives the number of bytes it used up. It has no branch for ASCII, which must be
    // handled before it is called.
    decodeLeadBytes(bytes, to, [&](const uint8_t *in, size_t left) -> size_t {
        const uint8_t lead = in[0];
        // A lead byte with nothing after it is one error of one byte.
        if ((lead != 0x8E && lead != 0x8F && !isBetween(lead, 0xA1, 0xFE)) || left == 1) {
            to.error();
            return 1;
        }
        const uint8_t second = in[1];
        if (lead == 0x8E && isBetween(second, 0xA1, 0xDF)) {
            // The bytes 0x8E 0xB1 give 0xFF61 - 0xA1 + 0xB1 = U+FF71.
            to.append(0xFF61 - 0xA1 + second);
            return 2;
        }
        if (lead == 0x8F && isBetween(second, 0xA1, 0xFE)) {
            // A JIS X 0212 character: the pair after 0x8F.
            if (left == 2) {
                // A character cut off after its second byte is one error for both bytes.
                to.error();
                return left;
            }
            const uint8_t third = in[2];
            const char32_t c =
                isBetween(third, 0xA1, 0xFE)
                    ? jisCodePoint(index0212, (second - 0xA1u) * kRowLength + third - 0xA1u)
                    : 0;
            // The 1 is for the 0x8F, which stands before the pair that readPair accounts for.
            return 1 + readPair(c, third, to);
        }
        // The pair 0xA4 0xA2 is row 3, cell 1, so pointer 3 * 94 + 1 = 283, which is U+3042. A
        // lead of 0x8E or 0x8F whose second byte did not fit above comes here too and gives 0.
        return readPair(isBetween(lead, 0xA1, 0xFE) && isBetween(second, 0xA1, 0xFE)
                            ? jisCodePoint(index0208, (lead - 0xA1u) * kRowLength + second - 0xA1u)
                            : 0,
                        second, to);
    });
}

void encodeEucJp(std::u16string_view text, EncoderForm form, EncodedOutput &to)
{
    const bool browser = form == EncoderForm::Browser;
    const IndexPointers &jis0208 = jis0208Pointers();
    // The lambda gives true once it has written the character, and false, with nothing written,
    // when the encoding has no bytes for it.
    encodeCodePoints(text, 2, to, [&](char32_t c, size_t &) {
        if (browser && (c == 0x00A5 || c == 0x203E)) {
            to.bytes.push_back(c == 0x00A5 ? '\x5C' : '\x7E');
            return true;
        }
        if (isHalfWidthKatakana(c)) {
            to.bytes.push_back('\x8E');
            to.bytes.push_back(static_cast<char>(c - 0xFF61 + 0xA1));
            return true;
        }
        // The browser form writes the minus sign U+2212 as the full-width hyphen U+FF0D. The other
        // form looks up U+2212 itself, since the bytes would read back as a different character.
        if (const int32_t pointer = jis0208.find(browser && c == 0x2212 ? 0xFF0D : c);
            pointer >= 0) {
            to.bytes.push_back(static_cast<char>(pointer / kRowLength + 0xA1));
            to.bytes.push_back(static_cast<char>(pointer % kRowLength + 0xA1));
            return true;
        }
        // JIS X 0212 is asked only for what jis0208 lacks, so a character in both gets the
        // two-byte form.
        const int32_t pointer = browser ? -1 : jis0212Pointers().find(c);
        if (pointer < 0)
            return false;
        to.bytes.push_back('\x8F');
        to.bytes.push_back(static_cast<char>(pointer / kRowLength + 0xA1));
        to.bytes.push_back(static_cast<char>(pointer % kRowLength + 0xA1));
        return true;
    });
}

// A state machine: state says what the next byte means, and outputState is the set the last
// complete escape sequence chose. An error is reported and reading goes on, so only the end of the
// bytes leaves the loop.
void decodeIso2022Jp(std::string_view bytes, DecodedOutput &to)
{
    enum class State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
    const std::vector<char32_t> &index = jis0208();
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t size = bytes.size();
    to.text.reserve(to.text.size() + size);
    State state = State::Ascii;
    State outputState = State::Ascii; // the state an escape sequence read as nothing goes back to
    // The first byte of a pair or, within an escape sequence, the byte after ESC. The uses cannot
    // clash, because an ESC inside a pair drops that pair.
    uint8_t lead = 0;
    // Set by an escape sequence, cleared by any byte after it: two sequences in a row are an
    // error.
    bool escaped = false;
    // The end gets a turn of its own with b as 0, so that a pair or escape sequence cut short is
    // still reported. Each state must therefore test end before it trusts b.
    for (size_t i = 0;;) {
        const bool end = i == size;
        const uint8_t b = end ? 0 : in[i];
        switch (state) {
        case State::Ascii:
        case State::Roman:
        case State::Katakana:
        case State::LeadByte:
            if (end)
                return;
            if (b == 0x1B) {
                state = State::EscapeStart;
                ++i;
                continue;
            }
            escaped = false;
            ++i;
            if (state == State::Katakana && isBetween(b, 0x21, 0x5F)) {
                to.append(0xFF61 - 0x21 + b);
            } else if (state == State::LeadByte && isBetween(b, 0x21, 0x7E)) {
                lead = b;
                state = State::TrailByte;
            } else if ((state == State::Ascii || state == State::Roman) && b < 0x80 && b != 0x0E &&
                       b != 0x0F) {
                to.append(state == State::Roman && b == 0x5C   ? 0x00A5
                          : state == State::Roman && b == 0x7E ? 0x203E
                                                               : b);
            } else {
                to.error();
            }
            continue;
        case State::TrailByte:
            if (end) {
                to.error();
                return;
            }
            ++i;
            // An ESC in place of the trail byte makes the half pair an error but still begins an
            // escape sequence.
            if (b == 0x1B) {
                state = State::EscapeStart;
                to.error();
                continue;
            }
            // Good or bad, the pair is used up and the next byte is a lead byte again. The pair
            // 0x24 0x22 gives pointer 3 * 94 + 1 = 283.
            state = State::LeadByte;
            if (const char32_t c =
                    isBetween(b, 0x21, 0x7E)
                        ? jisCodePoint(index, (lead - 0x21u) * kRowLength + b - 0x21u)
                        : 0)
                to.append(c);
            else
                to.error();
            continue;
        case State::EscapeStart:
            if (!end && (b == 0x24 || b == 0x28)) {
                lead = b;
                state = State::Escape;
                ++i;
                continue;
            }
            // The byte after ESC is read again in the state before it.
            escaped = false;
            state = outputState;
            to.error();
            if (end)
                return;
            continue;
        // Here i is on the byte after the "$" or "(". When the sequence is unknown, i steps back
        // to that "$" or "(", so ESC ( X in ASCII gives one error and then the text "(X".
        case State::Escape: {
            State next = State::Escape;
            if (lead == 0x28 && b == 0x42)
                next = State::Ascii;
            else if (lead == 0x28 && b == 0x4A)
                next = State::Roman;
            else if (lead == 0x28 && b == 0x49)
                next = State::Katakana;
            else if (lead == 0x24 && (b == 0x40 || b == 0x42))
                next = State::LeadByte;
            if (!end && next != State::Escape) {
                state = outputState = next;
                // The second of two sequences in a row is an error, yet its character set is the
                // one that holds from here on.
                const bool twice = escaped;
                escaped = true;
                ++i;
                if (twice)
                    to.error();
                continue;
            }
            // ESC read as nothing; the bytes after it are read again.
            --i;
            escaped = false;
            state = outputState;
            to.error();
            continue;
        }
        }
    }
}

void encodeIso2022Jp(std::u16string_view text, EncoderForm form, EncodedOutput &to)
{
    const bool browser = form == EncoderForm::Browser;
    const std::vector<char32_t> &katakana = encodingIndex("iso-2022-jp-katakana");
    const IndexPointers &jis0208 = jis0208Pointers();
    JisState state = JisState::Ascii;
    to.bytes.reserve(to.bytes.size() + text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        char32_t c = nextCodePoint(text, i);
        // Shift and escape bytes would end the text's own states.
        if (c == 0x0E || c == 0x0F || c == 0x1B) {
            // The character is reported in a single-byte state, so that whatever is written in its
            // place is not read as pairs.
            switchTo(state == JisState::Roman ? state : JisState::Ascii, state, to.bytes);
            to.unwritable(0xFFFD, start);
            continue;
        }
        if (c < 0x80) {
            // Roman differs from ASCII only at 0x5C and 0x7E, which read there as the yen sign and
            // the overline. Other ASCII characters stay in Roman without a new escape sequence.
            if (state != JisState::Ascii && (state != JisState::Roman || c == 0x5C || c == 0x7E))
                switchTo(JisState::Ascii, state, to.bytes);
            to.bytes.push_back(static_cast<char>(c));
            continue;
        }
        if (c == 0x00A5 || c == 0x203E) {
            switchTo(JisState::Roman, state, to.bytes);
            to.bytes.push_back(c == 0x00A5 ? '\x5C' : '\x7E');
            continue;
        }
        if (isHalfWidthKatakana(c) && !browser) {
            switchTo(JisState::Katakana, state, to.bytes);
            to.bytes.push_back(static_cast<char>(c - 0xFF61 + 0x21));
            continue;
        }
        // Only the browser form still has half-width katakana here, and it goes on as the
        // full-width character from the table.
        if (isHalfWidthKatakana(c))
            c = jisCodePoint(katakana, c - 0xFF61);
        else if (browser && c == 0x2212)
            c = 0xFF0D;
        const int32_t pointer = jis0208.find(c);
        // Pointers from 94 * 94 = 8836 on have no pair here: their first byte would be 94 + 0x21 =
        // 0x7F, past the last one, 0x7E.
        if (pointer < 0 || static_cast<uint32_t>(pointer) >= kRowLength * kRowLength) {
            if (state != JisState::Roman)
                switchTo(JisState::Ascii, state, to.bytes);
            to.unwritable(c, start);
            continue;
        }
        switchTo(JisState::Jis0208, state, to.bytes);
        to.bytes.push_back(static_cast<char>(pointer / kRowLength + 0x21));
        to.bytes.push_back(static_cast<char>(pointer % kRowLength + 0x21));
    }
    // The bytes end in ASCII, so text put after them is not read in a set left open. Nothing is
    // added when ASCII is already current.
    switchTo(JisState::Ascii, state, to.bytes);
}

void decodeShiftJis(std::string_view bytes, DecodedOutput &to)
{
    const std::vector<char32_t> &index = jis0208();
    decodeLeadBytes(bytes, to, [&](const uint8_t *in, size_t left) -> size_t {
        const uint8_t lead = in[0];
        // These bytes are whole characters by themselves, so they are taken before the test for a
        // missing trail byte.
        if (lead == 0x80 || isBetween(lead, 0xA1, 0xDF)) {
            to.append(lead == 0x80 ? 0x80 : 0xFF61 - 0xA1 + lead);
            return 1;
        }
        if ((!isBetween(lead, 0x81, 0x9F) && !isBetween(lead, 0xE0, 0xFC)) || left == 1) {
            to.error();
            return 1;
        }
        const uint8_t trail = in[1];
        char32_t c = 0;
        if (isBetween(trail, 0x40, 0x7E) || isBetween(trail, 0x80, 0xFC)) {
            // Each lead byte has 188 trail bytes, which skip 0x7F, and the lead bytes skip
            // 0xA0-0xDF, hence two bases for each. The pair 0x82 0xA0 gives 1 * 188 + 0xA0 - 0x41
            // = 283, U+3042.
            const uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 + trail -
                                     (trail < 0x7F ? 0x40u : 0x41u);
            // The pair 0xF0 0x40 is pointer 47 * 188 = 8836 and becomes U+E000. The pair 0xF9 0xFC
            // is pointer 10715 and becomes U+E757.
            c = isBetween(pointer, kFirstUserDefinedPointer, kLastUserDefinedPointer)
                    ? kFirstUserDefined + pointer - kFirstUserDefinedPointer
                    : jisCodePoint(index, pointer);
        }
        return readPair(c, trail, to);
    });
}

void encodeShiftJis(std::u16string_view text, EncoderForm form, EncodedOutput &to)
{
    const bool browser = form == EncoderForm::Browser;
    const IndexPointers &pointers = shiftJisPointers();
    encodeCodePoints(text, 2, to, [&](char32_t c, size_t &) {
        if (c == 0x80 || (browser && (c == 0x00A5 || c == 0x203E))) {
            to.bytes.push_back(c == 0x80 ? '\x80' : c == 0x00A5 ? '\x5C' : '\x7E');
            return true;
        }
        if (isHalfWidthKatakana(c)) {
            to.bytes.push_back(static_cast<char>(c - 0xFF61 + 0xA1));
            return true;
        }
        // The index is asked first, and the user-defined area is worked out by arithmetic only
        // when it has no answer. The browser form refuses that area.
        int32_t pointer = pointers.find(browser && c == 0x2212 ? 0xFF0D : c);
        if (pointer < 0 && !browser &&
            isBetween(c, kFirstUserDefined,
                      kFirstUserDefined + kLastUserDefinedPointer - kFirstUserDefinedPointer))
            pointer = static_cast<int32_t>(c - kFirstUserDefined + kFirstUserDefinedPointer);
        if (pointer < 0)
            return false;
        const uint32_t leadIndex = static_cast<uint32_t>(pointer) / 188;
        const uint32_t trail = static_cast<uint32_t>(pointer) % 188;
        // Undoes the decoder's sums: pointer 283 is lead 1 and trail 95, so 0x82 and 95 + 0x41 =
        // 0xA0. The bases change after the 31 leads 0x81-0x9F and the 63 trails 0x40-0x7E.
        to.bytes.push_back(static_cast<char>(leadIndex + (leadIndex < 0x1F ? 0x81 : 0xC1)));
        to.bytes.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
        return true;
    });
}
