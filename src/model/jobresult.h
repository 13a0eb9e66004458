#pragma once

#include <cstdint>

class EditDocument;
class fileinfoclass;

// Copies a finished tool job's output lines (12000), code page (6023) and byte-order mark
// (6024) into an edit document; with a record, the code page goes through
// fileinfoclass::setCodePage and the record keeps the mark. 1 when every line was copied,
// 0 otherwise (the lines read so far stay).
int LoadJobResultIntoDocument(EditDocument *document, fileinfoclass *record, int32_t result);
