#pragma once

#include "app/spelling/markupwords.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class EditDocument;
class SpellChecker;

// One spell check of a document's text: walks its words (tags skipped) and stops at each one
// the checker does not accept, for the user to ignore, change or add. Changes go into the
// document, one undo step each. Plain logic: the dialog drives it.
class SpellCheckRun
{
public:
    struct Misspelling
    {
        int32_t offset = 0; // in the document, UTF-16 units
        std::u16string word;
    };

    // Checks [start, end) of the document (end -1: to its end). Both must outlive the run.
    SpellCheckRun(EditDocument &document, SpellChecker &checker, int32_t start = 0,
                  int32_t end = -1);

    // Moves on to the next misspelled word; false at the end of the range.
    bool findNext();
    // The word found last; none before the first find and after the end.
    const std::optional<Misspelling> &current() const { return m_current; }
    // The sentence around the current word (at most about a line's worth), and where the word
    // starts in it.
    std::u16string context(int32_t &wordStart) const;

    // What the user can do with the current word; each moves on to the next one.
    bool ignore();
    bool ignoreAll();
    bool change(std::u16string_view replacement);
    bool changeAll(std::u16string_view replacement);
    bool add();

    int32_t wordsChecked() const { return m_wordsChecked; }
    int32_t changesMade() const { return m_changes; }
    // False when a change could not be made (a read-only document).
    bool changesFailed() const { return m_changeFailed; }

private:
    bool accepts(const TextWord &word, std::u16string_view token);
    bool replaceCurrent(std::u16string_view replacement);

    EditDocument &m_document;
    SpellChecker &m_checker;
    std::u16string m_text; // the document's text, kept in step with the changes made
    MarkupWords m_words;
    std::optional<Misspelling> m_current;
    std::map<std::u16string, std::u16string> m_changeAll;
    int32_t m_wordsChecked = 0;
    int32_t m_changes = 0;
    bool m_changeFailed = false;
};
