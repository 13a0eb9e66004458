#pragma once

#include <string>

class fileinfoclass;
class msginfoclass;

inline constexpr const char16_t *kNoLineMessagesText = u"No messages for this line.";

// The Message Window's text for a text (null or empty: none): the text, then "---".
std::u16string messagePaneText(const char16_t *text);
// The Message Window's text for a selected message: its text and "---"; with allOfLine and a
// line above 0, every other message of that line after it (each with "---"), then a count
// such as "2 messages for line 7".
std::u16string messageDetailsText(const fileinfoclass *document, const msginfoclass &message,
                                  bool allOfLine);
