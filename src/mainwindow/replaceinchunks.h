#pragma once

#include "mainwindow/searchengine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Pcre2Utf8Pattern;

// A replacement text ready to be written many times: UTF-8 pieces with LF breaks, between them
// the groups to copy (-1 for none).
struct Utf8ReplacementText
{
    std::vector<std::pair<std::string, int64_t>> pieces;

    void addText(std::u16string_view text);
    // Appends the replacement of the last match of pattern in text.
    void writeTo(std::string &into, const Pcre2Utf8Pattern &pattern, std::string_view text) const;
};

// What replaceInChunks came to.
enum class ChunkedEnd { Done, TooShort, Unsure };

// A replace-all of pattern (its text and options, compiled again for each thread) within bytes
// from..to of text, exactly as one pass from from to to would make it (SearchEngine::
// replaceInUtf8), made by threads over pieces of the range that start at line starts. Each
// piece's matching starts afresh at its start; where that might differ from the one pass (a
// match reaching into the next piece, a piece's first match not the one the pass would find
// next, a pattern that depends on where matching began, a match or depth limit reached) the
// result is Unsure and nothing is made. TooShort: the range is too short to split. Done:
// result and out as replaceInUtf8 gives them (Cancelled when progress said so); pieces: how
// many.
ChunkedEnd replaceInChunks(std::string_view text, size_t from, size_t to,
                           std::string_view pattern, uint32_t options,
                           const Utf8ReplacementText &written, size_t keepApart,
                           SearchEngine::Stretch extent, const ReplaceSplit &split,
                           ReplaceAllProgress *progress, Utf8ReplacedStretch &out,
                           SearchEngine::Result &result, size_t &pieces);
