/*
 * Runs a SearchEngine through searches and replacements and compares the outcome with results
 * written out by hand or reached in a second way. A spec from plain or regex goes to prepare; the
 * same engine then searches UTF-16 text with collectReplacements and the find calls, or UTF-8
 * bytes with replaceInUtf8. The UTF-16 list is the measure for the byte pass within bounds, and
 * the one-pass byte result is the measure for the pass split over threads. Offsets come in two
 * units, UTF-16 units and bytes, and have to be converted before they are compared.
 */
#include "mainwindow/searchengine.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>

namespace {

std::string utf8(std::u16string_view text)
{
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

// One replace-all: count is the number of matches, and 0 also means that NotFound is the expected
// result. The expected text keeps a CR LF from the replacement, which the byte pass turns into LF.
struct ReplaceCase
{
    const char16_t *text;
    SearchSpec spec;
    const char16_t *replacement;
    const char16_t *expected;
    size_t count;
};

SearchSpec plain(const char16_t *text, bool caseSensitive = false, bool wholeWords = false)
{
    SearchSpec spec;
    spec.text = text;
    spec.caseSensitive = caseSensitive;
    spec.wholeWords = wholeWords;
    return spec;
}

// With substitute off the pattern is still an expression but the replacement is literal, so john
// smith becomes $2 instead of smith.
SearchSpec regex(const char16_t *text, bool substitute = true)
{
    SearchSpec spec;
    spec.text = text;
    spec.regularExpression = true;
    spec.substitute = substitute;
    spec.caseSensitive = true;
    return spec;
}

} // namespace

TEST(SearchEngine, ReplacesEveryMatchAndCountsThem)
{
    // For x* on xxa the matches are xx from 0 to 2, an empty one at 2 before the a, and an empty
    // one at 3 at the end, which makes three dashes. With a? the step after an empty match has to
    // pass both units of the emoji's surrogate pair, or a dash would land inside the character.
    const ReplaceCase cases[] = {
        {u"a cat, A CAT, concat", plain(u"cat"), u"dog", u"a dog, A dog, condog", 3},
        {u"a cat, A CAT, concat", plain(u"cat", true), u"dog", u"a dog, A CAT, condog", 2},
        {u"a cat, A CAT, concat", plain(u"cat", false, true), u"dog", u"a dog, A dog, concat", 2},
        {u"1+1=2 (a.b)", plain(u"(a.b)"), u"[x]", u"1+1=2 [x]", 1},
        {u"1+1=2", plain(u"1+1"), u"$1", u"$1=2", 1},
        {u"john smith", regex(u"(\\w+) (\\w+)"), u"$2, ${1} $$", u"smith, john $", 1},
        {u"john smith", regex(u"(\\w+) (\\w+)", false), u"$2", u"$2", 1},
        // An empty match steps on, so these end.
        {u"xxa", regex(u"x*"), u"-", u"--a-", 3},
        {u"one\ntwo\n", regex(u"^"), u"> ", u"> one\n> two\n", 2},
        {u"\U0001F600a\U0001F600", regex(u"a?"), u"-", u"-\U0001F600--\U0001F600-", 4},
        {u"caf\u00E9 CAF\u00C9", plain(u"caf\u00E9"), u"tea", u"tea tea", 2},
        {u"no match here", plain(u"zzz"), u"y", u"no match here", 0},
        // Matches at both ends, a replacement with CR LF (the text keeps LF), text around
        // characters of two, three and four bytes.
        {u"the end the", plain(u"the", true, true), u"a\r\nb", u"a\r\nb end a\r\nb", 2},
        {u"x\u00E9\u20AC\U0001F600x", regex(u"x"), u"\u00E9",
         u"\u00E9\u00E9\u20AC\U0001F600\u00E9", 2},
        {u"\u00E9t\u00E9 \u00C9T\u00C9", plain(u"\u00E9t\u00E9", false, true), u"x", u"x x", 2},
        {u"ab\ncd", regex(u"$"), u"!", u"ab!\ncd!", 2},
        {u"a1b22", regex(u"(\\d+)"), u"<$1>", u"a<1>b<22>", 2},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(utf8(c.text) + " / " + utf8(c.spec.text));
        SearchEngine engine;
        std::u16string error;
        ASSERT_TRUE(engine.prepare(c.spec, error)) << utf8(error);
        // Has to follow prepare, since references such as $2 are checked against the groups of the
        // prepared pattern.
        ASSERT_TRUE(engine.checkReplacement(c.replacement, error)) << utf8(error);
        std::vector<SearchReplacement> replacements;
        const std::u16string_view text(c.text);
        const SearchEngine::Result result =
            engine.collectReplacements(text, 0, text.size(), c.replacement, replacements);
        EXPECT_EQ(result, c.count > 0 ? SearchEngine::Result::Found : SearchEngine::Result::NotFound);
        EXPECT_EQ(replacements.size(), c.count);
        EXPECT_EQ(utf8(SearchEngine::applied(text, replacements)), utf8(c.expected));

        // The same replace-all over the text's UTF-8 bytes, in one pass; line breaks as the
        // document keeps them.
        const std::string expected = QString::fromStdU16String(c.expected)
                                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                         .toStdString();
        const std::string bytes = utf8(text);
        // The 1 passed below caps firstMatches, not count: with 3 matches, count is 3 and
        // firstMatches holds one.
        Utf8ReplacedStretch found;
        ASSERT_TRUE(engine.canReplaceInUtf8());
        EXPECT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), c.replacement, 1, found), result);
        EXPECT_EQ(found.count, c.count);
        EXPECT_EQ(found.firstMatches.size(), std::min<size_t>(c.count, 1));
        if (found.count > 0) {
            // The stretch takes the place of the bytes from first to last, so the untouched head
            // and tail are put back around it.
            EXPECT_EQ(bytes.substr(0, found.first) + found.stretch + bytes.substr(found.last),
                      expected);
        }
        // The stretch of the whole range searched is the whole replaced text.
        Utf8ReplacedStretch whole;
        EXPECT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), c.replacement, 0, whole,
                                       SearchEngine::Stretch::WholeRange),
                  result);
        EXPECT_EQ(whole.count, c.count);
        if (whole.count > 0) {
            EXPECT_EQ(whole.first, 0u);
            EXPECT_EQ(whole.last, bytes.size());
            EXPECT_EQ(whole.stretch, expected);
        }
    }
}

// Within part of the text the UTF-8 pass finds what the UTF-16 one finds, context included.
TEST(SearchEngine, ReplacesInUtf8WithinBoundsAsInUtf16)
{
    const std::u16string text = u"\u00E9a the, \U0001F600the\u20ACthe the";
    SearchEngine engine;
    std::u16string error;
    ASSERT_TRUE(engine.prepare(plain(u"the", true, true), error));
    const std::string bytes = utf8(text);
    // Turns a UTF-16 offset into a byte offset by measuring the converted prefix: unit 3, the
    // first t, is byte 4, because the accented letter at the start takes two bytes.
    const auto byteOf = [&](size_t unit) { return utf8(text.substr(0, unit)).size(); };
    // Steps of 3 and 5 give empty ranges, bounds inside words and the text's end: 3 to 8 covers
    // the first word searched for, while 0 to 5 cuts it off before its last letter.
    for (size_t from = 0; from <= text.size(); from += 3) {
        for (size_t to = from; to <= text.size(); to += 5) {
            // A bound between the halves of a surrogate pair has no byte offset to match it, so
            // unit 9 is skipped. As from can equal the size, it is clamped before the read.
            if (QChar::isLowSurrogate(text[std::min(from, text.size() - 1)]) ||
                (to < text.size() && QChar::isLowSurrogate(text[to])))
                continue;
            std::vector<SearchReplacement> replacements;
            engine.collectReplacements(text, from, to, u"\u00C5", replacements);
            Utf8ReplacedStretch found;
            // The cap of 100 is above the number of matches in this text, which lets the loop
            // below index firstMatches up to count.
            engine.replaceInUtf8(bytes, byteOf(from), byteOf(to), u"\u00C5", 100, found);
            ASSERT_EQ(found.count, replacements.size()) << from << ".." << to;
            for (size_t i = 0; i < replacements.size(); ++i) {
                EXPECT_EQ(found.firstMatches[i].start, byteOf(replacements[i].start));
                EXPECT_EQ(found.firstMatches[i].end, byteOf(replacements[i].end));
                EXPECT_EQ(found.firstMatches[i].replacement, "\xC3\x85");
            }
            Utf8ReplacedStretch whole;
            engine.replaceInUtf8(bytes, byteOf(from), byteOf(to), u"\u00C5", 0, whole,
                                 SearchEngine::Stretch::WholeRange);
            if (!replacements.empty()) {
                // WholeRange reports the searched bounds even where the matches lie further in.
                EXPECT_EQ(whole.first, byteOf(from));
                EXPECT_EQ(whole.last, byteOf(to));
                EXPECT_EQ(bytes.substr(0, whole.first) + whole.stretch + bytes.substr(whole.last),
                          utf8(SearchEngine::applied(text, replacements)))
                    << from << ".." << to;
            }
        }
    }
}

TEST(SearchEngine, FindsForwardAndBackward)
{
    SearchEngine engine;
    std::u16string error;
    ASSERT_TRUE(engine.prepare(plain(u"ab"), error));
    const std::u16string_view text = u"ab ab ab";
    size_t start = 0;
    size_t end = 0;
    // The matches start at 0, 3 and 6. A search from 1 passes over the first, which starts before
    // it, and gives 3 to 5 with the end exclusive.
    ASSERT_EQ(engine.findForward(text, 1, start, end), SearchEngine::Result::Found);
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 5u);
    // Backward, a match has to end at or before the offset: 3 to 5 fits an offset of 5, at 4 the
    // match from 0 to 2 is the nearest that fits, and at 1 none does.
    ASSERT_EQ(engine.findBackward(text, 5, start, end), SearchEngine::Result::Found);
    EXPECT_EQ(start, 3u);
    ASSERT_EQ(engine.findBackward(text, 4, start, end), SearchEngine::Result::Found);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(engine.findBackward(text, 1, start, end), SearchEngine::Result::NotFound);
    EXPECT_EQ(engine.findForward(text, 7, start, end), SearchEngine::Result::NotFound);
}

TEST(SearchEngine, RefusesBadPatternsAndReplacementsWithTheirReason)
{
    SearchEngine engine;
    std::u16string error;
    EXPECT_FALSE(engine.prepare(regex(u"a(b"), error));
    EXPECT_NE(error.find(u"missing closing parenthesis"), std::u16string::npos) << utf8(error);
    EXPECT_NE(error.find(u"offset 3"), std::u16string::npos) << utf8(error);
    EXPECT_FALSE(engine.prepare(plain(u""), error));

    // The engine can be prepared again after a refusal; the replacements below are judged against
    // this pattern's two groups.
    ASSERT_TRUE(engine.prepare(regex(u"(a)(b)"), error));
    // A doubled dollar is an escaped one, so $$9 names no group and passes, while $9 and $3 name
    // groups the pattern lacks. An unclosed brace, a letter after the dollar and a dollar at the
    // end are refused too.
    const struct
    {
        const char16_t *replacement;
        bool accepted;
    } replacements[] = {
        {u"$2$1", true}, {u"${2}", true}, {u"$$9", true}, {u"$9", false},
        {u"$3", false},  {u"${1", false}, {u"$x", false}, {u"cost: $", false},
    };
    for (const auto &r : replacements) {
        SCOPED_TRACE(utf8(r.replacement));
        EXPECT_EQ(engine.checkReplacement(r.replacement, error), r.accepted) << utf8(error);
    }
    // Repeated because error must hold the message about $9, and the last replacement refused in
    // the loop was another one.
    EXPECT_FALSE(engine.checkReplacement(u"$9", error));
    EXPECT_NE(error.find(u"group 9"), std::u16string::npos) << utf8(error);
}

// A pattern that backtracks without end stops at the limits instead of hanging.
TEST(SearchEngine, CatastrophicBacktrackingStopsAtTheLimit)
{
    SearchEngine engine;
    std::u16string error;
    ASSERT_TRUE(engine.prepare(regex(u"(a+)+$"), error));
    // The b keeps $ from matching after the run of a, and 40 letters can be divided among the
    // repeated groups in 2^39 ways, all of which fail.
    const std::u16string text = std::u16string(40, u'a') + u"b";
    std::vector<SearchReplacement> replacements;
    EXPECT_EQ(engine.collectReplacements(text, 0, text.size(), u"x", replacements),
              SearchEngine::Result::LimitReached);
    EXPECT_TRUE(replacements.empty());
    const std::string bytes = utf8(text);
    Utf8ReplacedStretch found;
    EXPECT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), u"x", 10, found),
              SearchEngine::Result::LimitReached);
    EXPECT_EQ(found.count, 0u);
    EXPECT_TRUE(found.stretch.empty());
}

// A replace-all told to stop stops, with nothing found; else it tells how far it came.
TEST(SearchEngine, AReplaceAllInUtf8StopsWhenCancelled)
{
    SearchEngine engine;
    std::u16string error;
    ASSERT_TRUE(engine.prepare(plain(u"a", true, false), error));
    const std::string bytes = "a b a b a";
    ReplaceAllProgress progress;
    Utf8ReplacedStretch found;
    EXPECT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), u"x", 0, found,
                                   SearchEngine::Stretch::WholeRange, &progress),
              SearchEngine::Result::Found);
    EXPECT_EQ(found.stretch, "x b x b x");
    EXPECT_EQ(progress.position.load(), bytes.size());
    // found still holds the three replacements of the first run, so the checks below also need the
    // cancelled run to clear it.
    progress.cancelled = true;
    EXPECT_EQ(engine.replaceInUtf8(bytes, 0, bytes.size(), u"x", 0, found,
                                   SearchEngine::Stretch::WholeRange, &progress),
              SearchEngine::Result::Cancelled);
    EXPECT_EQ(found.count, 0u);
    EXPECT_TRUE(found.stretch.empty());
}

// A long replace-all is matched by threads over pieces of the text that start at line starts;
// whatever the pieces, the result is the one pass's, byte for byte: matches that reach over a
// piece's start, empty matches at piece starts, look-behinds and look-aheads over line breaks,
// groups, characters of several bytes, parts of the text, both kinds of stretch.
TEST(SearchEngine, AReplaceAllSplitOverThreadsGivesWhatOnePassGives)
{
    std::string text;
    const char *lines[] = {"the quick brown fox\n", "\n", "xx the\u00E9 \u20AC the\n",
                           "\U0001F600 other the\n", "\n", "\n", "then the end\n", "tail"};
    // Only the first seven lines repeat; the eighth has no line break and closes the text, so the
    // last line ends without one.
    for (int i = 0; i < 40; ++i)
        text += lines[i % 7];
    text += lines[7];
    // splits is false for patterns that can match from one line into a later one, and for those
    // with \G or a (* verb, which depend on where a search starts or how it moves on.
    const struct
    {
        SearchSpec spec;
        const char16_t *replacement;
        bool splits; // the pieces' matching is always taken
    } cases[] = {
        {plain(u"the", true, true), u"a", true},
        {plain(u"\u20AC"), u"EUR", true},
        {regex(u"x*"), u"-", true},
        {regex(u"^"), u"> ", true},
        {regex(u"$"), u"!", true},
        {regex(u"(\\w+) (\\w+)"), u"$2 $1", true},
        {regex(u"(?<=\\n)t"), u"T", true},
        {regex(u"t(?=he\\n)"), u"T", true},
        {regex(u"\\n"), u" ", true},
        {regex(u"e\\nt"), u"E_T", false},
        {regex(u"\\s+"), u"_", false},
        {regex(u"\\n\\n[^x]*"), u"|", false},
        {regex(u"\\Gt|e"), u"#", false},
        {regex(u"(*SKIP)the|e"), u"#", false},
    };
    // Byte ranges: the whole text, one from inside quick to inside tail, and one from the second
    // line's start to just before the last line break. All bounds lie between characters.
    const struct
    {
        size_t from;
        size_t to;
    } ranges[] = {{0, text.size()}, {7, text.size() - 3}, {text.find('\n') + 1, text.rfind('\n')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.spec.text));
        SearchEngine onePass;
        SearchEngine split;
        std::u16string error;
        ASSERT_TRUE(onePass.prepare(c.spec, error)) << utf8(error);
        ASSERT_TRUE(split.prepare(c.spec, error));
        // One thread and a minimum piece of 2^30, far beyond this text's length, keep the
        // reference engine at a single pass.
        onePass.setSplit({size_t(1) << 30, 1});
        for (const auto &range : ranges) {
            for (const ReplaceSplit pieces : {ReplaceSplit{1, 2}, ReplaceSplit{7, 5}, ReplaceSplit{64, 16}}) {
                for (const auto extent :
                     {SearchEngine::Stretch::FirstToLastMatch, SearchEngine::Stretch::WholeRange}) {
                    SCOPED_TRACE(std::to_string(range.from) + ".." + std::to_string(range.to) +
                                 " pieces of " + std::to_string(pieces.minimumPiece) + " over " +
                                 std::to_string(pieces.threads));
                    Utf8ReplacedStretch expected;
                    const SearchEngine::Result result = onePass.replaceInUtf8(
                        text, range.from, range.to, c.replacement, 3, expected, extent);
                    split.setSplit(pieces);
                    Utf8ReplacedStretch found;
                    ReplaceAllProgress progress;
                    // The cap of 3 applies to the joined result, so firstMatches must hold the
                    // first three of the whole range in text order, not three from each piece.
                    EXPECT_EQ(split.replaceInUtf8(text, range.from, range.to, c.replacement, 3,
                                                  found, extent, &progress),
                              result);
                    EXPECT_EQ(found.count, expected.count);
                    EXPECT_EQ(found.first, expected.first);
                    EXPECT_EQ(found.last, expected.last);
                    EXPECT_EQ(found.stretch, expected.stretch);
                    ASSERT_EQ(found.firstMatches.size(), expected.firstMatches.size());
                    for (size_t i = 0; i < found.firstMatches.size(); ++i) {
                        EXPECT_EQ(found.firstMatches[i].start, expected.firstMatches[i].start);
                        EXPECT_EQ(found.firstMatches[i].end, expected.firstMatches[i].end);
                        EXPECT_EQ(found.firstMatches[i].replacement,
                                  expected.firstMatches[i].replacement);
                    }
                    // The position is an offset in the text, not a length, so it ends at range.to
                    // even when the range starts after 0.
                    EXPECT_EQ(progress.position.load(), range.to);
                    // The pieces' own result is taken where the pattern allows it.
                    const std::u16string_view pattern(c.spec.text);
                    if (c.splits) {
                        EXPECT_GT(split.lastPieces(), 1u);
                    } else if (pattern.find(u"(*") != pattern.npos ||
                               pattern.find(u"\\G") != pattern.npos) {
                        // These patterns have to stay in one piece. For the others marked false,
                        // such as \s+, the number of pieces is left open and the equal result is
                        // what counts.
                        EXPECT_EQ(split.lastPieces(), 1u);
                    }
                }
            }
        }
    }
}
