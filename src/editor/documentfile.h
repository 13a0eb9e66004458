#pragma once

#include <QString>

#include <cstdint>

class EditDocument;
class ErrorStoreW;

// Reading a file into an edit document and writing it back in the document's code page, with
// every byte kept (NUL bytes included). The document model's own loading and saving takes this
// place once it exists.

struct LoadedFileFacts
{
    bool hasNulBytes = false; // the file looks like binary content
};

// The code page of a file's bytes: a byte-order mark, then a declared charset (XML
// declaration, @charset, meta element), then UTF-16 text without a mark, then UTF-8 when
// every byte is valid UTF-8, else the system code page.
int detectFileCodePage(const std::string &bytes);

// Loads the file in the code page (-1: detect it). The document gets the code page, the
// byte-order mark and the line-break style of the first line end (LF without one).
[[nodiscard]] bool loadDocumentFile(const QString &path, int codePage, EditDocument &document,
                                    ErrorStoreW &error, LoadedFileFacts *facts = nullptr);
// Writes the document in its code page, byte-order mark and line-break style. The old file
// stays whole when the write fails.
[[nodiscard]] bool saveDocumentFile(const QString &path, const EditDocument &document,
                                    ErrorStoreW &error);
