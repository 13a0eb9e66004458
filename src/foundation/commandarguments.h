#pragma once

#include <string>
#include <string_view>
#include <vector>

// Command texts carry arguments separated by white space. An argument that is empty or holds
// white space or a double quote is written in double quotes, each quote inside doubled (""),
// so that every argument is read back as the one it was, whatever characters it holds. A text
// of plain arguments and quoted ones without quotes inside reads as it always did.

// Appends one argument to the text, after a blank when the text is not empty.
void appendCommandArgument(std::u16string &text, std::u16string_view argument);
// The text of the arguments, in order.
std::u16string joinCommandArguments(const std::vector<std::u16string> &arguments);
// Takes the first argument off the front of text; false (text left empty) when only white
// space is left. A quote left open runs to the end of the text.
bool takeCommandArgument(std::u16string_view &text, std::u16string &argument);
// Every argument of the text, in order.
std::vector<std::u16string> splitCommandArguments(std::u16string_view text);
