/*
 * Builds the table of validator messages for one target and the source excerpts shown in it. For
 * each message the table code reads the fields from the validator by result handle and index,
 * assembles one HTML row and adds it to the target's report part. The excerpt code cuts a source
 * line around the reported position and marks the reported characters. Cuts are moved off the
 * middle of surrogate pairs, and pieces are escaped only after cutting, so neither a character nor
 * an HTML entity is split.
 */
#include "batchjob/reportrows.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "foundation/filestorew.h"
#include "foundation/strstorew.h"
#include "platform/formatter.h"

namespace {

// Flags40: excerpts for errors, warnings and messages of type 4.
constexpr uint32_t kExcerptErrors = 0x1;
constexpr uint32_t kExcerptWarnings = 0x2;
constexpr uint32_t kExcerptComments = 0x4;
// Flags2: message ids.
constexpr uint32_t kMessageIds = 0x20000;
// A message's 15013 bit: the result's note 9005 belongs to it.
constexpr int32_t kMessageHasNote = 0x40;

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A cut at index moves forward past the second half of a pair it would split.
size_t cutForward(std::u16string_view text, size_t index)
{
    // For the units a, D83D, DE00, b a cut at 2 falls inside the pair and moves to 3; cuts at 1
    // and 3 stay. The start and the end of the text cannot split anything, and the bounds check
    // also keeps the lookups in range.
    if (index > 0 && index < text.size() && isLowSurrogate(text[index]) &&
        !isLowSurrogate(text[index - 1]) && text[index - 1] >= 0xD800 && text[index - 1] <= 0xDBFF)
        return index + 1;
    return index;
}

// A cut at index moves back to the first half of a pair it would split.
size_t cutBackward(std::u16string_view text, size_t index)
{
    // The forward version moves the index only when it splits a pair, so its answer serves as the
    // test: in the same example 2 becomes 1.
    return cutForward(text, index) != index ? index - 1 : index;
}

std::u16string escaped(std::u16string_view piece)
{
    // Flag 4 keeps double quotes, so the result fits between tags but not inside a quoted
    // attribute.
    const std::u16string text(piece);
    StrStoreW out;
    StrStoreW::escapeHtmlChars(out, text.c_str(), nullptr, 4);
    out.replaceInvalidCharacters(nullptr);
    return std::u16string(out.view());
}

void addPiece(FileStoreW &part, const std::u16string &text)
{
    auto *line = new StrStoreW(text.c_str());
    part.addLine(&line, 0);
}

const char16_t *typeSpan(int32_t type)
{
    // This returns only the opening tag; the row closes it after the type name and the repeat
    // count. Note the order of the numbers: 3 has the comment style and 4 the message style.
    switch (type) {
    case 1:
        return u"<span class=\"msgtype errormsgtype\">";
    case 2:
        return u"<span class=\"msgtype warningmsgtype\">";
    case 4:
        return u"<span class=\"msgtype messagemsgtype\">";
    case 3:
        return u"<span class=\"msgtype commentmsgtype\">";
    default:
        return u"<span class=\"msgtype\">";
    }
}

bool excerptWanted(int32_t type, uint32_t flags40)
{
    // Type 3 gets no excerpt whatever the flags say: the third bit belongs to type 4.
    return (type == 1 && (flags40 & kExcerptErrors)) ||
           (type == 2 && (flags40 & kExcerptWarnings)) ||
           (type == 4 && (flags40 & kExcerptComments));
}

std::u16string text(const char16_t *value)
{
    // A string cannot be built from a null pointer, so a null from the validator becomes empty
    // text here.
    return value != nullptr ? std::u16string(value) : std::u16string();
}

} // namespace

std::u16string sourceExcerpt(std::u16string_view line, int32_t character, int32_t length,
                             int32_t spread)
{
    // Signed 64-bit values let the sums and differences below go past the 32-bit range or below
    // zero without wrapping.
    const auto n = static_cast<int64_t>(line.size());
    const int64_t s = spread;
    const int64_t c = character;
    // The character counts from 1. For "abcdefghijkl" with character 6, length 2 and spread 3, the
    // text before starts at index 2, the highlight at 5 and the text after at 7, which gives
    // "...cde", then "fg" highlighted, then "hij...".
    if (c >= 1 && c <= n) {
        // A negative length marks one character, while zero leaves the highlight empty. A length
        // that runs past the end stops there: character 9 with length 5 in a line of 10 marks 2.
        int64_t L = length < 0 ? 1 : length;
        if (c + L - 1 > n)
            L = n - c + 1;
        size_t beforeStart = 0;
        std::u16string result;
        if (s > 0 && c - 1 > s) {
            result = u"...";
            beforeStart = cutForward(line, static_cast<size_t>(c - 1 - s));
        }
        // The highlight takes in the whole of a character it starts or ends inside.
        size_t highlightStart = cutBackward(line, static_cast<size_t>(c - 1));
        size_t afterStart = cutForward(line, static_cast<size_t>(c - 1 + L));
        // The starts must stay in rising order, since their differences are passed as unsigned
        // lengths and a negative one would become huge.
        if (highlightStart > afterStart)
            highlightStart = afterStart;
        if (beforeStart > highlightStart)
            beforeStart = highlightStart;
        result += escaped(line.substr(beforeStart, highlightStart - beforeStart));
        result += u"<span class=\"docsourcehighlight htmlsourcehighlight\">";
        result += escaped(line.substr(highlightStart, afterStart - highlightStart));
        result += u"</span>";
        std::u16string_view rest = line.substr(afterStart);
        // A spread of zero or less turns trimming off on both sides.
        if (s > 0 && static_cast<int64_t>(rest.size()) >= s) {
            const size_t end = cutForward(rest, static_cast<size_t>(s));
            result += escaped(rest.substr(0, end)) + u"...";
        } else {
            result += escaped(rest);
        }
        return result;
    }
    // Without a position inside the line, its end is shown: for "abcdefghijkl" and a spread of 3
    // that is "...jkl".
    if (s > 0 && n > s)
        return u"..." + escaped(line.substr(cutForward(line, static_cast<size_t>(n - s))));
    return escaped(line);
}

void appendMessageTable(BatchWizardJobClass &job, BatchWizTargetClass &target, int32_t messageCount)
{
    // Made on first use and left in the target; when there is one already, the table is added
    // after its content.
    if (target.reportPart == nullptr)
        target.reportPart = new FileStoreW();
    FileStoreW &part = *target.reportPart;
    const int32_t result = target.resultHandle;
    // The wizard's current options win; the job's own flags serve when there is no program object
    // or no wizard.
    const batchwizclass *options = prg != nullptr ? prg->batchWizard : nullptr;
    const uint32_t flags40 = options != nullptr ? options->Flags40 : job.optionFlags;
    const uint32_t flags2 = options != nullptr ? options->Flags2 : job.optionFlags2;
    // The note may carry document text: escaped like the description, quotes kept.
    const std::u16string note = escaped(text(vyxFn.VyxGetStringW(result, vyx::kResultNote)));
    addPiece(part, u"  <table class=\"validatormsgs\">\n   <thead>\n    <tr><th scope=\"col\" "
                   u"class=\"locationcell\">Line:Char</th><th scope=\"col\" "
                   u"class=\"msgtypecell\">Type</th><th scope=\"col\" "
                   u"class=\"msgdesccell\">Message Description</th></tr>\n   </thead>\n   "
                   u"<tbody>\n");
    for (int32_t i = 1; i <= messageCount; ++i) {
        const int32_t type = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgType, i);
        const int32_t messageFlags = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgFlags, i);
        const int32_t line = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgLine, i);
        const int32_t character = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgColumn, i);
        const int32_t length = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgLength, i);
        const std::u16string description =
            text(vyxFn.VyxGetString2W(result, vyx::kResultMessageText, i));
        const std::u16string category = text(vyxFn.VyxGetString2W(result, vyx::kResultCategory, i));
        const int32_t repeats = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgRepeats, i);

        std::u16string row = u"    <tr><td class=\"locationcell\">";
        // A line below 1 means that the message has no place in the source, so the cell stays
        // blank and no excerpt is made further down.
        if (line < 1) {
            row += u"&nbsp;";
        } else {
            row += formatText(u"%d", {line});
            if (character > 0)
                row += formatText(u":%d", {character});
        }
        row += u"</td><td class=\"msgtypecell\">";
        row += typeSpan(type);
        const std::u16string prefix =
            text(vyxFn.VyxGetString6W(vyx::kTableMessagePrefixes, messageFlags));
        // A prefix longer than 6 characters gets an ordinary space, where the line may break; a
        // shorter one is held to the type name by a non-breaking space.
        if (!prefix.empty())
            row += prefix + (prefix.size() > 6 ? u" " : u"&nbsp;");
        row += text(vyxFn.VyxGetString6W(vyx::kTableMessageTypeNames, type));
        // The stored value counts the repeats after the first occurrence, so 2 is shown as x3.
        if (repeats > 0)
            row += formatText(u"&nbsp;(x%d)", {repeats + 1});
        row += u"</span>";
        if (!category.empty())
            row += u" (" + escaped(category) + u")";
        row += u"</td>";
        StrStoreW shown;
        // Escaping has to come before the links are made, or the tags of those links would be
        // escaped too and show up as text.
        StrStoreW::escapeHtmlChars(shown, description.c_str(), nullptr, 4);
        shown.linkifyUrls(false);
        if (flags2 & kMessageIds) {
            const int32_t id = vyxFn.VyxGetInteger2EZ(result, vyx::kMsgId, i);
            shown.append(id < 0 ? std::u16string(u" [MSGID:NONE]")
                                : formatText(u" [MSGID:%d]", {id}));
        }
        shown.replaceInvalidCharacters(nullptr);
        row += u"<td class=\"msgdesccell\"><span class=\"msgdescription\">" +
               std::u16string(shown.view()) + u"</span>";
        if ((messageFlags & kMessageHasNote) && !note.empty())
            row += u"\n" + note;
        if (line >= 1 && excerptWanted(type, flags40)) {
            const char16_t *source =
                vyxFn.VyxGetString2W(target.jobHandle, vyx::kJobSourceLine, line - 1);
            if (source != nullptr)
                row += u"<p class=\"docsource htmlsource\">" +
                       sourceExcerpt(source, character, length, job.reportSourceSpread) +
                       u"<br>&nbsp;</p>";
        }
        row += u"</td></tr>\n";
        addPiece(part, row);
    }
    addPiece(part, u"   </tbody>\n  </table>\n");
}
