/*
 * Composes the plain text for the Message Window, either from a bare text or from a message
 * record. Blocks are closed by the same separator line, so several messages of one line can follow
 * each other and still be told apart.
 */
#include "results/messagewindowtext.h"

#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "platform/formatter.h"

namespace {

constexpr std::u16string_view kSeparator = u"---";

} // namespace

std::u16string messagePaneText(const char16_t *text)
{
    std::u16string out;
    if (text != nullptr && *text != 0) {
        out = text;
        out += u'\n';
    }
    out += kSeparator;
    return out;
}

std::u16string messageDetailsText(const fileinfoclass *document, const msginfoclass &message,
                                  bool allOfLine)
{
    std::u16string out(message.text.view());
    out += u'\n';
    out += kSeparator;
    // Without a line or a document there is nothing to gather, so the selected message stands
    // alone and no count is added.
    if (!allOfLine || message.line <= 0 || document == nullptr || document->messages == nullptr)
        return out;
    int count = 1;
    for (uint32_t i = 0; i < document->messages->getInArray(); ++i) {
        const msginfoclass *other = document->messages->getAt(i);
        // The selected record is recognised by its address, so another record with the same text
        // is still listed.
        if (other == nullptr || other == &message || other->line != message.line)
            continue;
        out += u'\n';
        if (other->flags & msginfoclass::kStyles)
            out += u"(Styles) ";
        else if (other->flags & msginfoclass::kAccessibility)
            out += u"(Accessibility) ";
        out += other->text.view();
        out += u'\n';
        out += kSeparator;
        ++count;
    }
    out +=
        formatText(u"\n%d message%s for line %d", {count, count >= 2 ? u"s" : u"", message.line});
    return out;
}
