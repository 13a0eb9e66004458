/*
 * Cuts a text into words on ICU's word boundaries and hands them out one at a time. setText finds
 * the words up front and stores them as offset pairs; next then walks that list, puts each word to
 * the skip test and reports the characters it passes to the observer. setText has to run before
 * next, because next reads the stored text, the word list and the examined position that setText
 * resets.
 */
#include "app/spelling/wordsplitter.h"

#include "platform/charclass.h"

#include <unicode/ubrk.h>

#include <climits>

std::unique_ptr<WordSplitter> WordSplitter::create()
{
    UErrorCode status = U_ZERO_ERROR;
    // The root rules: word boundaries must not follow the process locale.
    UBreakIterator *iterator = ubrk_open(UBRK_WORD, "root", nullptr, 0, &status);
    if (U_FAILURE(status) || !iterator) {
        if (iterator)
            ubrk_close(iterator);
        return nullptr;
    }
    return std::unique_ptr<WordSplitter>(new WordSplitter(iterator));
}

WordSplitter::WordSplitter(UBreakIterator *iterator) : m_iterator(iterator)
{
}

WordSplitter::~WordSplitter()
{
    ubrk_close(m_iterator);
}

bool WordSplitter::setText(std::u16string_view text)
{
    m_words.clear();
    m_nextWord = 0;
    m_position = 0;
    m_text.assign(text);
    // ICU takes the length as an int32_t, so a longer text is refused. The splitter is then left
    // empty, and next returns an empty view at once.
    if (m_text.size() > static_cast<size_t>(INT32_MAX)) {
        m_text.clear();
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(m_iterator, m_text.data(), static_cast<int32_t>(m_text.size()), &status);
    if (U_FAILURE(status)) {
        m_text.clear();
        return false;
    }
    int32_t start = ubrk_first(m_iterator);
    for (int32_t end = ubrk_next(m_iterator); end != UBRK_DONE;
         start = end, end = ubrk_next(m_iterator)) {
        // Segments with a status below this limit are spaces and punctuation, which stay out of
        // the word list.
        if (ubrk_getRuleStatus(m_iterator) >= UBRK_WORD_NONE_LIMIT)
            addWord(static_cast<size_t>(start), static_cast<size_t>(end));
    }
    // Nothing refers into ICU's copy of the text after this; release it.
    ubrk_setText(m_iterator, u"", 0, &status);
    return true;
}

void WordSplitter::addWord(size_t start, size_t end)
{
    size_t piece = start;
    // Runs one step past the last character so that the final piece is stored too. "a__b" gives
    // (0, 1) and (3, 4); the empty piece between the underscores is dropped.
    for (size_t i = start; i <= end; ++i) {
        if (i == end || m_text[i] == u'_' || m_text[i] == u'&') {
            if (i > piece)
                m_words.emplace_back(piece, i);
            piece = i + 1;
        }
    }
}

std::u16string_view WordSplitter::next(const SkipTest &skip, const Observer &observer)
{
    while (m_nextWord < m_words.size()) {
        const auto [start, end] = m_words[m_nextWord++];
        const std::u16string_view word(m_text.data() + start, end - start);
        if (skip && skip(word, tokenAround(start, end))) {
            examine(end, observer);
            continue;
        }
        const size_t following =
            m_nextWord < m_words.size() ? m_words[m_nextWord].first : m_text.size();
        examine(following, observer);
        return word;
    }
    examine(m_text.size(), observer);
    return {};
}

void WordSplitter::examine(size_t end, const Observer &observer)
{
    if (observer) {
        for (size_t i = m_position; i < end; ++i)
            observer(m_text[i]);
    }
    // The position only moves forward, so no character of a text is reported twice.
    if (end > m_position)
        m_position = end;
}

std::u16string_view WordSplitter::tokenAround(size_t start, size_t end) const
{
    while (start > 0 && !isSpaceChar(m_text[start - 1]))
        --start;
    while (end < m_text.size() && !isSpaceChar(m_text[end]))
        ++end;
    return std::u16string_view(m_text.data() + start, end - start);
}
