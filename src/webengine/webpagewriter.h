#pragma once

#include <QByteArray>
#include <QString>

// A text shown at a web address is handed to the engine as a data: address whose base is the
// web address, which the engine takes up to 2 MB (counted percent-encoded). A longer text is
// written by a script into an empty page loaded so at the address: the page's origin and every
// address it names stay the web's, whatever its size, and nothing is written to disk.

// Whether the engine takes the text in one data: address.
[[nodiscard]] bool fitsInDataAddress(const QByteArray &bytes, const QByteArray &mimeType);

// The encoding the text is read in, as a page's is: its byte-order mark, the charset of its
// type, the one it declares in its first kilobyte, else UTF-8 when its bytes are, else
// windows-1252.
QString webPageEncoding(const QByteArray &bytes, const QByteArray &mimeType);

// A script, for a world of its own in the empty page, that writes the text as the page (a
// plain text as a page of plain text) and, once the written page has loaded, logs doneMessage
// to the console.
QString webPageWritingScript(const QByteArray &bytes, const QByteArray &mimeType,
                             const QString &doneMessage);
