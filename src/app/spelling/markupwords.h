#pragma once

#include <cstdint>
#include <string_view>

// One word of a text: where it starts and how long it is, in UTF-16 units.
struct TextWord
{
    int32_t offset = 0;
    int32_t length = 0;
};

// Hands out the words of a page that a reader sees: tags, comments, the content of script and
// style elements and character references are passed over. A word is a run of letters and
// digits, with an apostrophe inside it ("don't"). The text must outlive the scanner.
class MarkupWords
{
public:
    // Longer runs are no words anyone could check; they are passed over whole.
    static constexpr int32_t kLongestWord = 100;

    // Scans [start, end) of text (end -1: to the end); inTag: start is inside a tag.
    MarkupWords(std::u16string_view text, int32_t start = 0, int32_t end = -1, bool inTag = false);

    // The next word; false at the end.
    bool next(TextWord &word);
    // Goes on at position of a text that replaced the old one (the part before position kept
    // its markup state); end moves by delta.
    void resume(std::u16string_view text, int32_t position, int32_t delta);
    // The white-space delimited run around the word (addresses are judged on it).
    std::u16string_view tokenAround(const TextWord &word) const;
    int32_t position() const { return static_cast<int32_t>(m_position); }

    // Whether position lies inside a tag, judged from the last '<' or '>' before it within the
    // given distance. For a scan that starts in the middle of a page.
    static bool isInsideTag(std::u16string_view text, int32_t position, int32_t lookBack = 4096);

private:
    void skipTag();
    void skipPast(std::u16string_view closing);
    bool skipReference();
    void skipElementContent(std::u16string_view name);

    std::u16string_view m_text;
    size_t m_position = 0;
    size_t m_end = 0;
};
