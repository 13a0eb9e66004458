/*
 * Works out text and tag positions for the markup commands without changing a document: callers
 * get back new text, a position or a message. encloseLines and endTagCompletion work on plain
 * strings. findMatchingTag and findAutoEndTag move a TagWalker through an EditDocument and track
 * nesting, the first with a depth counter for one name, the second with a list of end tags still
 * waiting for their start tags.
 */
#include "mainwindow/markuptools.h"

#include "model/editdocument.h"
#include "model/tagwalker.h"
#include "platform/charclass.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The length test rules out a name that merely begins with the other, as "body" begins with "b".
bool sameName(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

std::u16string skippedTail(int depth, std::u16string_view name)
{
    if (depth <= 0)
        return {};
    const std::string digits = std::to_string(depth);
    return u" - skipped " + std::u16string(digits.begin(), digits.end()) + u" contained \"" +
           std::u16string(name) + (depth == 1 ? u"\" element." : u"\" elements.");
}

} // namespace

// With name "li", "a\n\nb\n" becomes "<li>a</li>\n\n<li>b</li>\n", with a count of 2 and lines set
// to 3.
TextToolResult encloseLines(std::u16string_view text, std::u16string_view name, bool endOnly,
                            bool xhtml, uint32_t &lines)
{
    TextToolResult result;
    lines = 0;
    // The final break is taken off so that it does not count as one more empty line; the loop puts
    // it back after the last line.
    const bool endedWithBreak = !text.empty() && text.back() == u'\n';
    if (endedWithBreak)
        text.remove_suffix(1);
    // The <= lets an empty last line have its turn. An empty text therefore gives one line and a
    // count of 0.
    for (size_t start = 0; start <= text.size(); ++lines) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view line = text.substr(start, end - start);
        if (!line.empty()) {
            ++result.count;
            if (endOnly) {
                result.text += line;
                result.text += u'<';
                result.text += name;
                result.text += xhtml ? u" />" : u">";
            } else {
                result.text += u'<';
                result.text += name;
                result.text += u'>';
                result.text += line;
                result.text += u"</";
                result.text += name;
                result.text += u'>';
            }
        }
        if (end < text.size() || endedWithBreak)
            result.text += u'\n';
        start = end + 1;
    }
    return result;
}

// For "<p class=\"x\"" the name runs from the last "<" to the space, and the result is "</p>".
std::optional<std::u16string> endTagCompletion(std::u16string_view before,
                                               const std::function<bool(std::u16string_view)> &known)
{
    size_t lastText = before.size();
    while (lastText > 0 && isSpaceChar(before[lastText - 1]))
        --lastText;
    // The test for 0 must come first: it also covers an empty view, on which back() is not
    // allowed.
    if (lastText == 0 || before[lastText - 1] == u'/' || before.back() == u'-' ||
        before.back() == u'>')
        return std::nullopt;
    const size_t open = before.rfind(u'<');
    if (open == std::u16string_view::npos)
        return std::nullopt;
    size_t end = open + 1;
    while (end < before.size() && (isAlphaChar(before[end]) || isDigitChar(before[end])))
        ++end;
    const std::u16string_view name = before.substr(open + 1, end - open - 1);
    // In "</p" the name is empty because "/" follows the "<". In "<my-tag" it stops at "my" before
    // a "-", so it is refused rather than cut short.
    if (name.empty() || (end < before.size() && !isSpaceChar(before[end]) && before[end] != u'>'))
        return std::nullopt;
    if (!known(name))
        return std::nullopt;
    return u"</" + std::u16string(name) + u">";
}

// From the outer start tag of "<div><div></div></div>", the inner start raises depth to 1, its end
// lowers it to 0, and the next end tag is the match, reported with one skipped element.
MatchingTag findMatchingTag(const EditDocument &document, int32_t line, int32_t column)
{
    MatchingTag result;
    TagWalker caret(document, line, column);
    if (!caret.enclosingTag(0) || caret.tagName.isEmpty()) {
        result.message = u"Can't find tag to search for.";
        return result;
    }
    const std::u16string name(caret.tagName.view());
    int depth = 0;
    // depth is the current nesting and maximum the deepest reached, which goes into the message.
    int maximum = 0;
    if (caret.isEndTag()) {
        // Starting one column before the end tag keeps the walk from meeting it again.
        TagWalker walker(document, caret.line, caret.tagStartColumn - 1);
        while (walker.previousTag()) {
            if (!sameName(walker.tagName.view(), name))
                continue;
            // Going up, an end tag opens a nested element and a start tag closes it; the downward
            // walk below swaps the roles.
            if (walker.isEndTag()) {
                maximum = std::max(maximum, ++depth);
            } else if (depth == 0) {
                result.found = true;
                result.line = walker.nameLine;
                result.column = walker.nameStart;
                result.message = u"Found possible matching start tag - <" + name + u">" +
                                 skippedTail(maximum, name);
                return result;
            } else {
                --depth;
            }
        }
        result.message = u"Can't find matching <" + name + u"> start tag - reached top of document.";
        return result;
    }
    if (!caret.findTagEnd()) {
        result.message = u"Can't find end of tag to search for - reached end of document.";
        return result;
    }
    if (caret.isSelfClosing()) {
        result.message = u"This tag has no end tag. It is in the form <" + name + u" ... />";
        return result;
    }
    TagWalker walker(document, caret.line, caret.tagEndColumn + 1);
    while (walker.nextTag()) {
        if (!sameName(walker.tagName.view(), name))
            continue;
        if (!walker.isEndTag()) {
            maximum = std::max(maximum, ++depth);
        } else if (depth == 0) {
            result.found = true;
            result.line = walker.nameLine;
            result.column = walker.nameStart;
            result.message = u"Found possible matching end tag - </" + name + u">" +
                             skippedTail(maximum, name);
            return result;
        } else {
            --depth;
        }
    }
    result.message = u"Can't find matching </" + name + u"> end tag - reached end of document.";
    return result;
}

// Walks back from the caret to the nearest start tag that is still open. In "<ul><li>a</li>" the
// "</li>" is noted, "<li>" cancels it, and "ul" is the result.
AutoEndTag findAutoEndTag(const EditDocument &document, int32_t line, int32_t column,
                          bool slashTyped,
                          const std::function<bool(std::u16string_view)> &takesEndTag)
{
    AutoEndTag result;
    result.slashTyped = slashTyped;
    int32_t startLine = line;
    // Before the typed "</", so it is not taken for an end tag of its own.
    int32_t startColumn = slashTyped ? column - 3 : std::max(column - 1, 0);
    if (!slashTyped) {
        TagWalker probe(document, line, startColumn);
        if (probe.enclosingTag(TagWalker::kFailOutsideTag)) {
            // A bare "</" around the caret is accepted and handled as if slashTyped had been
            // passed; another tag there is an error.
            if (!probe.isEndTag() || !probe.tagName.isEmpty()) {
                result.message = u"The caret cannot be in a tag when auto-inserting end tags.";
                return result;
            }
            result.slashTyped = true;
            startLine = probe.line;
            startColumn = probe.tagStartColumn - 1;
        }
    }
    TagWalker back(document, startLine, startColumn);
    std::vector<std::u16string> open; // end tags seen, waiting for their start tags
    while (back.previousTag()) {
        const std::u16string_view name = back.tagName.view();
        if (back.isEndTag()) {
            // Jumps from a script's end tag to its start tag, so that markup inside the script's
            // strings does not count.
            if (sameName(name, u"script")) {
                while (back.previousTag() &&
                       (back.isEndTag() || !sameName(back.tagName.view(), u"script"))) {
                }
                continue;
            }
            open.emplace_back(name);
            continue;
        }
        if (back.isSelfClosing())
            continue;
        bool closed = false;
        // Searches from the end tag noted last, which is the one nearest to this start tag.
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (sameName(*it, name)) {
                // Turns the reverse iterator into a forward one to the same element. The erase
                // invalidates it, so the loop must end here.
                open.erase(std::next(it).base());
                closed = true;
                break;
            }
        }
        // Open elements that take no end tag, as the caller decides, are passed over and the
        // search goes on upwards.
        if (closed || !takesEndTag(name))
            continue;
        result.found = true;
        result.name = name;
        return result;
    }
    result.message = u"Unable to auto-insert end tag. Can a valid end tag be here?";
    return result;
}
