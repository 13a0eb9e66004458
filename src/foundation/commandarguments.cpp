#include "foundation/commandarguments.h"

#include "platform/charclass.h"

#include <algorithm>

void appendCommandArgument(std::u16string &text, std::u16string_view argument)
{
    if (!text.empty())
        text.push_back(u' ');
    const bool quoted =
        argument.empty() || std::any_of(argument.begin(), argument.end(), [](char16_t c) {
            return c == u'"' || isSpaceChar(c);
        });
    if (!quoted) {
        text.append(argument);
        return;
    }
    text.push_back(u'"');
    for (const char16_t c : argument) {
        if (c == u'"')
            text.push_back(u'"');
        text.push_back(c);
    }
    text.push_back(u'"');
}

std::u16string joinCommandArguments(const std::vector<std::u16string> &arguments)
{
    std::u16string text;
    for (const std::u16string &argument : arguments)
        appendCommandArgument(text, argument);
    return text;
}

bool takeCommandArgument(std::u16string_view &text, std::u16string &argument)
{
    argument.clear();
    size_t i = 0;
    while (i < text.size() && isSpaceChar(text[i]))
        ++i;
    if (i == text.size()) {
        text = {};
        return false;
    }
    bool quoted = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                argument.push_back(u'"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && isSpaceChar(c)) {
            break;
        } else {
            argument.push_back(c);
        }
    }
    text.remove_prefix(i);
    return true;
}

std::vector<std::u16string> splitCommandArguments(std::u16string_view text)
{
    std::vector<std::u16string> arguments;
    std::u16string argument;
    while (takeCommandArgument(text, argument))
        arguments.push_back(argument);
    return arguments;
}
