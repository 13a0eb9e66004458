/*
 * Finds tags in a document's text by walking it backwards or forwards, one line in memory at a
 * time. The place of the walk is line, the loaded lineText and position; previousTag and nextTag
 * go on from where the last call stopped, enclosingTag looks back for the tag around the position,
 * and findTagEnd looks for the closing '>'. What they find is left in the name fields, the columns
 * and the flags. The two walking methods step over comments, CDATA sections and the text of script
 * and style elements, and carry the state for that from one call to the next.
 */
#include "model/tagwalker.h"

#include "model/editdocument.h"
#include "platform/charclass.h"

#include <algorithm>

namespace {

// The test for 0 matters because charAt gives 0 outside the line, which ends a name at the line's
// end. Colon and hyphen keep names such as "xsl:template" whole.
bool isNameChar(char16_t c)
{
    return c != 0 && (isAlphaChar(c) || isDigitChar(c) || c == u':' || c == u'-');
}

// Elements whose text is not markup: a '<' in them starts no tag.
bool isRawTextElement(std::u16string_view name)
{
    for (std::u16string_view raw :
         {std::u16string_view(u"script"), std::u16string_view(u"style")}) {
        if (name.size() == raw.size() && compareNoCaseN(name.data(), raw.data(), raw.size()) == 0)
            return true;
    }
    return false;
}

// "<name" or "</name" at index of text, without case, not followed by a name character.
bool isTagOf(std::u16string_view text, size_t index, std::u16string_view name, bool endTag)
{
    // index must be that of a '<' in text, so at is at most text.size() and the subtraction below
    // cannot wrap.
    size_t at = index + 1;
    if (endTag) {
        if (at >= text.size() || text[at] != u'/')
            return false;
        ++at;
    }
    if (text.size() - at < name.size() ||
        compareNoCaseN(text.data() + at, name.data(), name.size()) != 0)
        return false;
    at += name.size();
    // Without this test "<scripts" would pass for "<script".
    return at >= text.size() || !isNameChar(text[at]);
}

} // namespace

// Reads no text yet; the first search loads the line, and the column is brought into range then.
TagWalker::TagWalker(const EditDocument &document, int32_t line, int32_t startColumn)
    : document(&document), startColumn(startColumn), line(std::max(line, 0))
{
}

// Replaces the line in memory but leaves position alone, so each caller has to set it to suit the
// new line.
void TagWalker::loadLine(int32_t index)
{
    line = index;
    const std::u16string text = document->lineText(index);
    lineText.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    // skipToTagEnd searches from the read cursor, so a newly loaded line is searched from its
    // first character.
    lineText.setReadCursor(0);
    flags |= kLineLoaded;
}

void TagWalker::loadStartLine()
{
    // Later calls on the same walker find the line loaded and keep their position.
    if (flags & kLineLoaded)
        return;
    loadLine(line);
    // A column before the line (-1) starts the walk at the end of the line before.
    position = std::clamp(startColumn, -1, static_cast<int32_t>(lineText.getLength()));
}

// Gives 0 for an index outside the line, which lets the callers look one or two characters around
// position without checking. Text such as "-->" is therefore recognised within one line, not
// across a line break.
char16_t TagWalker::charAt(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(lineText.getLength()) ? lineText[index] : 0;
}

// Steps to the character before, passing over empty lines. At the start of the document it returns
// false with position at -1.
bool TagWalker::moveBack()
{
    if (position > 0) {
        --position;
        return true;
    }
    while (line > 0) {
        loadLine(line - 1);
        if (!lineText.isEmpty()) {
            position = static_cast<int32_t>(lineText.getLength()) - 1;
            return true;
        }
    }
    position = -1;
    return false;
}

bool TagWalker::moveForward()
{
    ++position;
    return settleForward();
}

// Brings a position at or past the end of its line to the first character of the next line that
// has one. Returns false at the end of the document, with position set to the length of the last
// line.
bool TagWalker::settleForward()
{
    while (position >= static_cast<int32_t>(lineText.getLength())) {
        if (line + 1 >= document->lineCount()) {
            position = static_cast<int32_t>(lineText.getLength());
            return false;
        }
        loadLine(line + 1);
        position = 0;
    }
    return true;
}

// Takes the name that starts at from in the loaded line. In "<div class" with from 1 it sets
// nameStart 1, nameEnd 4 and the name "div"; where no name character stands, nameEnd equals
// nameStart and the name is empty.
void TagWalker::readName(int32_t from)
{
    // Kept apart from line, because previousTag steps back after reading the name and may load an
    // earlier line.
    nameLine = line;
    nameStart = from;
    nameEnd = from;
    while (isNameChar(charAt(nameEnd)))
        ++nameEnd;
    const int32_t length = static_cast<int32_t>(lineText.getLength());
    tagName.setStringAndStringLength(lineText.getString() + std::min(nameStart, length),
                                     nameEnd - nameStart);
}

// Walks back to the nearest '<' that begins a start or end tag. Since the '>' comes first in this
// direction, the self-closing mark and the quotes are worked out before the name is known.
bool TagWalker::previousTag()
{
    loadStartLine();
    flags &= ~kSelfClosing;
    m_insideReportedTag = false;
    // The last call reported the end tag of a script or style element, so this one jumps over its
    // text to the start tag, which the loop then reports.
    if (m_rawText == RawText::Behind && !skipRawTextBackwards())
        return false;
    m_rawText = RawText::None;
    bool insideTag = false;
    char16_t quote = 0;
    while (true) {
        const char16_t c = charAt(position);
        if (c == u'"' || c == u'\'') {
            // Walking backwards the closing quote of a value comes first; a quote that a
            // name or word follows is text, not the end of a value.
            const char16_t next = charAt(position + 1);
            // In <a title="x > y"> the quote before the final '>' opens the value seen from
            // behind, the '>' inside it is ignored, and the quote after '=' ends it.
            if (insideTag && quote == 0 &&
                (next == 0 || next == u'>' || next == u'/' || isSpaceChar(next)))
                quote = c;
            else if (insideTag && quote == c)
                quote = 0;
        } else if ((c == u'<' || c == u'>') && quote != 0) {
        } else if (c == u'>' && charAt(position - 1) == u'-' && charAt(position - 2) == u'-') {
            if (!skipBackTo(u"<!--"))
                return false;
            // The position is already on the character before the comment, which has to be
            // examined itself, so no further step back is taken.
            continue;
        } else if (c == u'>' && charAt(position - 1) == u']' && charAt(position - 2) == u']') {
            if (!skipBackTo(u"<![CDATA["))
                return false;
            continue;
        } else if (c == u'>') {
            insideTag = true;
            if (!moveBack())
                return false;
            // Looks for the '/' of "<br />" across blanks, within this line.
            while (position > 0 && isSpaceChar(charAt(position)))
                --position;
            if (charAt(position) == u'/') {
                flags |= kSelfClosing;
                if (!moveBack())
                    return false;
            } else {
                flags &= ~kSelfClosing;
            }
            continue;
        } else if (c == u'<') {
            insideTag = false;
            const bool endTag = charAt(position + 1) == u'/';
            readName(position + (endTag ? 2 : 1));
            // A '<' followed by neither a name nor a '/', as in "a < b", is passed over and the
            // walk goes on.
            if (endTag || nameEnd > nameStart) {
                flags = endTag ? flags | kEndTag : flags & ~kEndTag;
                if (endTag && isRawTextElement(tagName.view())) {
                    m_rawTextElement = tagName.view();
                    m_rawText = RawText::Behind;
                }
                moveBack(); // at the start of the document the next call fails
                return true;
            }
        }
        if (!moveBack())
            return false;
    }
}

// Looks back from the position, that character included, for a '<' followed by '/' or a letter.
// Quotes and comments are not considered. With kFailOutsideTag a '>' on the way means the position
// is not within a tag; without it the search continues past.
bool TagWalker::enclosingTag(int enclosingFlags)
{
    loadStartLine();
    m_insideReportedTag = false;
    m_rawText = RawText::None;
    const int32_t startLine = line;
    const int32_t startPosition = position;
    while (true) {
        const char16_t c = charAt(position);
        if (c == u'<') {
            const char16_t next = charAt(position + 1);
            if (next == u'/' || (next != 0 && isAlphaChar(next))) {
                tagStartColumn = position;
                const bool endTag = next == u'/';
                flags = endTag ? flags | kEndTag : flags & ~kEndTag;
                readName(position + (endTag ? 2 : 1));
                // A later call on this walker starts from the name, not from the '<'.
                position = nameStart;
                nameEndColumn = nameEnd;
                return true;
            }
        } else if (c == u'>' && (enclosingFlags & kFailOutsideTag)) {
            break;
        }
        if (!moveBack())
            break;
    }
    // A failed search leaves the walker where it was; the line is read again if the search went to
    // an earlier one.
    if (line != startLine)
        loadLine(startLine);
    position = startPosition;
    return false;
}

// Reports the next '<' and stops just behind it, so the rest of that tag is left for the following
// call to skip. Unlike previousTag it also reports a '<' without a name, with an empty tagName.
bool TagWalker::nextTag()
{
    loadStartLine();
    if (m_insideReportedTag) {
        // Leave the reported tag first, so a '<' in its attribute values starts no tag.
        m_insideReportedTag = false;
        // skipToTagEnd writes tagEndColumn; the old value is put back, as skipping a tag is no
        // result for the caller.
        const int32_t reportedEnd = tagEndColumn;
        if (!skipToTagEnd(nameEnd))
            return false;
        tagEndColumn = reportedEnd;
        // These flags and the name still belong to the tag reported last. After an opening script
        // or style tag the text up to its end tag must not be searched for tags.
        if (!isEndTag() && !isSelfClosing() && isRawTextElement(tagName.view())) {
            m_rawTextElement = tagName.view();
            m_rawText = RawText::Ahead;
        }
    }
    // The mark was set for the tag just skipped, not for the one about to be reported.
    flags &= ~kSelfClosing;
    if (m_rawText == RawText::Ahead && !skipRawTextForwards())
        return false;
    m_rawText = RawText::None;
    // The position may be just past the end of a line, for example after a '>' that ends it.
    if (!settleForward())
        return false;
    while (true) {
        if (charAt(position) == u'<') {
            const std::u16string_view rest = lineText.view().substr(position + 1);
            if (rest.starts_with(u"!--")) {
                // The 4 characters of "<!--" are passed first, so the search for the closing text
                // starts behind them.
                position += 4;
                if (!skipForwardPast(u"-->"))
                    return false;
                continue;
            }
            if (rest.starts_with(u"![CDATA[")) {
                position += 9;
                if (!skipForwardPast(u"]]>"))
                    return false;
                continue;
            }
            const bool endTag = charAt(position + 1) == u'/';
            readName(position + (endTag ? 2 : 1));
            flags = endTag ? flags | kEndTag : flags & ~kEndTag;
            ++position;
            // A '<' that starts no name ("a < b", "<!DOCTYPE") is left at once.
            m_insideReportedTag = nameEnd > nameStart;
            return true;
        }
        if (!moveForward())
            return false;
    }
}

// Starts from startColumn in the line that is loaded, so it suits a walker that is still on its
// starting line.
bool TagWalker::findTagEnd()
{
    loadStartLine();
    m_insideReportedTag = false;
    m_rawText = RawText::None;
    return skipToTagEnd(startColumn);
}

// Finds the '>' that closes a tag, sets tagEndColumn and the self-closing flag, and leaves
// position behind it. If from is outside the line, the search goes on from the current read
// cursor.
bool TagWalker::skipToTagEnd(int32_t from)
{
    if (from >= 0 && from <= static_cast<int32_t>(lineText.getLength()))
        lineText.setReadCursor(from);
    // Kept across lines, so a quoted value that runs over a line break still hides a '>' in it.
    int quoteState = 0;
    while (true) {
        const int at = lineText.skipToCharOutsideQuotes(u'>', quoteState);
        if (at >= 0) {
            tagEndColumn = at;
            // For "<br />" the '>' is at 5 and the '/' at 4, so the flag is set and position
            // becomes 6.
            int32_t before = at - 1;
            while (before > 0 && isSpaceChar(charAt(before)))
                --before;
            flags = charAt(before) == u'/' ? flags | kSelfClosing : flags & ~kSelfClosing;
            position = at + 1;
            return true;
        }
        if (line + 1 >= document->lineCount())
            return false;
        loadLine(line + 1);
    }
}

// Calls find(text, start) for the loaded line and then for each later one from its beginning,
// until it returns an index. A match has to lie within one line; without one, position ends at the
// end of the document.
template <class Find> bool TagWalker::searchForward(int32_t from, Find find)
{
    size_t start = static_cast<size_t>(std::max(from, 0));
    while (true) {
        const size_t at = find(lineText.view(), start);
        if (at != std::u16string_view::npos) {
            position = static_cast<int32_t>(at);
            return true;
        }
        if (line + 1 >= document->lineCount()) {
            position = static_cast<int32_t>(lineText.getLength());
            return false;
        }
        loadLine(line + 1);
        start = 0;
    }
}

// The counterpart towards the start: from is the highest index at which a match may begin, and a
// negative one moves straight to the line before.
template <class Find> bool TagWalker::searchBackward(int32_t from, Find find)
{
    while (true) {
        if (from >= 0) {
            const size_t at = find(lineText.view(), static_cast<size_t>(from));
            if (at != std::u16string_view::npos) {
                position = static_cast<int32_t>(at);
                return true;
            }
        }
        if (line == 0) {
            position = -1;
            return false;
        }
        loadLine(line - 1);
        from = static_cast<int32_t>(lineText.getLength());
    }
}

// For a "-->" at the very start of a line position is 2, so the search begins at -1, that is, in
// the line above. Returns false too when the opening text stands at the start of the document,
// since nothing is left before it.
bool TagWalker::skipBackTo(std::u16string_view opening)
{
    // From the character before the closing text, which may itself end the opening one
    // ("<!-->").
    return searchBackward(position - 3,
                          [opening](std::u16string_view text, size_t from) {
                              return text.rfind(opening, from);
                          }) &&
           moveBack();
}

bool TagWalker::skipForwardPast(std::u16string_view closing)
{
    if (!searchForward(position, [closing](std::u16string_view text, size_t from) {
            return text.find(closing, from);
        }))
        return false;
    // When the closing text ends the document, settleForward returns false and the walk is over.
    position += static_cast<int32_t>(closing.size());
    return settleForward();
}

// Stops on the '<' of the matching end tag without passing it, so that nextTag reports it. Other
// text with a '<', such as "a < b", is skipped.
bool TagWalker::skipRawTextForwards()
{
    return searchForward(position, [this](std::u16string_view text, size_t from) {
        for (size_t at = text.find(u'<', from); at != std::u16string_view::npos;
             at = text.find(u'<', at + 1)) {
            if (isTagOf(text, at, m_rawTextElement, true))
                return at;
        }
        return std::u16string_view::npos;
    });
}

bool TagWalker::skipRawTextBackwards()
{
    return searchBackward(position, [this](std::u16string_view text, size_t from) {
        for (size_t at = text.rfind(u'<', from); at != std::u16string_view::npos;
             at = at > 0 ? text.rfind(u'<', at - 1) : std::u16string_view::npos) {
            if (isTagOf(text, at, m_rawTextElement, false))
                return at;
        }
        return std::u16string_view::npos;
    });
}
