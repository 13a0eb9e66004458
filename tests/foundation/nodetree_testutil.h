#pragma once

#include "foundation/qvnodeclassw.h"
#include "platform/utf.h"

#include <string>
#include <string_view>

inline std::string u8(std::u16string_view text)
{
    return utf16ToUtf8(text);
}

// The error message recorded in a node, empty when there is none.
inline std::string errorMessage(const QvNodeClassW &node)
{
    if (node.errors() == nullptr || node.errors()->getMessage() == nullptr)
        return {};
    return u8(node.errors()->getMessage()->view());
}

inline std::string tagName(const QvNodeClassW &node)
{
    return node.tagName() ? u8(node.tagName()->view()) : std::string();
}

// The text of a text node: one-line text as it is, lines joined with LF and a
// final LF when the last line is closed.
inline std::string textOf(const QvNodeClassW &node)
{
    if (node.text())
        return u8(node.text()->view());
    if (node.lines())
        return u8(node.lines()->joined());
    return {};
}

// The tree written the way the writer lays it out, lines joined with LF.
inline std::string written(const QvNodeClassW &node, int depth = 0, int flags = 0,
                           int codePage = 65001)
{
    QvNodeTextLines lines;
    node.writeNodeTree(lines, depth, flags, codePage);
    return u8(lines.joined());
}
