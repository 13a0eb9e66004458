/*
 * Turns the texts of message, link and tag-count rows into sort keys and compares those keys under
 * a sort-state word. A header click yields the new state, the key functions do the parsing and
 * collation for one row, and the comparators then read only the key fields which that state calls
 * for. Keys and comparisons must therefore use the same state word, and text keys the same
 * ResultCollation. Apart from the collators a ResultCollation owns, nothing is kept between calls.
 */
#include "results/resultsort.h"

#include "platform/charclass.h"
#include "platform/formatter.h"
#include "platform/strtoint.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// One clickable column: the bit that names it and the whole state it starts with. {0x8, 0x9}
// starts ascending because bit 1 is set in 0x9; {0x80, 0x80} starts descending.
struct ColumnState
{
    uint32_t bit;
    uint32_t first; // the state after a click that comes from another column
};

// Column index -> bit and first state, per list.
constexpr ColumnState kMessageColumns[] = {{0x2, 0x3}, {0x8, 0x9}, {0x10, 0x11}};
// Indexed by the column as displayed, so the bits are not in numeric order: column 4 is Type (0x4)
// and column 7 is Comment (0x40). Bytes, column 5, starts with the largest first.
constexpr ColumnState kLinkColumns[] = {{0x2, 0x3}, {0x8, 0x9},   {0x10, 0x11},   {0x20, 0x21},
                                        {0x4, 0x5}, {0x80, 0x80}, {0x100, 0x101}, {0x40, 0x41}};
// The element name starts ascending, the four numeric columns descending.
constexpr ColumnState kTagCountColumns[] = {
    {0x2, 0x3}, {0x20, 0x20}, {0x4, 0x4}, {0x8, 0x8}, {0x10, 0x10}};

constexpr uint32_t kMessageType = MessageSortBit::kType;
constexpr uint32_t kMessageLine = MessageSortBit::kLine;
constexpr uint32_t kMessageText = MessageSortBit::kText;
constexpr uint32_t kLinkOrder = LinkSortBit::kOrder;
constexpr uint32_t kLinkType = LinkSortBit::kType;
constexpr uint32_t kLinkLink = LinkSortBit::kLink;
constexpr uint32_t kLinkAbsolute = LinkSortBit::kAbsoluteUrl;
constexpr uint32_t kLinkStatus = LinkSortBit::kStatus;
constexpr uint32_t kLinkComment = LinkSortBit::kComment;
constexpr uint32_t kLinkBytes = LinkSortBit::kBytes;
constexpr uint32_t kLinkContentType = LinkSortBit::kContentType;
constexpr uint32_t kTagElement = TagCountSortBit::kElement;
constexpr uint32_t kTagStart = TagCountSortBit::kStart;
constexpr uint32_t kTagEnd = TagCountSortBit::kEnd;
constexpr uint32_t kTagPercent = TagCountSortBit::kPercent;
constexpr uint32_t kTagUsed = TagCountSortBit::kUsed;

// Puts rows without a line after the numbered ones when ascending and before them when descending.
constexpr int32_t kNoLine = 999999999;

// Takes 64 bits so that callers can subtract two int32_t values without overflow: 2000000000 -
// (-2000000000) does not fit in 32 bits.
int sign(int64_t value)
{
    return (value > 0) - (value < 0);
}

// Zero stays zero in both directions, so rows that tie keep their earlier order under the stable
// sort.
int directed(int comparison, uint32_t state)
{
    return (state & kSortAscending) ? comparison : -comparison;
}

// Keys may contain zero bytes (the code unit key of "A" is 00 41), so they are compared over their
// full length, not as C strings.
int compareBytes(const QByteArray &a, const QByteArray &b)
{
    return sign(a.compare(b));
}

// Text that strToInt() cannot convert sorts together with a real 0.
int32_t textNumber(std::u16string_view text)
{
    return strToInt(text).value_or(0);
}

// "33.33" -> 3333; whole hundredths, so two texts that differ print differently compare
// unequal (a difference of doubles times 100 truncated could make them equal).
int64_t hundredths(std::u16string_view text)
{
    // The "-" that tagCountPercent() gives for a zero start becomes -1.00, which sorts below 0.00.
    if (text == u"-")
        return -100;
    // std::from_chars reads char, so the text is narrowed first; a non-ASCII character becomes
    // '?', which stops the parse.
    std::string ascii;
    for (char16_t c : text)
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    // from_chars leaves this untouched when it finds no number, so such text counts as 0. It does
    // not skip leading spaces either, hence the loop.
    double value = 0;
    const char *begin = ascii.data();
    while (begin != ascii.data() + ascii.size() && *begin == ' ')
        ++begin;
    std::from_chars(begin, ascii.data() + ascii.size(), value);
    // Keeps value * 100 within 1e17, well inside int64_t; from_chars also accepts "inf" and "nan",
    // which llround cannot convert.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return 0;
    return std::llround(value * 100);
}

} // namespace

uint32_t sortStateAfterClick(ResultList list, uint32_t state, int column)
{
    const ColumnState *columns = kMessageColumns;
    int count = std::size(kMessageColumns);
    if (list == ResultList::Links) {
        columns = kLinkColumns;
        count = std::size(kLinkColumns);
    } else if (list == ResultList::TagCounts) {
        columns = kTagCountColumns;
        count = std::size(kTagCountColumns);
    }
    if (column < 0 || column >= count)
        return state;
    const ColumnState &clicked = columns[column];
    // With Links state 0x9, a click on column 1 (bit 0x8) flips it to 0x8; a click on column 3
    // replaces the whole word with 0x21.
    state = (state & clicked.bit) ? state ^ kSortAscending : clicked.first;
    // A first state carries no kMessagesSorted, so it is added back: 0x7 with a click on column 1
    // gives 0x9 | 0x4 = 0xd.
    if (list == ResultList::Messages)
        state |= kMessagesSorted;
    return state;
}

// Owns both ICU collators. Either may still be null when the constructor gives up halfway, hence
// the checks before closing.
struct ResultCollation::Collators
{
    UCollator *sensitive = nullptr;
    UCollator *insensitive = nullptr;
    ~Collators()
    {
        if (sensitive)
            ucol_close(sensitive);
        if (insensitive)
            ucol_close(insensitive);
    }
};

// m_collators is set only after both collators have opened, so key() finds both or none. A failed
// open frees the local object and leaves the code unit order in force.
ResultCollation::ResultCollation()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return;
    const QByteArray name = locale.name().toLatin1();
    auto collators = std::make_unique<Collators>();
    UErrorCode status = U_ZERO_ERROR;
    collators->sensitive = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return;
    collators->insensitive = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return;
    // Secondary strength tells accents apart but not case.
    ucol_setStrength(collators->insensitive, UCOL_SECONDARY);
    m_collators = std::move(collators);
}

ResultCollation::~ResultCollation() = default;

QByteArray ResultCollation::key(QStringView text, Case sensitivity) const
{
    QByteArray key;
    if (!m_collators) {
        // Big-endian code units: the byte order is the code unit order.
        key.resize(text.size() * 2);
        char *out = key.data();
        // High byte first matters: U+00E9 gives 00 E9, before U+0100 as 01 00. With the low byte
        // first, E9 00 would come after 00 01.
        for (QChar unit : text) {
            char16_t c = unit.unicode();
            if (sensitivity == Case::Insensitive)
                c = foldCase(c);
            *out++ = static_cast<char>(c >> 8);
            *out++ = static_cast<char>(c & 0xff);
        }
        return key;
    }
    UCollator *collator =
        sensitivity == Case::Sensitive ? m_collators->sensitive : m_collators->insensitive;
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = static_cast<int32_t>(text.size());
    // A first guess at the size; ucol_getSortKey() returns the size it needs even when the buffer
    // is too small.
    key.resize(std::max<qsizetype>(32, text.size() * 4));
    int32_t needed =
        ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t *>(key.data()),
                        static_cast<int32_t>(key.size()));
    // The first call's bytes are incomplete here, so the key is made again at the reported size.
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t *>(key.data()),
                                 static_cast<int32_t>(key.size()));
    }
    // The key ends in a zero byte, which the comparison need not see.
    key.resize(std::max(0, needed - 1));
    return key;
}

int messageTypeRank(std::u16string_view typeName)
{
    static constexpr std::u16string_view kNames[] = {u"Error", u"Warning", u"Message", u"Comment"};
    // The lengths must match first because compareNoCaseN() gets only one length; without that
    // test "Err" would pass for "Error".
    for (int i = 0; i < 4; ++i)
        if (typeName.size() == kNames[i].size() &&
            compareNoCaseN(typeName.data(), kNames[i].data(), typeName.size()) == 0)
            return i + 1;
    // Ranks below Error, so unknown names come first when ascending.
    return -1;
}

MessageSortKey messageSortKey(const MessageRowTexts &row, uint32_t state,
                              const ResultCollation &collation)
{
    MessageSortKey key;
    if (state & kMessageType)
        key.rank = messageTypeRank(row.typeName);
    // Filled for every column, since compareMessageRows() also uses it to order rows with equal
    // Message texts.
    key.line = row.lineText.empty() ? kNoLine : textNumber(row.lineText);
    if (state & kMessageText)
        key.text = collation.key(QStringView(row.messageText.data(), row.messageText.size()),
                                 ResultCollation::Case::Insensitive);
    return key;
}

int compareMessageRows(const MessageSortKey &a, const MessageSortKey &b, uint32_t state)
{
    if (state & kMessageType)
        return directed(sign(int64_t(a.rank) - b.rank), state);
    if (state & kMessageText) {
        const int byText = compareBytes(a.text, b.text);
        return directed(byText != 0 ? byText : sign(int64_t(a.line) - b.line), state);
    }
    if (state & kMessageLine)
        return directed(sign(int64_t(a.line) - b.line), state);
    return 0;
}

namespace {

// The link column's text and how it compares.
std::u16string_view linkColumnText(const LinkRowTexts &row, uint32_t state,
                                   ResultCollation::Case *sensitivity)
{
    *sensitivity = ResultCollation::Case::Sensitive;
    if (state & kLinkLink)
        return row.link;
    if (state & kLinkAbsolute)
        return row.absoluteUrl;
    if (state & kLinkStatus)
        return row.status;
    if (state & kLinkType)
        return row.type;
    *sensitivity = ResultCollation::Case::Insensitive;
    if (state & kLinkContentType)
        return row.contentType;
    if (state & kLinkComment)
        return row.comment;
    // Order and Bytes are compared as numbers and need no text.
    return {};
}

// Shifts images 0 to 3 to ranks 1 to 4, leaving 0 for a row without a known image, which sorts
// before the bad ones when ascending.
int statusImageRank(int image)
{
    return image >= 0 && image <= 3 ? image + 1 : 0;
}

// Empty texts first.
int compareLinkTexts(const LinkSortKey &a, const LinkSortKey &b)
{
    if (a.empty != b.empty)
        return a.empty ? -1 : 1;
    return compareBytes(a.text, b.text);
}

} // namespace

LinkSortKey linkSortKey(const LinkRowTexts &row, uint32_t state, const ResultCollation &collation)
{
    LinkSortKey key;
    // Filled for every column because the Status comparison falls back on it.
    key.order = textNumber(row.order);
    // Under Bytes, "-" becomes -1 and so sorts below a size of 0.
    if (state & kLinkStatus)
        key.number = statusImageRank(row.image);
    else if (state & kLinkBytes)
        key.number = row.bytes == u"-" ? -1 : textNumber(row.bytes);
    ResultCollation::Case sensitivity;
    const std::u16string_view text = linkColumnText(row, state, &sensitivity);
    key.empty = text.empty();
    if (!text.empty())
        key.text = collation.key(QStringView(text.data(), text.size()), sensitivity);
    return key;
}

int compareLinkRows(const LinkSortKey &a, const LinkSortKey &b, uint32_t state)
{
    if (state & kLinkOrder)
        return directed(sign(int64_t(a.order) - b.order), state);
    if (state & (kLinkLink | kLinkAbsolute | kLinkType))
        return directed(compareLinkTexts(a, b), state);
    // The image rank decides first, then the status text, then the order number. Rows 2 and 5 with
    // the same image and text stay 2, 5 in both directions.
    if (state & kLinkStatus) {
        int byStatus = sign(int64_t(a.number) - b.number);
        if (byStatus == 0)
            byStatus = compareLinkTexts(a, b);
        if (byStatus != 0)
            return directed(byStatus, state);
        // Equal statuses keep the document's order whatever the direction.
        return sign(int64_t(a.order) - b.order);
    }
    if (state & kLinkBytes)
        return directed(sign(int64_t(a.number) - b.number), state);
    if (state & (kLinkContentType | kLinkComment)) {
        // Keeps empty texts last in both directions: ascending needs this undirected result, while
        // descending gets it by reversing compareLinkTexts(), which puts them first.
        if ((state & kSortAscending) && a.empty != b.empty)
            return a.empty ? 1 : -1;
        return directed(compareLinkTexts(a, b), state);
    }
    return 0;
}

TagCountSortKey tagCountSortKey(const TagCountRowTexts &row, uint32_t state,
                                const ResultCollation &collation)
{
    TagCountSortKey key;
    if (state & kTagElement)
        key.text = collation.key(QStringView(row.element.data(), row.element.size()),
                                 ResultCollation::Case::Sensitive);
    else if (state & kTagUsed)
        key.number = textNumber(row.used);
    else if (state & kTagStart)
        key.number = textNumber(row.start);
    else if (state & kTagEnd)
        key.number = textNumber(row.end);
    else if (state & kTagPercent)
        key.number = hundredths(row.percent);
    return key;
}

int compareTagCountRows(const TagCountSortKey &a, const TagCountSortKey &b, uint32_t state)
{
    if (state & kTagElement)
        return directed(compareBytes(a.text, b.text), state);
    // The difference cannot overflow: the counts come from int32_t values and hundredths() stays
    // within 1e17.
    if (state & (kTagUsed | kTagStart | kTagEnd | kTagPercent))
        return directed(sign(a.number - b.number), state);
    return 0;
}

// Divides as doubles: start 3 and end 1 give "33.33", which hundredths() reads back as 3333. More
// end than start tags give over 100, as 2 and 4 give "200.00".
std::u16string tagCountPercent(int32_t start, int32_t end)
{
    if (start == 0)
        return u"-";
    return formatFixed(double(end) / double(start) * 100.0, 2);
}
