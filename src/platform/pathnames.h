#pragma once

#include <string>
#include <string_view>

// File names are bytes; most are UTF-8, some are not. A name read from a folder keeps every
// byte through UTF-16: each byte of an ill-formed sequence becomes the lone surrogate
// U+DC80-U+DCFF (no UTF-8 text decodes to one), and turns back into that byte on the way to
// the system. Other text (documents, settings) keeps the plain conversion of utf.h.

// The name's bytes as UTF-16, the bytes of ill-formed sequences kept as U+DC80-U+DCFF.
std::u16string pathToUtf16(std::string_view bytes);
// The bytes of a name made by pathToUtf16 (UTF-8 for all else; other unpaired surrogates
// become U+FFFD).
std::string pathToBytes(std::u16string_view path);
// The byte of the name that the unit at index stands for (U+DC80-U+DCFF not after a lead
// surrogate), or -1 when it stands for no byte of its own.
int nameByteAt(std::u16string_view name, size_t index);
// The name as it may be shown on a line of a log or a report: a byte that is not UTF-8 as
// "\xNN", a control character as "\n", "\r", "\t" or "\xNN" ("\u0085" and the like above
// U+007F, and the line and paragraph separators), so that no name breaks or forges a line.
std::u16string printableName(std::u16string_view name);
// Whether the name holds a character printableName shows escaped as a control character (a
// line break among them); the bytes of ill-formed sequences are no such characters.
bool holdsControlCharacter(std::u16string_view name);
// printableName of the name with these bytes.
std::u16string printablePath(std::string_view bytes);

// The path (bytes) made absolute from the working folder, whose own name keeps its bytes too,
// with "." and ".." taken out by name and no slash doubled or at its end; the path as it is
// when the working folder cannot be told.
std::string absolutePath(const std::string &path);
// The folder part of a path (bytes): "." for a name without a folder, "/" for one in the root.
std::string folderOfPath(const std::string &path);
// The part after the last '/' (the whole path without one).
std::string fileNameOfPath(const std::string &path);
