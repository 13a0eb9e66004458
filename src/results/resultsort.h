#pragma once

// Sorting of the result lists (messages, links, tag counts) by a document's sort-state word.
// A state word holds bit 1 for ascending and one bit naming the column; the messages word
// also holds kMessagesSorted. The comparators are not strict weak orders (the link Status
// tie-break ignores the direction), so rows are only ever sorted with a stable sort.

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

enum class ResultList { Messages, Links, TagCounts };

inline constexpr uint32_t kSortAscending = 0x1;
inline constexpr uint32_t kMessagesSorted = 0x4; // the messages word only: sort at all

// The column bits of the three words.
namespace MessageSortBit {
inline constexpr uint32_t kType = 0x2;
inline constexpr uint32_t kLine = 0x8;
inline constexpr uint32_t kText = 0x10;
} // namespace MessageSortBit
namespace LinkSortBit {
inline constexpr uint32_t kOrder = 0x2;
inline constexpr uint32_t kType = 0x4;
inline constexpr uint32_t kLink = 0x8;
inline constexpr uint32_t kAbsoluteUrl = 0x10;
inline constexpr uint32_t kStatus = 0x20;
inline constexpr uint32_t kComment = 0x40;
inline constexpr uint32_t kBytes = 0x80;
inline constexpr uint32_t kContentType = 0x100;
} // namespace LinkSortBit
namespace TagCountSortBit {
inline constexpr uint32_t kElement = 0x2;
inline constexpr uint32_t kStart = 0x4;
inline constexpr uint32_t kEnd = 0x8;
inline constexpr uint32_t kPercent = 0x10;
inline constexpr uint32_t kUsed = 0x20;
} // namespace TagCountSortBit

// The state after a click on the column's header: a click on the sorted column flips the
// direction, any other column starts with its first state. The messages word also gets
// kMessagesSorted. An unknown column leaves the state alone.
uint32_t sortStateAfterClick(ResultList list, uint32_t state, int column);

// Text order of the user's locale (QLocale() when made). The C locale orders by UTF-16 code
// unit, without case by simple case folding; any other locale by its collation.
class ResultCollation
{
public:
    ResultCollation();
    ~ResultCollation();
    ResultCollation(const ResultCollation &) = delete;
    ResultCollation &operator=(const ResultCollation &) = delete;

    enum class Case { Sensitive, Insensitive };
    // A key whose byte order is the text order.
    QByteArray key(QStringView text, Case sensitivity) const;

private:
    struct Collators;
    std::unique_ptr<Collators> m_collators; // null: code unit order
};

// 1 Error, 2 Warning, 3 Message, 4 Comment (without case); -1 for any other name.
int messageTypeRank(std::u16string_view typeName);

// A message row as the list shows it: the caption is the type name, then the Line and
// Message texts.
struct MessageRowTexts
{
    std::u16string_view typeName;
    std::u16string_view lineText;
    std::u16string_view messageText;
};

// What compareMessageRows reads of a row; made for one state word.
struct MessageSortKey
{
    int32_t rank = 0;
    int32_t line = 0; // an empty Line text counts as 999999999
    QByteArray text;  // Message column only
};

MessageSortKey messageSortKey(const MessageRowTexts &row, uint32_t state,
                              const ResultCollation &collation);
// Negative, zero or positive; zero when the state names no column.
int compareMessageRows(const MessageSortKey &a, const MessageSortKey &b, uint32_t state);

// Links list row: the caption is the order number, then Link, Absolute URL, Status, Type,
// Bytes, Content-Type and Comment; image is the row's status image (0 bad, 1 warning,
// 2 not checked, 3 good).
struct LinkRowTexts
{
    std::u16string_view order;
    std::u16string_view link;
    std::u16string_view absoluteUrl;
    std::u16string_view status;
    std::u16string_view type;
    std::u16string_view bytes;
    std::u16string_view contentType;
    std::u16string_view comment;
    int image = -1;
};

struct LinkSortKey
{
    int32_t order = 0;
    int32_t number = 0; // image rank for Status, the byte count for Bytes
    bool empty = false; // the compared text is empty
    QByteArray text;
};

LinkSortKey linkSortKey(const LinkRowTexts &row, uint32_t state, const ResultCollation &collation);
int compareLinkRows(const LinkSortKey &a, const LinkSortKey &b, uint32_t state);

// Tag-count row: the caption is the element name, then Used, Start, End and Percent.
struct TagCountRowTexts
{
    std::u16string_view element;
    std::u16string_view used;
    std::u16string_view start;
    std::u16string_view end;
    std::u16string_view percent;
};

struct TagCountSortKey
{
    int64_t number = 0; // Used, Start, End; Percent in whole hundredths ("-" is -100)
    QByteArray text;
};

TagCountSortKey tagCountSortKey(const TagCountRowTexts &row, uint32_t state,
                                const ResultCollation &collation);
int compareTagCountRows(const TagCountSortKey &a, const TagCountSortKey &b, uint32_t state);

// The Percent text of a tag: end / start * 100 with two decimals, "-" when start is 0.
std::u16string tagCountPercent(int32_t start, int32_t end);

// The rows' order by the state (order[i]: the row that comes i-th), by a stable sort.
template <typename Key, typename Compare>
std::vector<uint32_t> sortedRowOrder(const std::vector<Key> &keys, uint32_t state, Compare compare);

template <typename Key, typename Compare>
std::vector<uint32_t> sortedRowOrder(const std::vector<Key> &keys, uint32_t state, Compare compare)
{
    std::vector<uint32_t> order(keys.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return compare(keys[a], keys[b], state) < 0; });
    return order;
}
