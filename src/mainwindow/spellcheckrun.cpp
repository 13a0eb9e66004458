/*
 * Walks the words of a document's text and stops at those the checker rejects. The walk runs over
 * a private copy of the text, so each replacement has to reach the document, the copy and the word
 * walker, in that order, or later offsets would no longer fit. The user's choices act on the
 * current word and then call findNext, which also applies earlier "change all" choices without
 * stopping.
 */
#include "mainwindow/spellcheckrun.h"

#include "app/spelling/spellchecker.h"
#include "model/editdocument.h"

#include <algorithm>

// m_words is built from m_text, so m_text must stay declared before it. The isInsideTag test lets
// a range that starts in the middle of a tag be recognised as such.
SpellCheckRun::SpellCheckRun(EditDocument &document, SpellChecker &checker, int32_t start,
                             int32_t end)
    : m_document(document), m_checker(checker), m_text(document.text()),
      m_words(m_text, start, end, MarkupWords::isInsideTag(m_text, start))
{
}

bool SpellCheckRun::accepts(const TextWord &word, std::u16string_view token)
{
    const std::u16string_view text = std::u16string_view(m_text).substr(
        static_cast<size_t>(word.offset), static_cast<size_t>(word.length));
    if (m_checker.isIgnoredBeforeCheck(text, token))
        return true;
    return m_checker.isWordAcceptable(text) || m_checker.isIgnoredAfterCheck(text);
}

bool SpellCheckRun::findNext()
{
    m_current.reset();
    TextWord word;
    while (m_words.next(word)) {
        // Counts accepted and automatically changed words too, not just those the run stops at.
        ++m_wordsChecked;
        if (accepts(word, m_words.tokenAround(word)))
            continue;
        Misspelling found;
        found.offset = word.offset;
        found.word = m_text.substr(static_cast<size_t>(word.offset),
                                   static_cast<size_t>(word.length));
        // The lookup is exact, so a choice made for "teh" does not cover "Teh". The word becomes
        // current only for the moment, because replaceCurrent works on m_current.
        if (const auto automatic = m_changeAll.find(found.word); automatic != m_changeAll.end()) {
            m_current = found;
            replaceCurrent(automatic->second);
            m_current.reset();
            continue;
        }
        m_current = std::move(found);
        return true;
    }
    return false;
}

std::u16string SpellCheckRun::context(int32_t &wordStart) const
{
    wordStart = 0;
    if (!m_current)
        return {};
    constexpr size_t kReach = 60;
    const size_t offset = static_cast<size_t>(m_current->offset);
    // Reaches up to 60 units back but not past the start of the line. For a word at 100 this gives
    // 40; a line break at 70 moves it to 71, and wordStart becomes 29.
    size_t start = offset > kReach ? offset - kReach : 0;
    const size_t lineStart = m_text.rfind(u'\n', offset == 0 ? 0 : offset - 1);
    // The last test matters at offset 0, where the backward search looks at position 0 itself.
    if (lineStart != std::u16string::npos && lineStart + 1 > start && lineStart < offset)
        start = lineStart + 1;
    size_t end = std::min(m_text.size(), offset + m_current->word.size() + kReach);
    const size_t lineEnd = m_text.find(u'\n', offset);
    if (lineEnd != std::u16string::npos && lineEnd < end)
        end = lineEnd;
    wordStart = static_cast<int32_t>(offset - start);
    return m_text.substr(start, end - start);
}

bool SpellCheckRun::ignore()
{
    return findNext();
}

bool SpellCheckRun::ignoreAll()
{
    if (m_current)
        m_checker.ignoreForRun(m_current->word);
    return findNext();
}

bool SpellCheckRun::add()
{
    if (m_current)
        m_checker.addUserWord(m_current->word);
    return findNext();
}

bool SpellCheckRun::change(std::u16string_view replacement)
{
    if (m_current)
        replaceCurrent(replacement);
    // The run moves on even if the replacement failed; m_changeFailed keeps the failure for the
    // caller.
    return findNext();
}

bool SpellCheckRun::changeAll(std::u16string_view replacement)
{
    if (m_current) {
        m_changeAll[m_current->word] = std::u16string(replacement);
        replaceCurrent(replacement);
    }
    return findNext();
}

bool SpellCheckRun::replaceCurrent(std::u16string_view replacement)
{
    const int32_t offset = m_current->offset;
    const auto length = static_cast<int32_t>(m_current->word.size());
    // An identical replacement makes no edit, adds no undo step and is not counted.
    if (replacement == m_current->word)
        return true;
    m_document.beginCompoundEdit();
    const bool done = m_document.removeText(offset, length) &&
                      m_document.insertText(offset, replacement);
    m_document.endCompoundEdit();
    if (!done) {
        m_changeFailed = true;
        return false;
    }
    m_text.replace(static_cast<size_t>(offset), static_cast<size_t>(length), replacement);
    const auto inserted = static_cast<int32_t>(replacement.size());
    // Continues behind the new text and passes on the change in length. Replacing "teh" at 10 with
    // "their" resumes at 15 with a shift of 2.
    m_words.resume(m_text, offset + inserted, inserted - length);
    ++m_changes;
    return true;
}
