#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A text shown at a web address is handed to the engine as a data: address whose base is the
// web address, which the engine takes up to 2 MB (counted percent-encoded). A longer text keeps
// the web address as its origin and nothing of it is written to disk:
// - an HTML text is parsed as a page from the net is: a small page at the address, declared in
//   the text's encoding and holding its doctype, runs first a script that writes the rest of
//   the text into its own parser, so the style sheets hold the first paint back, the encoding
//   is the page's and the load ends with the page's own load event;
// - an XML text (XHTML, SVG) is parsed by the XML parser into an empty document of its type at
//   the address, its scripts then run in their order;
// - a plain text is written as a page of plain text.

// Whether the engine takes the text in one data: address.
[[nodiscard]] bool fitsInDataAddress(const QByteArray &bytes, const QByteArray &mimeType);

// The encoding the text is read in, as a page's is: its byte-order mark, the charset of its
// type, the one it declares in its first kilobyte (plain text declares none), else UTF-8 when
// its bytes are (not for plain text), else windows-1252.
QString webPageEncoding(const QByteArray &bytes, const QByteArray &mimeType);

// How a text too long for a data: address is shown.
enum class WebPageForm { Html, Xml, Plain };
WebPageForm webPageForm(const QByteArray &mimeType);

// The type, charset included, of the page first loaded at the address for a long text.
QByteArray writtenPageType(const QByteArray &bytes, const QByteArray &mimeType);

// For an HTML text: the page first loaded at the address, which calls the function a script
// of startScript (below) defines; the text's doctype and nothing else of it.
QByteArray startPage(const QByteArray &bytes, const QByteArray &mimeType,
                     const QString &functionName);
// A script for the main world, run as the page of startPage is created at address, that
// defines functionName: once called, by that page's script, it goes and writes the rest of
// the text.
QString startScript(const QByteArray &bytes, const QByteArray &mimeType, const QUrl &address,
                    const QString &functionName);

// For an XML or plain text: the empty page first loaded at the address.
QByteArray emptyPage(const QByteArray &mimeType);
// A script, for a world of its own in that empty page, that puts the text in it (its scripts
// run in their order) and then logs doneMessage to the console.
QString webPageWritingScript(const QByteArray &bytes, const QByteArray &mimeType,
                             const QString &doneMessage);

// The text in the encoding named by label, each character the encoding cannot write written as
// a numeric character reference ("&#20013;"), as browsers write a document; UTF-8 when the
// encoding is unknown.
QByteArray encodedWithReferences(const QString &text, const QByteArray &label);
