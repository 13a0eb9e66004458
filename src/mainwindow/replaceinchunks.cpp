#include "mainwindow/replaceinchunks.h"

#include "editor/scieditdocument.h"
#include "foundation/pcre2utf8pattern.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

void Utf8ReplacementText::addText(std::u16string_view text)
{
    if (text.empty())
        return;
    std::string bytes = utf16ToUtf8(text);
    toLfBreaks(bytes);
    if (!pieces.empty() && pieces.back().second < 0)
        pieces.back().first += bytes;
    else
        pieces.emplace_back(std::move(bytes), -1);
}

void Utf8ReplacementText::writeTo(std::string &into, const Pcre2Utf8Pattern &pattern,
                                  std::string_view text) const
{
    for (const auto &[bytes, group] : pieces) {
        if (group < 0) {
            into += bytes;
            continue;
        }
        const size_t start = pattern.groupStart(uint32_t(group));
        const size_t end = pattern.groupEnd(uint32_t(group));
        if (start != Pcre2Utf8Pattern::kUnset && end >= start && end <= text.size())
            into.append(text.substr(start, end - start));
    }
}

namespace {

// The processors this process may run on.
unsigned usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Patterns whose matches may depend on where a search began: \G (the start), \K (a match
// reported from later than it began) and the backtracking verbs, such as (*SKIP) and
// (*COMMIT), which move or end the search. Matched in one pass only.
bool dependsOnSearchStart(std::string_view pattern)
{
    return pattern.find("\\G") != std::string_view::npos ||
           pattern.find("\\K") != std::string_view::npos ||
           pattern.find("(*") != std::string_view::npos;
}

struct MatchSpan
{
    size_t start = 0;
    size_t end = 0;
    bool operator==(const MatchSpan &) const = default;
};

// One piece's matching: from begin (afresh), matches starting before limit (the next piece's
// start; for the last piece any match within to).
struct PieceScan
{
    size_t begin = 0;
    size_t limit = 0;
    bool last = false;

    // What the first search from begin found, whether taken or not.
    bool foundAny = false;
    MatchSpan firstFound;
    // The matches taken: their replaced text runs from the first one's start to the last one's end.
    size_t count = 0;
    size_t firstStart = 0;
    size_t lastEnd = 0;
    std::string replaced;
    std::vector<Utf8Replacement> firstMatches;
    // How the matching after the last match taken ended.
    enum class Next { Nothing, AtLimit, BeyondRange, Crossed, LimitReached, Cancelled };
    Next next = Next::Nothing;
    MatchSpan nextMatch; // AtLimit: the match found starting at the limit
    std::exception_ptr failure;
};

void scanPiece(PieceScan &scan, std::string_view text, size_t to, Pcre2Utf8Pattern &pattern,
               const Utf8ReplacementText &written, size_t keepApart, ReplaceAllProgress *progress)
{
    // Matches never start past the next piece's start: one starting there is the next piece's
    // first, and the search never runs through the rest of the text looking for it.
    pattern.setOffsetLimit(scan.last ? Pcre2Utf8Pattern::kUnset : scan.limit);
    size_t position = scan.begin;
    size_t told = scan.begin;
    size_t kept = scan.begin;
    bool afterEmpty = false;
    using Next = PieceScan::Next;
    scan.next = Next::Nothing;
    while (position <= to) {
        if (progress != nullptr) {
            if (progress->cancelled.load(std::memory_order_relaxed)) {
                scan.next = Next::Cancelled;
                return;
            }
            progress->position.fetch_add(position - told, std::memory_order_relaxed);
            told = position;
        }
        const Pcre2Utf8Pattern::Outcome outcome = pattern.match(text, position, afterEmpty);
        if (outcome == Pcre2Utf8Pattern::Outcome::LimitReached) {
            scan.next = Next::LimitReached;
            return;
        }
        if (outcome == Pcre2Utf8Pattern::Outcome::NoMatch)
            break;
        const MatchSpan found{pattern.groupStart(0), pattern.groupEnd(0)};
        if (!scan.foundAny && position == scan.begin && !afterEmpty) {
            scan.foundAny = true;
            scan.firstFound = found;
        }
        if (!scan.last && found.start >= scan.limit) {
            scan.next = Next::AtLimit;
            scan.nextMatch = found;
            break;
        }
        if (found.end > to || found.start > to) {
            scan.next = Next::BeyondRange;
            break;
        }
        if (scan.count == 0) {
            scan.firstStart = found.start;
            scan.replaced.reserve(std::min(scan.limit, to) - found.start + 64);
        } else {
            scan.replaced.append(text.substr(kept, found.start - kept));
        }
        const size_t before = scan.replaced.size();
        written.writeTo(scan.replaced, pattern, text);
        if (scan.firstMatches.size() < keepApart)
            scan.firstMatches.push_back(
                {found.start, found.end, scan.replaced.substr(before)});
        ++scan.count;
        kept = found.end;
        afterEmpty = found.start == found.end;
        position = found.end;
        if (!scan.last && found.end > scan.limit) {
            // Reaches into the next piece, whose matching began afresh at its start.
            scan.next = Next::Crossed;
            break;
        }
    }
    scan.lastEnd = kept;
    if (progress != nullptr && scan.limit > told)
        progress->position.fetch_add(scan.limit - told, std::memory_order_relaxed);
}

// Piece starts: from, then line starts about range / pieces apart.
std::vector<size_t> pieceStarts(std::string_view text, size_t from, size_t to, size_t pieces)
{
    std::vector<size_t> starts{from};
    const size_t step = (to - from) / pieces;
    for (size_t i = 1; i < pieces; ++i) {
        const size_t nominal = std::max(from + i * step, starts.back());
        const void *lineEnd = std::memchr(text.data() + nominal, '\n', to - nominal);
        if (lineEnd == nullptr)
            break;
        const size_t start = size_t(static_cast<const char *>(lineEnd) - text.data()) + 1;
        if (start >= to)
            break;
        if (start > starts.back())
            starts.push_back(start);
    }
    return starts;
}

} // namespace

ChunkedEnd replaceInChunks(std::string_view text, size_t from, size_t to,
                           std::string_view pattern, uint32_t options,
                           const Utf8ReplacementText &written, size_t keepApart,
                           SearchEngine::Stretch extent, const ReplaceSplit &split,
                           ReplaceAllProgress *progress, Utf8ReplacedStretch &out,
                           SearchEngine::Result &result, size_t &pieces)
{
    const unsigned threads =
        std::min(split.threads != 0 ? split.threads : usableProcessors(), 16u);
    const size_t minimumPiece = std::max<size_t>(split.minimumPiece, 1);
    const size_t most = std::min<size_t>(threads, (to - from) / minimumPiece);
    if (most < 2 || dependsOnSearchStart(pattern))
        return ChunkedEnd::TooShort;
    const std::vector<size_t> starts = pieceStarts(text, from, to, most);
    if (starts.size() < 2)
        return ChunkedEnd::TooShort;
    pieces = starts.size();

    std::vector<PieceScan> scans(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        scans[i].begin = starts[i];
        scans[i].last = i + 1 == starts.size();
        scans[i].limit = scans[i].last ? to : starts[i + 1];
    }
    const auto run = [&](PieceScan &scan) {
        try {
            const std::unique_ptr<Pcre2Utf8Pattern> own =
                Pcre2Utf8Pattern::compile(pattern, options | Pcre2Pattern::kOffsetLimit);
            if (!own)
                throw Exception(u"regular expression error: the pattern cannot match UTF-8 text");
            scanPiece(scan, text, to, *own, written, keepApart, progress);
        } catch (...) {
            scan.failure = std::current_exception();
        }
    };
    if (progress != nullptr)
        progress->position.store(from, std::memory_order_relaxed);
    {
        std::vector<std::thread> helpers;
        helpers.reserve(scans.size() - 1);
        for (size_t i = 1; i < scans.size(); ++i)
            helpers.emplace_back(run, std::ref(scans[i]));
        run(scans[0]);
        for (std::thread &helper : helpers)
            helper.join();
    }
    for (const PieceScan &scan : scans) {
        if (scan.failure)
            std::rethrow_exception(scan.failure);
    }
    if (progress != nullptr && progress->cancelled.load(std::memory_order_relaxed)) {
        out = Utf8ReplacedStretch();
        result = SearchEngine::Result::Cancelled;
        return ChunkedEnd::Done;
    }

    // The pieces agree with one pass when each piece's first search found what the pass would
    // find next: the match the piece before found at this piece's start, or none there.
    using Next = PieceScan::Next;
    size_t used = 0; // pieces the pass reaches
    for (size_t i = 0; i < scans.size(); ++i) {
        const PieceScan &scan = scans[i];
        if (scan.next == Next::LimitReached || scan.next == Next::Crossed ||
            scan.next == Next::Cancelled)
            return ChunkedEnd::Unsure;
        if (i > 0) {
            const PieceScan &before = scans[i - 1];
            if (before.next == Next::AtLimit) {
                if (!scan.foundAny || !(scan.firstFound == before.nextMatch))
                    return ChunkedEnd::Unsure;
            } else if (scan.foundAny && scan.firstFound.start <= scan.begin) {
                return ChunkedEnd::Unsure;
            }
        }
        ++used;
        if (scan.next == Next::BeyondRange)
            break; // the pass stops at a match beyond the range
    }

    out = Utf8ReplacedStretch();
    if (progress != nullptr)
        progress->position.store(to, std::memory_order_relaxed);
    const bool wholeRange = extent == SearchEngine::Stretch::WholeRange;
    // The stretch's size first: it is written once, into a block of its own.
    size_t total = 0;
    size_t size = 0;
    size_t kept = from;
    for (size_t i = 0; i < used; ++i) {
        const PieceScan &scan = scans[i];
        if (scan.count == 0)
            continue;
        if (total > 0 || wholeRange)
            size += scan.firstStart - kept;
        size += scan.replaced.size();
        kept = scan.lastEnd;
        total += scan.count;
    }
    if (total == 0) {
        result = SearchEngine::Result::NotFound;
        return ChunkedEnd::Done;
    }
    if (wholeRange)
        size += to - kept;
    out.stretch.reserve(size);
    kept = from;
    bool first = true;
    for (size_t i = 0; i < used; ++i) {
        PieceScan &scan = scans[i];
        if (scan.count == 0)
            continue;
        if (first && !wholeRange) {
            out.first = scan.firstStart;
        } else {
            if (first)
                out.first = from;
            out.stretch.append(text.substr(kept, scan.firstStart - kept));
        }
        first = false;
        out.stretch += scan.replaced;
        std::string().swap(scan.replaced);
        kept = scan.lastEnd;
        for (Utf8Replacement &match : scan.firstMatches) {
            if (out.firstMatches.size() >= keepApart)
                break;
            out.firstMatches.push_back(std::move(match));
        }
    }
    if (wholeRange) {
        out.stretch.append(text.substr(kept, to - kept));
        kept = to;
    }
    out.last = kept;
    out.count = total;
    result = SearchEngine::Result::Found;
    return ChunkedEnd::Done;
}
