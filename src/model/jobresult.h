#pragma once

#include <cstdint>

class EditDocument;
class QWidget;
class fileinfoclass;

// Copies a finished tool job's output lines (12000), code page (6023) and byte-order mark
// (6024) into an edit document; with a record, the code page goes through
// fileinfoclass::setCodePage and the record keeps the mark. 1 when every line was copied,
// 0 otherwise (the lines read so far stay).
int LoadJobResultIntoDocument(EditDocument *document, fileinfoclass *record, int32_t result);

// Runs the job on the edit document's lines and puts its output lines in their place (the
// document is input and output); fileName (may be null) names the input. 0, -1 no job handle,
// -2 the job code refused, -3 the run failed, -7 the job reported an error. owner: of the
// library's windows (null: the main window).
int RunJobOnDocument(QWidget *owner, EditDocument *document, const char16_t *fileName,
                     int32_t jobCode);
