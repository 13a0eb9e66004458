#pragma once

#include "mainwindow/linetools.h"

#include <string>
#include <string_view>

// The selection tools that change case or turn characters into references and back. Counts
// are of what was changed, as the status texts report them.

// The whole text to lower (upper) case; the count is the upper-case (lower-case) letters
// there were.
TextToolResult toLowerCaseCounted(std::u16string_view text);
TextToolResult toUpperCaseCounted(std::u16string_view text);
// Upper-case letters become lower case and lower-case ones upper case; the count is both.
TextToolResult invertCase(std::u16string_view text);
// A word (between white space) that starts with a letter gets it in upper case and its
// other letters in lower case; a word that starts otherwise stays as it is.
std::u16string capitalizeWords(std::u16string_view text);
// "&" (first), "<" and ">" to entities; double quotes stay. The count is the replacements.
TextToolResult escapeMarkupCharacters(std::u16string_view text);
// Each character (nonAsciiOnly: each from U+0080 on) as a decimal reference, one per code
// point; the count is the characters.
TextToolResult encodeCharacterReferences(std::u16string_view text, bool nonAsciiOnly);
// Decimal and hexadecimal references from 1 to U+10FFFF (surrogates not), the XML names and
// the HTML names, each with its ";", become their characters; anything else stays as
// written. The count is the references decoded.
TextToolResult decodeCharacterReferences(std::u16string_view text);
