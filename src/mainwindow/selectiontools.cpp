/*
 * Runs a text tool on the port's selection and words the status line that tells the user what
 * happened. Both entry points read the selected text once, let a helper build the complete new
 * text in memory, and hand it to replaceSelectionAndSelect, the one place here that edits the
 * port. The helpers mostly return the new text with a count. In runTextTool the count only picks
 * the wording, while a comparison of old and new text decides whether anything is written. Nothing
 * is remembered between calls.
 */
#include "mainwindow/selectiontools.h"

#include "foundation/strstorew.h"
#include "mainwindow/charactertools.h"
#include "mainwindow/linetools.h"
#include "mainwindow/markuptools.h"
#include "mainwindow/textviewport.h"
#include "platform/formatter.h"

#include <algorithm>

namespace {

// "%u" with the count, the noun pluralised by it, then the tail.
std::u16string counted(uint32_t count, const char16_t *noun, std::u16string_view tail)
{
    // The noun brings its own leading space and the tail its own too, because the parts are joined
    // without separators: 3, " tag" and " removed." give "3 tags removed."
    const StrStoreW plural = StrStoreW::plural(noun, int(count));
    return formatText(u"%u", {count}) + std::u16string(plural.view()) + std::u16string(tail);
}

} // namespace

void replaceSelectionAndSelect(TextViewPort &port, std::u16string_view text)
{
    // The start is read first, since replacing the text moves the selection.
    const int32_t start = port.selectionStart();
    port.beginCompoundEdit();
    port.replaceSelection(text);
    port.endCompoundEdit();
    // The end comes from the new text's length in UTF-16 units, so port positions must count the
    // same units. A start of 10 and 4 new units select 10 to 14; an empty text leaves an empty
    // selection at the start.
    port.setSelection(start, start + int32_t(text.size()));
}

std::optional<std::u16string> runTextTool(TextViewPort &port, TextTool tool)
{
    // Nullopt means there was nothing to work on; a tool that ran but changed nothing still
    // returns a status text.
    if (!port.hasSelection())
        return std::nullopt;
    const std::u16string text = port.selectedText();
    TextToolResult result;
    std::u16string status;
    switch (tool) {
    case TextTool::AllBlankLines:
    case TextTool::ExtraBlankLines:
    case TextTool::DoubleLineBreaks:
        // The three blank line tools share one wording. The flag is true for ExtraBlankLines
        // alone, so AllBlankLines passes false.
        result = tool == TextTool::DoubleLineBreaks
                     ? removeDoubleLineBreaks(text)
                     : removeBlankLines(text, tool == TextTool::ExtraBlankLines);
        status = result.count > 0 ? counted(result.count, u" blank line", u" removed.")
                                  : u"No blank lines removed.";
        break;
    case TextTool::DuplicateLines:
        result = removeDuplicateLines(text);
        status = counted(result.count, u" duplicate line", u" removed.");
        break;
    case TextTool::JoinLines:
        result = joinLines(text);
        status = result.count > 0
                     ? counted(result.count, u" line break", u" removed (changed to spaces).")
                     : u"No line breaks removed.";
        break;
    case TextTool::LineEnds:
        result = trimLineEnds(text);
        // The count serves as a yes or no here and is not shown.
        status = result.count > 0 ? u"Whitespace characters removed." : u"No lines changed.";
        break;
    case TextTool::Whitespace:
        result = removeWhitespace(text);
        status = u"Whitespace characters removed.";
        break;
    case TextTool::Capitalize:
        result.text = capitalizeWords(text);
        // capitalizeWords returns only text, with no count, so the status has to compare the two
        // texts.
        status = result.text != text ? u"Each word of the selected text was capitalized."
                                     : u"No characters were changed.";
        break;
    case TextTool::Lowercase:
        result = toLowerCaseCounted(text);
        status = result.count > 0 ? counted(result.count, u" character", u" changed to lowercase.")
                                  : u"No characters were changed to lowercase.";
        break;
    case TextTool::Uppercase:
        result = toUpperCaseCounted(text);
        status = result.count > 0 ? counted(result.count, u" character", u" changed to uppercase.")
                                  : u"No characters were changed to uppercase.";
        break;
    case TextTool::InvertCase:
        result = invertCase(text);
        status = result.count > 0 ? counted(result.count, u" character", u" inverted.")
                                  : u"No characters were inverted.";
        break;
    case TextTool::Entities:
        result = escapeMarkupCharacters(text);
        status = result.count > 0 ? counted(result.count, u" character", u" changed to entities.")
                                  : u"No characters were changed to entities.";
        break;
    case TextTool::AllReferences:
    case TextTool::NonAsciiReferences:
        result = encodeCharacterReferences(text, tool == TextTool::NonAsciiReferences);
        // One and many differ in verb and article as well as in the noun, which counted() cannot
        // express, so both sentences are written out.
        status = result.count == 0 ? u"No characters were changed to character references."
                 : result.count == 1
                     ? u"1 character was changed to a character reference."
                     : formatText(u"%u characters were changed to character references.",
                                  {result.count});
        break;
    case TextTool::ReferencesToChars:
        result = decodeCharacterReferences(text);
        status = result.count == 0 ? u"No character references were changed to characters."
                 : result.count == 1
                     ? u"1 character reference was changed to a character."
                     : formatText(u"%u character references were changed to characters.",
                                  {result.count});
        break;
    case TextTool::RemoveTags: {
        StrStoreW stripped{std::u16string_view(text)};
        // stripTags changes the copy in place and returns a signed number. A negative one is
        // raised to 0 before the cast; -1 would otherwise turn into 4294967295 tags.
        result.count = uint32_t(std::max(stripped.stripTags(), 0));
        result.text = stripped.view();
        status = result.count > 0 ? counted(result.count, u" tag", u" removed.")
                                  : u"No tags removed.";
        break;
    }
    }
    // A tool that changed nothing leaves the text and the undo history alone.
    if (result.text != text)
        replaceSelectionAndSelect(port, result.text);
    return status;
}

std::optional<std::u16string> encloseSelectedLines(TextViewPort &port, std::u16string_view name,
                                                   bool endOnly, bool xhtml)
{
    if (!port.hasSelection())
        return std::nullopt;
    // Filled by encloseLines with the number of lines looked at, so it may be read only after that
    // call.
    uint32_t lines = 0;
    const TextToolResult result = encloseLines(port.selectedText(), name, endOnly, xhtml, lines);
    replaceSelectionAndSelect(port, result.text);
    // The noun follows the total and not the affected count: 1 of 5 gives "1 out of 5 lines
    // enclosed."
    return formatText(u"%u out of %u", {result.count, lines}) +
           std::u16string(StrStoreW::plural(u" line", int(lines)).view()) +
           (endOnly ? u" affected." : u" enclosed.");
}
