/*
 * Turns a search request into a compiled pattern and runs finds and replacements over text the
 * caller passes in; results come back as offsets or new text. A successful prepare has to come
 * first, since the finds report NotFound without a pattern. The pattern object holds the groups of
 * its latest match, and expand reads them, so an expansion must come before the next match.
 * Replacing goes one of two ways: collectReplacements lists UTF-16 edits that applied splices in,
 * or replaceInUtf8 builds the changed bytes directly. Both read "$" references through
 * walkReplacement, as checkReplacement does.
 */
#include "mainwindow/searchengine.h"

#include "editor/scieditdocument.h"
#include "mainwindow/replaceinchunks.h"
#include "platform/exception.h"
#include "platform/formatter.h"
#include "platform/utf.h"

namespace {

// A plain text as a pattern that matches it.
std::u16string escaped(std::u16string_view text)
{
    static constexpr std::u16string_view kSpecial = u"\\^$.|?*+()[]{}";
    std::u16string pattern;
    pattern.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // "a.b" becomes "a\.b", so the dot matches only a dot. At worst each unit gains a
        // backslash, hence the doubled reserve.
        if (kSpecial.find(unit) != std::u16string_view::npos)
            pattern += u'\\';
        pattern += unit;
    }
    return pattern;
}

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Walks a replacement's "$" references; onText gets literal pieces, onGroup group numbers.
// False, with the position of the fault, for a "$" that does not start a reference.
template <class Text, class Group>
bool walkReplacement(std::u16string_view replacement, Text onText, Group onGroup, size_t &fault)
{
    size_t i = 0;
    while (i < replacement.size()) {
        const size_t dollar = replacement.find(u'$', i);
        if (dollar == std::u16string_view::npos) {
            onText(replacement.substr(i));
            break;
        }
        // The piece is empty when two references adjoin, as in "$1$2". Pieces are handed out
        // before a later fault is known, so a caller that builds output must discard it when the
        // walk returns false.
        onText(replacement.substr(i, dollar - i));
        size_t next = dollar + 1;
        if (next < replacement.size() && replacement[next] == u'$') {
            onText(u"$");
            i = next + 1;
            continue;
        }
        const bool braced = next < replacement.size() && replacement[next] == u'{';
        if (braced)
            ++next;
        uint64_t group = 0;
        const size_t digits = next;
        // Stopping once the number reaches 100000 keeps it to six significant digits, at most
        // 999999, which fits the uint32_t below. Further digits count as literal text after a bare
        // "$", but make a braced reference fail for want of its "}".
        while (next < replacement.size() && isDigit(replacement[next]) && group < 100000)
            group = group * 10 + (replacement[next++] - u'0');
        // Refused here are "$x", a "$" at the very end, "${}" and "${1" without its brace. The
        // reported position is that of the dollar, not of the character that broke the reference.
        if (next == digits || (braced && (next >= replacement.size() || replacement[next] != u'}'))) {
            fault = dollar;
            return false;
        }
        if (braced)
            ++next;
        onGroup(static_cast<uint32_t>(group));
        i = next;
    }
    return true;
}

} // namespace

bool SearchEngine::prepare(const SearchSpec &spec, std::u16string &error)
{
    m_spec = spec;
    // Dropped before anything can fail, so a refused request cannot leave the previous pattern in
    // use for later finds.
    m_pattern.reset();
    if (spec.text.empty()) {
        error = u"There is nothing to search for.";
        return false;
    }
    std::u16string pattern = spec.regularExpression ? spec.text : escaped(spec.text);
    // The lookarounds only demand that no word character adjoins the match, so a term such as "+x"
    // can still be found after a space, where \b would fail. The group keeps both conditions
    // around all of "a|b", and being non-capturing it leaves the user's group numbers unchanged.
    if (spec.wholeWords)
        pattern = u"(?<!\\w)(?:" + pattern + u")(?!\\w)";
    uint32_t options = Pcre2Pattern::kJit | Pcre2Pattern::kUnicodeClasses;
    if (!spec.caseSensitive)
        options |= Pcre2Pattern::kIgnoreCase;
    // Lets ^ and $ match at each line. A plain search has both escaped and does not need it.
    if (spec.regularExpression)
        options |= Pcre2Pattern::kMultiLine;
    std::u16string reason;
    size_t offset = 0;
    // Belongs to the former pattern; canReplaceInUtf8 compiles a new one from m_patternText when
    // it is first wanted.
    m_utf8Pattern.reset();
    m_pattern = Pcre2Pattern::compile(pattern, options, reason, offset);
    if (m_pattern) {
        m_patternText = std::move(pattern);
        m_patternOptions = options;
        return true;
    }
    // The offset counts in what was typed, not in the words' wrapping.
    if (spec.wholeWords)
        offset = offset >= 9 ? offset - 9 : 0;
    error = formatText(u"The regular expression is not valid: %s (at offset %d).",
                       {std::u16string_view(reason), int(offset)});
    return false;
}

SearchEngine::Result SearchEngine::findForward(std::u16string_view text, size_t from,
                                               size_t &start, size_t &end)
{
    // An offset equal to the size is let through, because an empty match can still lie at the end
    // of the text.
    if (!m_pattern || from > text.size())
        return Result::NotFound;
    switch (m_pattern->match(text, from)) {
    case Pcre2Pattern::Outcome::Match:
        start = m_pattern->groupStart(0);
        end = m_pattern->groupEnd(0);
        return Result::Found;
    case Pcre2Pattern::Outcome::NoMatch:
        return Result::NotFound;
    case Pcre2Pattern::Outcome::LimitReached:
        break;
    }
    return Result::LimitReached;
}

// Walks from the start of the text on each call, so the cost grows with the offset. Matches follow
// one another without overlap: looking for "aa" in "aaa" back from 3 gives 0..2, not 1..3.
SearchEngine::Result SearchEngine::findBackward(std::u16string_view text, size_t from,
                                                size_t &start, size_t &end)
{
    if (!m_pattern)
        return Result::NotFound;
    from = std::min(from, text.size());
    // The last match before from, found going forward; an empty match steps on.
    bool found = false;
    size_t position = 0;
    bool afterEmpty = false;
    size_t lastStart = 0;
    size_t lastEnd = 0;
    while (position <= from) {
        const Pcre2Pattern::Outcome outcome = m_pattern->match(text, position, afterEmpty);
        if (outcome == Pcre2Pattern::Outcome::LimitReached)
            return Result::LimitReached;
        if (outcome == Pcre2Pattern::Outcome::NoMatch)
            break;
        const size_t matchStart = m_pattern->groupStart(0);
        const size_t matchEnd = m_pattern->groupEnd(0);
        // A match has to end at or before the offset. With "X" in "aXbXc", going back from 3
        // rejects 3..4 and returns 1..2.
        if (matchEnd > from)
            break;
        found = true;
        lastStart = matchStart;
        lastEnd = matchEnd;
        // After an empty match the position stays where it is, so this flag has to tell the next
        // match call to move past it; otherwise the loop would find the same place again.
        afterEmpty = matchStart == matchEnd;
        position = matchEnd;
    }
    if (!found)
        return Result::NotFound;
    // Leave the groups of the match found.
    m_pattern->match(text, lastStart);
    // The walk's final attempt may have failed or gone beyond the offset, which is why the match
    // was run again above: expand needs the groups of the returned match.
    start = lastStart;
    end = lastEnd;
    return Result::Found;
}

bool SearchEngine::checkReplacement(std::u16string_view replacement, std::u16string &error) const
{
    // Without substitution a "$" is ordinary text, so any replacement is acceptable.
    if (!m_pattern || !m_spec.regularExpression || !m_spec.substitute)
        return true;
    const uint32_t groups = m_pattern->captureCount();
    uint32_t missing = 0;
    bool refersToMissing = false;
    size_t fault = 0;
    const bool wellFormed = walkReplacement(
        replacement, [](std::u16string_view) {},
        [&](uint32_t group) {
            // Only the first missing group is kept for the message. A malformed "$" takes
            // precedence even if it comes later: with one group, "$3 costs $" is reported for the
            // dollar at offset 9.
            if (group > groups && !refersToMissing) {
                refersToMissing = true;
                missing = group;
            }
        },
        fault);
    if (!wellFormed) {
        error = formatText(u"The replacement text has a \"$\" at offset %d that names no group; "
                           u"write \"$$\" for a dollar sign.",
                           {int(fault)});
        return false;
    }
    if (refersToMissing) {
        error = formatText(u"The replacement text refers to group %d, but the regular "
                           u"expression has %d group(s).",
                           {int(missing), int(groups)});
        return false;
    }
    return true;
}

std::u16string SearchEngine::expand(std::u16string_view text,
                                    std::u16string_view replacement) const
{
    if (!m_pattern || !m_spec.regularExpression || !m_spec.substitute)
        return std::u16string(replacement);
    std::u16string out;
    size_t fault = 0;
    const bool wellFormed = walkReplacement(
        replacement, [&](std::u16string_view piece) { out += piece; },
        [&](uint32_t group) {
            const size_t start = m_pattern->groupStart(group);
            const size_t end = m_pattern->groupEnd(group);
            // A group that took no part in the match contributes nothing, as with the unused side
            // of "(a)|(b)".
            if (start != Pcre2Pattern::kUnset && end >= start && end <= text.size())
                out += text.substr(start, end - start);
        },
        fault);
    return wellFormed ? out : std::u16string(replacement);
}

SearchEngine::Result SearchEngine::collectReplacements(std::u16string_view text, size_t from,
                                                       size_t to, std::u16string_view replacement,
                                                       std::vector<SearchReplacement> &out)
{
    out.clear();
    if (!m_pattern)
        return Result::NotFound;
    to = std::min(to, text.size());
    size_t position = from;
    bool afterEmpty = false;
    while (position <= to) {
        const Pcre2Pattern::Outcome outcome = m_pattern->match(text, position, afterEmpty);
        if (outcome == Pcre2Pattern::Outcome::LimitReached) {
            // The caller gets the full list or none, so a search that hits the limit cannot lead
            // to a half-done replace.
            out.clear();
            return Result::LimitReached;
        }
        if (outcome == Pcre2Pattern::Outcome::NoMatch)
            break;
        const size_t start = m_pattern->groupStart(0);
        const size_t end = m_pattern->groupEnd(0);
        // The first match that crosses the upper bound ends the collecting; it is not cut short to
        // fit.
        if (end > to || start > to)
            break;
        // Expanded at once, because the next match overwrites the groups. The offsets refer to the
        // unchanged text.
        out.push_back({start, end, expand(text, replacement)});
        afterEmpty = start == end;
        position = end;
    }
    return out.empty() ? Result::NotFound : Result::Found;
}

std::u16string SearchEngine::applied(std::u16string_view text,
                                     const std::vector<SearchReplacement> &replacements)
{
    std::u16string out;
    size_t kept = 0;
    size_t grown = text.size();
    for (const SearchReplacement &r : replacements)
        grown += r.replacement.size();
    out.reserve(grown);
    for (const SearchReplacement &r : replacements) {
        // Needs the replacements in ascending order without overlap, or the unsigned subtraction
        // wraps. For "one two" with 0..3 as "1" and 4..7 as "2", it copies nothing, then the
        // space, giving "1 2".
        out.append(text.substr(kept, r.start - kept));
        out += r.replacement;
        kept = r.end;
    }
    out.append(text.substr(kept));
    return out;
}

bool SearchEngine::canReplaceInUtf8()
{
    if (!m_utf8Pattern && m_pattern)
        m_utf8Pattern = Pcre2Utf8Pattern::compile(utf16ToUtf8(m_patternText), m_patternOptions);
    return m_utf8Pattern != nullptr;
}


// The bounds are byte offsets into the UTF-8 text. Chunked replacing is tried first; if it does
// not finish the job, the single pass below starts again from an empty result.
SearchEngine::Result SearchEngine::replaceInUtf8(std::string_view text, size_t from, size_t to,
                                                 std::u16string_view replacement, size_t keepApart,
                                                 Utf8ReplacedStretch &out, Stretch extent,
                                                 ReplaceAllProgress *progress)
{
    out = Utf8ReplacedStretch();
    if (!canReplaceInUtf8())
        throw Exception(u"regular expression error: the pattern cannot match UTF-8 text");
    Utf8ReplacementText written;
    if (m_spec.regularExpression && m_spec.substitute) {
        size_t fault = 0;
        const bool wellFormed = walkReplacement(
            replacement, [&](std::u16string_view piece) { written.addText(piece); },
            [&](uint32_t group) { written.pieces.emplace_back(std::string(), int64_t(group)); },
            fault);
        if (!wellFormed) {
            // Pieces gathered before the fault are thrown away and the whole replacement is
            // written literally, the same fallback as in expand.
            written = Utf8ReplacementText();
            written.addText(replacement);
        }
    } else {
        written.addText(replacement);
    }
    Pcre2Utf8Pattern &pattern = *m_utf8Pattern;
    to = std::min(to, text.size());
    from = std::min(from, to);
    Result result = Result::NotFound;
    if (replaceInChunks(text, from, to, utf16ToUtf8(m_patternText), m_patternOptions, written,
                        keepApart, extent, m_split, progress, out, result,
                        m_lastPieces) == ChunkedEnd::Done)
        return result;
    m_lastPieces = 1;
    out = Utf8ReplacedStretch();
    const bool wholeRange = extent == Stretch::WholeRange;
    size_t position = from;
    size_t kept = from; // the text up to here is in the stretch
    bool afterEmpty = false;
    if (wholeRange) {
        out.first = from;
        out.stretch.reserve(to - from + 64);
    }
    while (position <= to) {
        if (progress != nullptr) {
            // Looked at once per match in this pass, so a cancel takes effect between matches and
            // discards what was built.
            if (progress->cancelled.load(std::memory_order_relaxed)) {
                out = Utf8ReplacedStretch();
                return Result::Cancelled;
            }
            progress->position.store(position, std::memory_order_relaxed);
        }
        const Pcre2Utf8Pattern::Outcome outcome = pattern.match(text, position, afterEmpty);
        if (outcome == Pcre2Utf8Pattern::Outcome::LimitReached) {
            out = Utf8ReplacedStretch();
            return Result::LimitReached;
        }
        if (outcome == Pcre2Utf8Pattern::Outcome::NoMatch)
            break;
        const size_t start = pattern.groupStart(0);
        const size_t end = pattern.groupEnd(0);
        if (end > to || start > to)
            break;
        // Unless the whole range is wanted, the stretch begins at the first match and the text
        // before it is not copied. Replacing "ab" by "Q" in "xxabyab" gives first 2, last 7 and
        // "QyQ"; the whole range gives first 0 and "xxQyQ".
        if (out.count == 0 && !wholeRange) {
            out.first = start;
            out.stretch.reserve(to - start + 64);
        } else {
            out.stretch.append(text.substr(kept, start - kept));
        }
        const size_t before = out.stretch.size();
        written.writeTo(out.stretch, pattern, text);
        // The first keepApart matches are also recorded singly, with their source offsets and the
        // text written for each.
        if (out.firstMatches.size() < keepApart)
            out.firstMatches.push_back({start, end, out.stretch.substr(before)});
        ++out.count;
        kept = end;
        afterEmpty = start == end;
        position = end;
    }
    if (progress != nullptr)
        progress->position.store(to, std::memory_order_relaxed);
    if (out.count == 0) {
        out = Utf8ReplacedStretch();
        return Result::NotFound;
    }
    // The unchanged tail belongs to the stretch only in this mode; otherwise last stays at the end
    // of the final match.
    if (wholeRange) {
        out.stretch.append(text.substr(kept, to - kept));
        kept = to;
    }
    out.last = kept;
    return Result::Found;
}
