/*
 * Prints a node tree as markup lines and can save them to a file. writeNodeTree sets up one
 * argument block, printNodeTree walks the tree with it, and printNode writes a node's own text or
 * opening tag. The block is shared by the whole walk: depth steers the line breaks and is put back
 * after the children, and the declaration flags are cleared once used. saveNodeTree collects the
 * same output in memory before it hands the lines to a FileStoreW.
 */
#include "foundation/qvnodeclassw.h"

#include "foundation/filestorew.h"

#include "platform/codepage.h"

#include <string>

namespace {

// Adds the indentation text: the line break closes an open line, and a line
// that is already closed gets no empty line after it.
void addIndentation(const QvNodeClassW::QvNodeprintNodeTreeArgs &args)
{
    std::u16string_view indent = args.indent.view();
    if (!args.output->isLastLineOpen() && !indent.empty() && indent[0] == u'\n')
        indent.remove_prefix(1);
    args.output->addText(indent, true);
}

// Starts a new line unless the output is empty; at a positive depth after the
// indentation text.
void beginLine(QvNodeClassW::QvNodeprintNodeTreeArgs &args)
{
    // Depth 0 and negative depths need no spaces, so closing the last line is enough there.
    if (args.depth > 0) {
        QvNodeClassW::makeIndent(args);
        addIndentation(args);
    } else {
        args.output->closeLastLine();
    }
}

} // namespace

// Other kinds give null, which printNodeTree takes as no declaration.
const char16_t *QvNodeClassW::getXmlDeclaration(int kind)
{
    if (kind == 1)
        return u"<?xml version=\"1.0\"?>";
    if (kind == 2)
        return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    return nullptr;
}

// Builds the text anew on each call, so nothing is left over from a deeper level: depth 2 gives a
// line break and two spaces.
void QvNodeClassW::makeIndent(QvNodeprintNodeTreeArgs &args)
{
    args.indent.setStringAndStringLength(u"\n", 1);
    if (args.depth > 0)
        args.indent.appendRepeated(u' ', args.depth);
}

// printNodeTree asks this to decide whether the end tag may stay on the line of the text.
bool QvNodeClassW::allChildrenOneLineText() const
{
    for (uint32_t i = 0; i < childCount(); ++i) {
        if (child(i)->m_type != NodeType::OneLineText)
            return false;
    }
    return true;
}

void QvNodeClassW::writeNodeTree(QvNodeTextLines &output, int depth, int flags, int codePage) const
{
    QvNodeprintNodeTreeArgs args;
    args.output = &output;
    args.depth = depth;
    args.flags = flags;
    // Both request flags end as a pending declaration whose text depends on the code page. The
    // plain flag has to go, because printNodeTree tests it first and would then write the form
    // without an encoding.
    if (flags & (kWritePlainDeclaration | kWritePendingDeclaration)) {
        args.pendingDeclaration = std::make_unique<StrStoreW>(
            getXmlDeclaration(codePage == static_cast<int>(kCodePageUtf8) ? 2 : 1));
        args.flags = (flags & ~(kWritePlainDeclaration | kWritePendingDeclaration)) |
                     kWritePendingDeclaration;
    }
    printNodeTree(args);
}

int QvNodeClassW::saveNodeTree(const StrStoreW &path, int codePage, int bom, int depth,
                               int flags) const
{
    QvNodeTextLines output;
    writeNodeTree(output, depth, flags, codePage);
    FileStoreW file;
    output.forEachLine([&](std::u16string_view line, uint32_t) {
        auto *text = new StrStoreW(line);
        file.addLine(&text, 0);
    });
    // An empty path is refused before anything is saved, with the same -100 as a failed save.
    if (path.isEmpty())
        return -100;
    return file.saveFile(path, codePage, bom, nullptr, 0) == 0 ? 0 : -100;
}

void QvNodeClassW::printNodeTree(QvNodeprintNodeTreeArgs &args) const
{
    if (args.flags & (kWritePlainDeclaration | kWritePendingDeclaration)) {
        const char16_t *declaration = nullptr;
        if (args.flags & kWritePlainDeclaration)
            declaration = getXmlDeclaration(1);
        else if (args.pendingDeclaration)
            declaration = args.pendingDeclaration->getString();
        // Cleared in the shared block before the children are visited, so they do not write the
        // declaration again.
        args.flags &= ~(kWritePlainDeclaration | kWritePendingDeclaration);
        if (declaration != nullptr) {
            args.output->closeLastLine();
            args.output->addText(declaration, false);
        }
    }
    printNode(args);
    if (childCount() == 0)
        return;

    const int depth = args.depth;
    // Depth -1 switches off added line breaks for the whole subtree, since a negative depth is not
    // raised further down. Otherwise a tag's children go one level deeper, while the children of
    // other nodes stay at this level.
    if (m_flags & kKeepLayout)
        args.depth = -1;
    else if (depth >= 0 && m_isTag)
        args.depth = depth + 1;
    for (uint32_t i = 0; i < childCount(); ++i) {
        if (child(i) != nullptr)
            child(i)->printNodeTree(args);
    }
    // The end tag and the siblings that follow need the level this node was called with.
    args.depth = depth;

    if (m_type != NodeType::Tag || tagPayload()->name == nullptr || tagPayload()->name->isEmpty())
        return;
    // At depth 0 a tag a holding an empty tag b takes three lines, with b indented by one space; a
    // tag holding just one-line text keeps its end tag on the same line.
    if (!(m_flags & kKeepLayout) && depth >= 0 && !allChildrenOneLineText())
        beginLine(args);
    StrStoreW endTag(u"</");
    endTag.append(*tagPayload()->name);
    endTag.appendChar(u'>');
    args.output->addText(endTag.view(), true);
}

void QvNodeClassW::printNode(QvNodeprintNodeTreeArgs &args) const
{
    QvNodeTextLines &output = *args.output;
    const bool comment = (m_flags & kComment) != 0;
    // A node with both flags is written as a comment.
    const bool cdata = !comment && (m_flags & kCData) != 0;
    const std::u16string_view open = comment ? u"<!--" : (cdata ? u"<![CDATA[" : u"");
    const std::u16string_view close = comment ? u"-->" : (cdata ? u"]]>" : u"");
    StrStoreW piece;
    StrStoreW line;
    StrStoreW escaped;
    // Markup characters are literal inside comments and CDATA sections, so escaping there would
    // change the content.
    auto appendContent = [&](const StrStoreW &text) {
        if (comment || cdata || !text.hasMarkupChars()) {
            piece.append(text);
        } else {
            StrStoreW::escapeHtmlChars(escaped, text.getString(), nullptr, 4);
            piece.append(escaped);
        }
    };

    switch (m_type) {
    case NodeType::OneLineText:
        piece.append(open);
        appendContent(textOnePayload()->text);
        piece.append(close);
        output.addText(piece.view(), true);
        break;
    case NodeType::MultiLineText: {
        const QvNodeTextLines &lines = textMultiPayload()->lines;
        const uint32_t n = lines.size();
        // Without lines the loop below would not run and the markers would be lost.
        if (n == 0) {
            piece.append(open);
            piece.append(close);
            output.addText(piece.view(), true);
            break;
        }
        lines.forEachLine([&](std::u16string_view text, uint32_t i) {
            piece.setStringAndStringLength(u"", 0);
            if (i == 0)
                piece.append(open);
            line.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
            appendContent(line);
            const bool last = i + 1 == n;
            // The closing marker joins the last line only while that line is open; the open state
            // itself is passed on to the output.
            if (last && lines.isLastLineOpen())
                piece.append(close);
            output.addText(piece.view(), last && lines.isLastLineOpen());
        });
        // A closed last line keeps its line break: the marker starts the next
        // line, where the reader finds it.
        if (!lines.isLastLineOpen() && !close.empty())
            output.addText(close, true);
        break;
    }
    case NodeType::Tag: {
        // The first tag of an empty output gets no line break before it.
        if (args.depth >= 0 && !output.empty())
            beginLine(args);
        piece.appendChar(u'<');
        if (tagPayload()->name != nullptr)
            piece.append(*tagPayload()->name);
        StrStoreW value;
        // Slot 0 is not written as an attribute; the tag's name comes from the payload.
        for (uint32_t i = 1; i < attributeCount(); ++i) {
            if (attribute(i) == nullptr)
                continue;
            const QvNodeAttributeStoreW &attribute = *this->attribute(i);
            piece.appendChar(u' ');
            piece.append(attribute);
            if (attribute.hasNoValue())
                continue;
            piece.appendChar(u'=');
            (void)getNameText(value, kAttributeValue, i, kInQuotes);
            piece.append(value);
        }
        if (childCount() == 0)
            piece.append(u" /");
        piece.appendChar(u'>');
        output.addText(piece.view(), true);
        break;
    }
    // Other types print nothing themselves, but printNodeTree still visits their children.
    default:
        break;
    }
}
