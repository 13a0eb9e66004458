#include "foundation/qvnodeclassw.h"

#include "platform/codepage.h"
#include "platform/utf.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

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
    if (args.depth > 0) {
        QvNodeClassW::makeIndent(args);
        addIndentation(args);
    } else {
        args.output->closeLastLine();
    }
}

bool encodeText(std::u16string_view text, int codePage, int bom, std::string &bytes)
{
    const bool mark = bom != 0;
    if (codePage <= 0) {
        return encodeToCodePage(text, ansiCodePage(), bytes);
    }
    if (codePage == static_cast<int>(kCodePageUtf8)) {
        bytes = mark ? std::string("\xEF\xBB\xBF") : std::string();
        bytes += utf16ToUtf8(text);
        return true;
    }
    if (codePage == static_cast<int>(kCodePageUtf16Le) ||
        codePage == static_cast<int>(kCodePageUtf16Be)) {
        const bool little = codePage == static_cast<int>(kCodePageUtf16Le);
        bytes.clear();
        bytes.reserve(text.size() * 2 + 2);
        auto put = [&](char16_t c) {
            const char low = static_cast<char>(c & 0xFF);
            const char high = static_cast<char>(c >> 8);
            bytes.push_back(little ? low : high);
            bytes.push_back(little ? high : low);
        };
        if (mark)
            put(0xFEFF);
        for (char16_t c : text)
            put(c);
        return true;
    }
    return encodeToCodePage(text, static_cast<uint32_t>(codePage), bytes);
}

// Writes a temporary file beside the target and renames it into place, so a
// failed save leaves the old file whole.
bool writeFileAtomically(const std::string &path, const std::string &bytes)
{
    std::string pattern = path + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0) {
        fchmod(fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(pattern.c_str());
    return ok;
}

} // namespace

const char16_t *QvNodeClassW::getXmlDeclaration(int kind)
{
    if (kind == 1)
        return u"<?xml version=\"1.0\"?>";
    if (kind == 2)
        return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    return nullptr;
}

void QvNodeClassW::makeIndent(QvNodeprintNodeTreeArgs &args)
{
    args.indent.setStringAndStringLength(u"\n", 1);
    if (args.depth > 0)
        args.indent.appendRepeated(u' ', args.depth);
}

bool QvNodeClassW::allChildrenOneLineText() const
{
    for (uint32_t i = 0; i < childCount(); ++i) {
        if (child(i)->m_type != NodeType::OneLineText)
            return false;
    }
    return true;
}

void QvNodeClassW::writeNodeTree(QvNodeTextLines &output, int depth, int flags,
                                 int codePage) const
{
    QvNodeprintNodeTreeArgs args;
    args.output = &output;
    args.depth = depth;
    args.flags = flags;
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
    // Every line gets its line end, an open last line too.
    std::u16string text = output.joined(kLineEnd);
    if (output.isLastLineOpen() && !output.empty())
        text.append(kLineEnd);
    std::string bytes;
    if (path.isEmpty() || !encodeText(text, codePage, bom, bytes))
        return -100;
    return writeFileAtomically(utf16ToUtf8(path.view()), bytes) ? 0 : -100;
}

void QvNodeClassW::printNodeTree(QvNodeprintNodeTreeArgs &args) const
{
    if (args.flags & (kWritePlainDeclaration | kWritePendingDeclaration)) {
        const char16_t *declaration = nullptr;
        if (args.flags & kWritePlainDeclaration)
            declaration = getXmlDeclaration(1);
        else if (args.pendingDeclaration)
            declaration = args.pendingDeclaration->getString();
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
    if (m_flags & kKeepLayout)
        args.depth = -1;
    else if (depth >= 0 && m_isTag)
        args.depth = depth + 1;
    for (uint32_t i = 0; i < childCount(); ++i) {
        if (child(i) != nullptr)
            child(i)->printNodeTree(args);
    }
    args.depth = depth;

    if (m_type != NodeType::Tag || m_tag->name == nullptr || m_tag->name->isEmpty())
        return;
    if (!(m_flags & kKeepLayout) && depth >= 0 && !allChildrenOneLineText())
        beginLine(args);
    StrStoreW endTag(u"</");
    endTag.append(*m_tag->name);
    endTag.appendChar(u'>');
    args.output->addText(endTag.view(), true);
}

void QvNodeClassW::printNode(QvNodeprintNodeTreeArgs &args) const
{
    QvNodeTextLines &output = *args.output;
    const bool comment = (m_flags & kComment) != 0;
    const bool cdata = !comment && (m_flags & kCData) != 0;
    const std::u16string_view open = comment ? u"<!--" : (cdata ? u"<![CDATA[" : u"");
    const std::u16string_view close = comment ? u"-->" : (cdata ? u"]]>" : u"");
    StrStoreW piece;
    StrStoreW line;
    StrStoreW escaped;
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
        appendContent(m_textOne->text);
        piece.append(close);
        output.addText(piece.view(), true);
        break;
    case NodeType::MultiLineText: {
        const QvNodeTextLines &lines = m_textMulti->lines;
        const uint32_t n = lines.size();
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
        if (args.depth >= 0 && !output.empty())
            beginLine(args);
        piece.appendChar(u'<');
        if (m_tag->name != nullptr)
            piece.append(*m_tag->name);
        StrStoreW value;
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
    default:
        break;
    }
}
