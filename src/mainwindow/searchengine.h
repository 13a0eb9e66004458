#pragma once

#include "foundation/pcre2pattern.h"
#include "foundation/pcre2utf8pattern.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a search looks for.
struct SearchSpec
{
    std::u16string text;
    bool caseSensitive = false;
    bool regularExpression = false;
    bool substitute = false; // with regularExpression: "$1", "${1}" and "$$" in the replacement
    bool wholeWords = false;
};

// One match to replace: units start..end of the text become replacement.
struct SearchReplacement
{
    size_t start = 0;
    size_t end = 0;
    std::u16string replacement;
};

// One match of a replace-all in UTF-8 text: bytes start..end become replacement (UTF-8).
struct Utf8Replacement
{
    size_t start = 0;
    size_t end = 0;
    std::string replacement;
};

// A replace-all made in UTF-8 text with LF breaks: bytes first..last of the text (from the
// first match's start to the last one's end, or the whole range searched) become stretch.
struct Utf8ReplacedStretch
{
    size_t first = 0;
    size_t last = 0;
    std::string stretch;
    size_t count = 0; // replacements made
    // The first matches, as many as were asked for, each on its own.
    std::vector<Utf8Replacement> firstMatches;
};

// How far a replace-all running on another thread has come, and whether it is to stop.
struct ReplaceAllProgress
{
    std::atomic<size_t> position{0}; // bytes of the text passed
    std::atomic<bool> cancelled{false};
};

// How a replace-all in a long UTF-8 text is split over threads.
struct ReplaceSplit
{
    size_t minimumPiece = size_t(1) << 20; // bytes of text a thread takes at least
    unsigned threads = 0;                  // 0: the processors this process may run on
};

// Finds and replaces in UTF-16 text on PCRE2 (with its JIT); plain texts are matched as
// themselves. Offsets are UTF-16 units. A pattern that backtracks without end stops at
// PCRE2's limits and reports LimitReached; an empty match is stepped over, so a global
// replace of "x*" or "^" ends.
class SearchEngine
{
public:
    enum class Result { Found, NotFound, LimitReached, Cancelled };
    // What the stretch of a replace-all in UTF-8 covers.
    enum class Stretch { FirstToLastMatch, WholeRange };

    // False, with the reason (PCRE2's, with the offset in the pattern), for a bad pattern or
    // an empty text.
    [[nodiscard]] bool prepare(const SearchSpec &spec, std::u16string &error);
    const SearchSpec &spec() const { return m_spec; }

    // The first match starting at or after from.
    Result findForward(std::u16string_view text, size_t from, size_t &start, size_t &end);
    // The last match that ends at or before from.
    Result findBackward(std::u16string_view text, size_t from, size_t &start, size_t &end);

    // False, with the reason, for a replacement that names a group the pattern lacks.
    [[nodiscard]] bool checkReplacement(std::u16string_view replacement,
                                        std::u16string &error) const;
    // The replacement of the last match found: its groups filled in when substituting.
    std::u16string expand(std::u16string_view text, std::u16string_view replacement) const;
    // Every match within from..to, in order, with its replacement.
    Result collectReplacements(std::u16string_view text, size_t from, size_t to,
                               std::u16string_view replacement,
                               std::vector<SearchReplacement> &out);

    // Whether replaceInUtf8 can run (the pattern compiled for UTF-8 as well).
    bool canReplaceInUtf8();
    // Every match within bytes from..to of UTF-8 text with LF breaks replaced in one pass,
    // without the text ever held in UTF-16; the same matches and replacements as
    // collectReplacements on its UTF-16 form (a CR in the replacement becomes a line break,
    // as the text keeps them). Also keeps the first keepApart matches on their own. With
    // progress, tells how far it came and stops (Cancelled, nothing found) when told to. A long
    // range is matched by threads over pieces of it where that gives the same result.
    Result replaceInUtf8(std::string_view text, size_t from, size_t to,
                         std::u16string_view replacement, size_t keepApart,
                         Utf8ReplacedStretch &out, Stretch extent = Stretch::FirstToLastMatch,
                         ReplaceAllProgress *progress = nullptr);

    // How replaceInUtf8 splits a long range (tests make the pieces small).
    void setSplit(const ReplaceSplit &split) { m_split = split; }
    // The pieces the last replaceInUtf8 was matched in (1: in one pass).
    size_t lastPieces() const { return m_lastPieces; }

    // The text with the replacements (in order, not overlapping) made.
    static std::u16string applied(std::u16string_view text,
                                  const std::vector<SearchReplacement> &replacements);

private:
    SearchSpec m_spec;
    std::unique_ptr<Pcre2Pattern> m_pattern;
    std::u16string m_patternText;
    uint32_t m_patternOptions = 0;
    std::unique_ptr<Pcre2Utf8Pattern> m_utf8Pattern; // made when first needed
    ReplaceSplit m_split;
    size_t m_lastPieces = 0;
};
