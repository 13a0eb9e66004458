/*
 * Puts batch targets in order, both for comparing two targets and for sorting a whole vector.
 * Every order over addresses, files and folders rests on the kind rank and on compare. sortTargets
 * takes one of two paths: a pure full-target state builds flat text keys that reproduce compare's
 * order, while other states compute one TargetRowTexts per row and compare those. Both paths do
 * the costly text work once per target before sorting, then write the sorted pointers back into
 * the caller's vector.
 */
#include "batchjob/targetorder.h"

#include "app/qstringadapter.h"
#include "batchjob/batchwiztargetclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/charclass.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Compares by UTF-16 unit, with no locale, and reduces the library's result to -1, 0 or 1.
int compareExact(std::u16string_view a, std::u16string_view b)
{
    const int result = a.compare(b);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Folds unit by unit and stops at the first difference. When one text is a prefix of the other the
// shorter comes first, so "ab" against "ABC" gives -1.
int compareNoCaseView(std::u16string_view a, std::u16string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t fa = foldCase(a[i]);
        const char16_t fb = foldCase(b[i]);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The scheme and authority of an address: up to the first '/', '?' or '#' after "://".
size_t originLength(std::u16string_view url)
{
    const size_t schemeEnd = url.find(u"://");
    if (schemeEnd == std::u16string_view::npos)
        return 0;
    const size_t end = url.find_first_of(u"/?#", schemeEnd + 3);
    return end == std::u16string_view::npos ? url.size() : end;
}

// Scheme and host without case, the rest with case.
int compareUrls(std::u16string_view a, std::u16string_view b)
{
    const size_t originA = originLength(a);
    const size_t originB = originLength(b);
    if (const int origin = compareNoCaseView(a.substr(0, originA), b.substr(0, originB)))
        return origin;
    return compareExact(a.substr(originA), b.substr(originB));
}

// A null text reads as an empty one, so an absent field and an empty field compare equal.
std::u16string_view viewOf(const StrStoreW *text)
{
    return text != nullptr ? text->view() : std::u16string_view();
}

// Two requests for the same address: agent, then credentials, then POST data.
int compareRequests(const fileinfoextraclass &a, const fileinfoextraclass &b, bool credentials)
{
    if (const int agent = compareExact(viewOf(a.userAgent), viewOf(b.userAgent)))
        return agent;
    if (credentials) {
        const QvAuthStore *authA = a.credentials;
        const QvAuthStore *authB = b.credentials;
        if (const int user = compareExact(viewOf(authA ? &authA->userName : nullptr),
                                          viewOf(authB ? &authB->userName : nullptr)))
            return user;
        if (const int password = compareExact(viewOf(authA ? &authA->password : nullptr),
                                              viewOf(authB ? &authB->password : nullptr)))
            return password;
    }
    return compareExact(viewOf(a.formData), viewOf(b.formData));
}

// Built on a thread's first call from the default locale of that moment; a later change of the
// default locale does not reach a collator already made.
QCollator &userCollator()
{
    // A collator is not safe to share between threads.
    thread_local QCollator collator = [] {
        QCollator made{QLocale()};
        made.setCaseSensitivity(Qt::CaseSensitive);
        return made;
    }();
    return collator;
}

QCollatorSortKey sortKeyOf(const StrStoreW &text)
{
    return userCollator().sortKey(toQString(text));
}

int sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

// The first matching test decides, and the numbers themselves set the order: targets of no kind
// come first, then addresses, folders and files.
int getKindRank(const BatchWizTargetClass &target)
{
    if (target.isUrl())
        return 1;
    if (target.isFolder())
        return 2;
    if (target.isFile())
        return 3;
    return 0;
}

// The rank is settled first, so below that point both targets are of the same kind. Files and
// folders compare by their cached key and then by their text, whatever the mode; only equal
// addresses go on to compare their requests.
int compare(const BatchWizTargetClass &a, const BatchWizTargetClass &b, uint32_t mode)
{
    const int rankA = getKindRank(a);
    const int rankB = getKindRank(b);
    if (rankA != rankB)
        return rankA - rankB;
    int result;
    if (a.isFile() || a.isFolder()) {
        result = compareExact(a.cachedSortKey(), b.cachedSortKey());
        if (result == 0)
            result = compareExact(a.text.view(), b.text.view());
        return result;
    }
    if (a.isUrl() && !(mode & 1))
        result = compareUrls(a.text.view(), b.text.view());
    else
        result = compareNoCaseView(a.text.view(), b.text.view());
    if (result != 0 || !a.isUrl())
        return result;
    // These hold any request that has to be made up for the comparison, so they must stay in scope
    // until compareRequests returns.
    std::optional<fileinfoextraclass> plainA, plainB;
    const fileinfoextraclass *requestA = a.requestOrPlain(plainA);
    const fileinfoextraclass *requestB = b.requestOrPlain(plainB);
    if (requestA == nullptr || requestB == nullptr)
        return result;
    return compareRequests(*requestA, *requestB, a.usesCredentials() && b.usesCredentials());
}

int compareTargetsForList(const BatchWizTargetClass *a, const BatchWizTargetClass *b)
{
    return compare(*a, *b, 0);
}

std::optional<int32_t> nextSortState(int32_t state, int column)
{
    static constexpr uint32_t kColumnBits[] = {kSortTarget, kSortProc, kSortFlags, kSortResults,
                                               kSortFullTarget};
    static constexpr int32_t kFirstStates[] = {3, 4, 9, 16, 33};
    if (column < 0 || column > 4)
        return std::nullopt;
    // From the default 33, a click on column 4 gives 32 and another gives 33 again. A click on
    // column 1 gives 4, which is descending because bit 1 is clear.
    if (static_cast<uint32_t>(state) & kColumnBits[column])
        return state ^ static_cast<int32_t>(kSortAscending);
    return kFirstStates[column];
}

// The tests run in the same order as in compareTargetRows, so the text made here is the one
// compared there. Both must be given the same state, since that comparison reads the optional text
// without checking it.
TargetRowTexts::TargetRowTexts(BatchWizTargetClass &row, uint32_t state)
    : target(&row), kindRank(getKindRank(row))
{
    StrStoreW text;
    if (state & kSortTarget)
        row.getStringAux(text, BatchWizTargetClass::kTextTargetColumn);
    else if (state & kSortProc)
        row.getStringAux(text, BatchWizTargetClass::kTextProc);
    else if (state & kSortFlags)
        row.getFlagsText(text);
    else if (state & kSortResults)
        row.getStringAux(text, BatchWizTargetClass::kTextResults);
    // The parameterless name is the local text, so the member needs this->. For the full-target
    // state the local text stays empty and so does results.
    if (state & (kSortTarget | kSortProc | kSortFlags)) {
        this->text = sortKeyOf(text);
        return;
    }
    // Folded once here, so the comparisons compare plainly.
    results.reserve(text.getLength());
    for (char16_t c : text.view())
        results.push_back(foldCase(c));
}

// Works out the ascending result first and turns it round at the end for a descending state.
int compareTargetRows(const TargetRowTexts &a, const TargetRowTexts &b, uint32_t state)
{
    const bool ascending = (state & kSortAscending) != 0;
    int result = 0;
    if (state & kSortTarget) {
        result = a.kindRank != b.kindRank ? a.kindRank - b.kindRank : a.text->compare(*b.text);
    } else if (state & (kSortProc | kSortFlags)) {
        result = a.text->compare(*b.text);
    } else if (state & kSortResults) {
        // Unprocessed rows sort after every result in both directions.
        const std::u16string_view none = ascending ? u"zzzzzz" : u"000000";
        // The substitute for an empty result depends on the direction because the negation below
        // would otherwise move those rows to the front.
        result = std::u16string_view(a.results.empty() ? none : a.results)
                     .compare(b.results.empty() ? none : b.results);
    } else if (state & kSortFullTarget) {
        result = compare(*a.target, *b.target, 0);
    }
    // Reduced to -1, 0 or 1 first, so negating it cannot overflow.
    result = sign(result);
    return ascending ? result : -result;
}

namespace {

// Appends a text whose plain comparison gives compare's order in mode 0, up to the ties of
// equal addresses: the rank, then for files and folders the folder key, a 0 and the text
// (a 0 sorts a shorter key first, as the key comparison does), for addresses the scheme and
// host folded, a 0 and the rest, for anything else the folded text.
void appendListOrderKey(std::u16string &out, const BatchWizTargetClass &target)
{
    out.push_back(static_cast<char16_t>(u'0' + getKindRank(target)));
    const std::u16string_view text = target.text.view();
    if (target.isFile() || target.isFolder()) {
        out.append(target.cachedSortKey());
        out.push_back(0);
        out.append(text);
        return;
    }
    const size_t folded = target.isUrl() ? originLength(text) : text.size();
    for (size_t i = 0; i < folded; ++i)
        out.push_back(foldCase(text[i]));
    if (target.isUrl()) {
        out.push_back(0);
        out.append(text.substr(folded));
    }
}

// Four units of a key from position at, packed so that comparing the numbers compares the
// units in order; a key that ends there gives 0 units.
uint64_t keyHead(std::u16string_view key, size_t at)
{
    // The first unit lands in the top 16 bits and so weighs most: "xy" from position 0 gives
    // 0x0078007900000000.
    uint64_t head = 0;
    for (size_t i = 0; i < 4; ++i)
        head = (head << 16) | (at + i < key.size() ? key[at + i] : 0);
    return head;
}

// Sorts by the Full Target column. The keys lie side by side in one buffer, and each entry
// carries four units from where the keys begin to differ, so most comparisons never leave
// the entries.
void sortByListOrder(std::vector<BatchWizTargetClass *> &targets, bool ascending)
{
    struct Entry
    {
        uint64_t head;
        uint32_t offset;
        uint32_t length;
        BatchWizTargetClass *target; // not owned
    };
    // Room for the rank, the separator and the text twice, as files and folders add a sort key. It
    // is only an estimate: entries store offsets, so they survive a reallocation of the buffer.
    size_t total = 0;
    for (const BatchWizTargetClass *target : targets)
        total += 2 * target->text.getLength() + 2;
    std::u16string keys;
    keys.reserve(total);
    std::vector<Entry> entries;
    entries.reserve(targets.size());
    for (BatchWizTargetClass *target : targets) {
        const size_t offset = keys.size();
        appendListOrderKey(keys, *target);
        entries.push_back({0, static_cast<uint32_t>(offset),
                           static_cast<uint32_t>(keys.size() - offset), target});
    }
    // Taken after the last append, because a growing buffer would leave the view dangling.
    const std::u16string_view all(keys);
    auto keyOf = [&all](const Entry &entry) { return all.substr(entry.offset, entry.length); };
    // The units every key shares need not be compared.
    size_t common = entries.empty() ? 0 : entries.front().length;
    for (const Entry &entry : entries) {
        const std::u16string_view first = keyOf(entries.front());
        const std::u16string_view key = keyOf(entry);
        size_t same = 0;
        const size_t limit = std::min({common, key.size(), first.size()});
        while (same < limit && key[same] == first[same])
            ++same;
        common = same;
    }
    // Needs the final prefix length, since heads can be compared only when all start at the same
    // position.
    for (Entry &entry : entries)
        entry.head = keyHead(keyOf(entry), common);
    // Equal heads prove nothing about later units, so the full keys are compared next. Equal keys
    // go to compare, which can still tell apart the requests of equal addresses. Descending tests
    // for a positive result instead of reversing the vector, which keeps ties in their earlier
    // order.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        int result;
        if (a.head != b.head)
            result = a.head < b.head ? -1 : 1;
        else
            result = keyOf(a).compare(keyOf(b));
        if (result == 0)
            result = compare(*a.target, *b.target, 0);
        return ascending ? result < 0 : result > 0;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        targets[i] = entries[i].target;
}

} // namespace

void sortTargets(std::vector<BatchWizTargetClass *> &targets, uint32_t state)
{
    // If a column bit is set as well, the row path is taken and that column decides.
    if ((state & kSortFullTarget) &&
        !(state & (kSortTarget | kSortProc | kSortFlags | kSortResults))) {
        sortByListOrder(targets, (state & kSortAscending) != 0);
        return;
    }
    std::vector<TargetRowTexts> rows;
    rows.reserve(targets.size());
    for (BatchWizTargetClass *target : targets)
        rows.emplace_back(*target, state);
    // Sorting pointers avoids moving the sort keys. They point into rows, which must not change
    // from here on.
    std::vector<const TargetRowTexts *> order;
    order.reserve(rows.size());
    for (const TargetRowTexts &row : rows)
        order.push_back(&row);
    std::stable_sort(order.begin(), order.end(),
                     [state](const TargetRowTexts *a, const TargetRowTexts *b) {
                         return compareTargetRows(*a, *b, state) < 0;
                     });
    for (size_t i = 0; i < order.size(); ++i)
        targets[i] = order[i]->target;
}
