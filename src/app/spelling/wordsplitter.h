#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct UBreakIterator;

// Splits a text into words on ICU word boundaries. Words are the segments ICU counts as
// letters, numbers or ideographs, cut again at '_' and '&', so neither ever appears inside a
// word. One splitter holds one text at a time; setText replaces it.
class WordSplitter
{
public:
    // Told of every character a fetch examines.
    using Observer = std::function<void(char16_t)>;
    // True when a word is to be skipped; token is the white-space delimited run that holds it.
    using SkipTest = std::function<bool(std::u16string_view word, std::u16string_view token)>;

    // Null when ICU cannot make a word-break iterator.
    static std::unique_ptr<WordSplitter> create();
    WordSplitter(const WordSplitter &) = delete;
    WordSplitter &operator=(const WordSplitter &) = delete;
    ~WordSplitter();

    // Starts over at the beginning of the text.
    [[nodiscard]] bool setText(std::u16string_view text);
    // The next word that skip does not reject; empty at the end of the text. A fetch examines
    // the characters from where the last one stopped through the word and the separators that
    // follow it, so the next fetch begins where the next word begins. The view stays valid
    // until the next setText.
    std::u16string_view next(const SkipTest &skip, const Observer &observer);

private:
    explicit WordSplitter(UBreakIterator *iterator);
    void examine(size_t end, const Observer &observer);
    std::u16string_view tokenAround(size_t start, size_t end) const;
    void addWord(size_t start, size_t end);

    UBreakIterator *m_iterator; // owned
    std::u16string m_text;
    std::vector<std::pair<size_t, size_t>> m_words; // [start, end) in UTF-16 units
    size_t m_nextWord = 0;
    size_t m_position = 0; // first character not yet examined
};
