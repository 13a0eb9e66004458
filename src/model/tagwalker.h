#pragma once

#include "foundation/strstoreexw.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <string>
#include <string_view>

class EditDocument;

// A cursor over the lines of an edit document that steps from tag to tag in markup,
// backwards and forwards, reading one line at a time rather than parsing the document.
// For each tag it stops at it reports the name, whether it is an end tag ("</") and
// whether it closes itself ("/>"). Comments and CDATA sections are skipped, so is the text
// of script and style elements once the walk has met their tag, and quoted attribute
// values are honoured where a '<' or '>' inside them would mislead. The main window makes
// one per command, starting at the caret. Every walk reads each line at most once, so it
// takes time linear in the text it passes.
//
// Columns and positions count UTF-16 units within a line; lines are 0-based.
class TagWalker
{
public:
    // flags bits.
    static constexpr uint32_t kLineLoaded = 0x1;
    static constexpr uint32_t kEndTag = 0x2;
    static constexpr uint32_t kSelfClosing = 0x4;
    // enclosingTag flag: stop, and fail, at a '>' met first (the caret is not inside a tag).
    static constexpr int kFailOutsideTag = 1;

    // Starts at the column of the line; nothing is read until the first walk.
    TagWalker(const EditDocument &document, int32_t line, int32_t startColumn);
    TagWalker(const TagWalker &) = delete;
    TagWalker &operator=(const TagWalker &) = delete;

    // The tag before the position; the position is left one character before its '<'.
    // False at the start of the document.
    bool previousTag();
    // The tag whose '<' is found walking backwards, with its tag start column and name end
    // column. False, with the walker back where it started, when the start of the document
    // or, with kFailOutsideTag, a '>' comes first.
    bool enclosingTag(int enclosingFlags);
    // The next tag after the position; the position is left just after its '<'. False at
    // the end of the document.
    bool nextTag();
    // The '>' that ends the tag being read, from the start column of the loaded line on,
    // outside quoted values (which may span lines): its column goes to tagEndColumn and a
    // '/' before it sets kSelfClosing; the position is left after it. False at the end of
    // the document.
    bool findTagEnd();

    bool isEndTag() const { return (flags & kEndTag) != 0; }
    bool isSelfClosing() const { return (flags & kSelfClosing) != 0; }

    StrStoreExW lineText;  // the current line; its read cursor serves findTagEnd
    StrStoreW tagName;     // of the tag found last
    int32_t position = 0;  // index into lineText of the character looked at; -1 before it
    int32_t nameLine = 0;  // the line of the name found last; nameStart and nameEnd are its columns
    int32_t nameStart = 0; // column of the name found last
    int32_t nameEnd = 0;   // one past it
    const EditDocument *document; // not owned; outlives the walker
    int32_t startColumn;          // where the walk starts within the start line
    int32_t line;                 // the current line
    int32_t tagStartColumn = -1;  // of the '<' found by enclosingTag
    uint32_t flags = 0;
    int32_t tagEndColumn = -1;  // of the '>' found by findTagEnd
    int32_t nameEndColumn = -1; // just after the name found by enclosingTag

private:
    void loadLine(int32_t index);
    void loadStartLine();
    char16_t charAt(int32_t index) const;
    // False when the walk ends: before the first character of the document.
    bool moveBack();
    // False when the walk ends: past the last character of the document.
    bool moveForward();
    // Moves onto the next character when the position is past its line's end.
    bool settleForward();
    void readName(int32_t from);
    // The first (last) place at or after (before) column from, over the following (preceding)
    // lines, where find(line text, column) finds one; the position goes there. False at the
    // end (start) of the document.
    template <class Find> bool searchForward(int32_t from, Find find);
    template <class Find> bool searchBackward(int32_t from, Find find);
    // From the position on the '>' that ends it, back to the character before the opening
    // text; false when the walk ends.
    bool skipBackTo(std::u16string_view opening);
    // From just after the opening text, past the closing text; false when the walk ends.
    bool skipForwardPast(std::u16string_view closing);
    // Past the '>' of the tag whose name ends at column from, outside quoted values.
    bool skipToTagEnd(int32_t from);
    // To the '<' of the end tag of a script or style element whose text the walk is in.
    bool skipRawTextForwards();
    bool skipRawTextBackwards();

    // Where the text of a script or style element lies that the walk has met the tag of:
    // after the position (its start tag came last) or before it (its end tag).
    enum class RawText { None, Ahead, Behind };
    RawText m_rawText = RawText::None;
    std::u16string m_rawTextElement; // its name, as written
    // nextTag left the position inside the tag it reported; the next call first leaves it.
    bool m_insideReportedTag = false;
};
