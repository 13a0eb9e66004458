/*
 * Decides what kind of text a document holds and gives its editor document the matching syntax
 * scheme. assignScheme weighs the evidence in order: browser source, the response's media type,
 * the file extension, then subKind or the first lines of the content. It stores the kind, finds
 * the parser table row for it, applies the row and then tells the windows. getFileKind can start
 * this on demand, and the free functions each answer one of the questions.
 */
#include "model/fileinfoclass.h"

#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/taskmessagebox.h"
#include "foundation/filestorew.h"
#include "model/fileinfoextraclass.h"
#include "model/modelsettings.h"
#include "model/parserclass.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <atomic>

namespace {

// Rows of this kind are given an empty syntax scheme name.
constexpr int32_t kKindTextFile = 8;
// An intermediate answer of getFileKindFromPath, for which assignScheme puts in the configured
// type or subKind.
constexpr int32_t kKindNoExtension = 10;
// Limits how much of a long document is copied for guessing its kind.
constexpr int kContentLines = 25;
// prgconfigclass Flags40: syntax highlighting on.
constexpr uint32_t kSyntaxHighlightingOn = 0x200000;
// applyMaxLineLengthToParse options: before and after a scheme change.
constexpr uint32_t kLineLengthBeforeScheme = 11;
constexpr uint32_t kLineLengthAfterScheme = 1;
// updateOpenedListDocument after a scheme change.
constexpr uint32_t kOpenedListScheme = 12;

// The kind a response's media type gives; parameters such as a charset may follow the type.
int32_t kindOfMediaType(const StrStoreW &mediaType, int32_t subKind)
{
    // A prefix test, so text/html; charset=utf-8 still counts as HTML.
    if (startsWithNoCase(mediaType.view(), u"text/html") ||
        mediaType.equalsNoCase(u"application/xhtml+xml"))
        return fileinfoclass::kKindHtml;
    if (mediaType.equalsNoCase(u"text/css"))
        return fileinfoclass::kKindCss;
    // Any other media type says nothing usable, so a known subKind is preferred to undetermined.
    return subKind != 0 ? subKind : fileinfoclass::kKindUndetermined;
}

// The first failure to make a scheme active in a run is shown; later ones are silent.
void reportSchemeError(std::u16string_view message)
{
    static std::atomic<bool> shown{false};
    // exchange sets the flag and returns its old value in one step, so two threads failing
    // together still show one message.
    if (shown.exchange(true))
        return;
    StrStoreW text(u"A problem occurred assigning a color and/or syntax scheme. Are the schemes "
                   u"properly installed? Reinstalling the application may help.");
    if (!message.empty()) {
        text.append(u"\n\nMore info: ");
        text.append(message);
    }
    MainWindowServices *main = mainWindowServices();
    TaskMessageBoxStr(main != nullptr ? main->window() : nullptr, std::move(text),
                      u"Tessaline: Scheme Error", 0x10010, u"Error with scheme.");
}

} // namespace

// An empty path or an unmatched extension gives kKindUndetermined. A path without extension gives
// kKindNoExtension, or with bit 1 the configured type's kind, or -1 if there is none. row is
// written only when a row is found, so the caller must set it beforehand.
int32_t getFileKindFromPath(const StrStoreW &path, parserclass **row, uint32_t kindFlags)
{
    if (path.isEmpty())
        return fileinfoclass::kKindUndetermined;
    StrStoreW extension;
    StrStoreW::getExtension(extension, path.getString(), (kindFlags & 2) ? 14 : 10);
    const ParserTable *table = parserSchemeTable();
    if (!extension.isEmpty()) {
        for (uint32_t i = 0; i < table->getCount(); ++i) {
            parserclass *candidate = table->getAt(i);
            if (candidate == nullptr || (candidate->flags & parserclass::kHidden))
                continue;
            // Table order matters: the first row that is not hidden and lists the extension wins.
            if (extension.commaListContains(candidate->extensions, 1) >= 0) {
                if (row != nullptr)
                    *row = candidate;
                return candidate->kind;
            }
        }
        return fileinfoclass::kKindUndetermined;
    }
    if (!(kindFlags & 1))
        return kKindNoExtension;
    const StrStoreW &configured = modelPreferences().NoExtensionFileTypeID;
    parserclass *named =
        configured.isEmpty() ? nullptr : findParserScheme(table, 1, 0, configured.getString());
    if (named != nullptr && row != nullptr)
        *row = named;
    return named != nullptr ? named->kind : -1;
}

// Tests HTML, CSS and JavaScript in that order on the first 25 lines at most, and the first match
// decides. -1 means no document or no match.
int32_t guessKindFromContent(const fileinfoclass &document)
{
    FileStoreW head;
    if (document.copyLinesToFile(head, 1) != 0)
        return -1;
    if (head.looksLikeHtml())
        return fileinfoclass::kKindHtml;
    if (head.looksLikeCss())
        return fileinfoclass::kKindCss;
    if (head.looksLikeJavaScript())
        return fileinfoclass::kKindJavaScript;
    return -1;
}

// Both words must stand in the same line, with the doctype at its very start. Two lines are looked
// at, so a doctype below an XML declaration is still found.
bool isXhtmlDocument(const EditDocument *document)
{
    if (document == nullptr)
        return false;
    for (int32_t line = 0; line < 2 && line < document->lineCount(); ++line) {
        const std::u16string text = document->lineText(line);
        if (startsWithNoCase(text, u"<!doctype") && containsNoCase(text, u"xhtml"))
            return true;
    }
    return false;
}

// Adds to whatever the file already holds. Bit 1 stops at 25 lines, so a 400-line document gives
// 25. Returns -1 without an editor document and -2 for a negative line count.
int fileinfoclass::copyLinesToFile(FileStoreW &file, uint32_t copyFlags) const
{
    if (!editDocument)
        return -1;
    int32_t lines = editDocument->lineCount();
    if (lines < 0)
        return -2;
    if ((copyFlags & 1) && lines > kContentLines)
        lines = kContentLines;
    for (int32_t line = 0; line < lines; ++line)
        file.add(new StrStoreW(editDocument->lineText(line)));
    return 0;
}

// Undecided lines are passed over and the first decided one settles the answer, so a style sheet
// may open with lines that prove nothing. A text with no decided line is not CSS.
bool fileinfoclass::looksLikeCss() const
{
    if (!editDocument)
        return false;
    for (int32_t line = 0; line < editDocument->lineCount(); ++line) {
        const StrStoreW text(editDocument->lineText(line));
        bool decided = false;
        const bool css = lineLooksLikeCss(text.getString(), &decided, 0);
        if (decided)
            return css;
    }
    return false;
}

// Bit 1 assigns a scheme if the kind is still 0, bit 2 tries again if it is undetermined; with 0
// this only reads. subKind stands in for an undetermined kind in the answer without changing the
// stored one.
int32_t fileinfoclass::getFileKind(uint32_t kindFlags)
{
    if (((kindFlags & 1) && kind == 0) || ((kindFlags & 2) && kind == kKindUndetermined))
        assignScheme();
    return (kind == kKindUndetermined && subKind != 0) ? subKind : kind;
}

const StrStoreW &fileinfoclass::getFileTypeName()
{
    // Static, because the function returns a reference that must outlive the call.
    static const StrStoreW unknown(u"Unknown");
    const parserclass *row = findParserScheme(parserSchemeTable(), 2, getFileKind(0), nullptr);
    return row != nullptr ? row->description : unknown;
}

// Without an editor document nothing happens and the kind keeps its old value.
void fileinfoclass::assignScheme()
{
    if (!editDocument)
        return;
    ResultsServices *results = resultsServices();
    if (results != nullptr)
        results->applyMaxLineLengthToParse(editDocument.get(), kLineLengthBeforeScheme);
    const ParserTable *table = parserSchemeTable();
    parserclass *row = nullptr;
    int32_t chosen = 0;
    bool decided = false;
    if (isBrowserSource()) {
        chosen = kKindHtml;
        decided = true;
    } else if (request != nullptr && (!isRealFile() || path.isEmpty()) &&
               request->mediaType != nullptr && !request->mediaType->isEmpty()) {
        // Reached only when the document has no file path to go by; once it is a real file with a
        // path, the extension decides instead of the media type.
        chosen = kindOfMediaType(*request->mediaType, subKind);
        decided = true;
    }
    if (!decided && isRealFile() && !path.isEmpty()) {
        chosen = getFileKindFromPath(path, &row, 0);
        if (chosen == kKindNoExtension || chosen == kKindUndetermined) {
            // Later assignments win here: subKind beats the configured type, which beats
            // undetermined.
            chosen = kKindUndetermined;
            const StrStoreW &configured = modelPreferences().NoExtensionFileTypeID;
            if (!configured.isEmpty())
                if (const parserclass *named =
                        findParserScheme(table, 1, 0, configured.getString()))
                    chosen = named->kind;
            if (subKind != 0)
                chosen = subKind;
        }
    } else if (!decided) {
        chosen = kKindUndetermined;
        if (subKind != 0) {
            chosen = subKind;
        } else if (const int32_t guessed = guessKindFromContent(*this); guessed >= 0) {
            chosen = guessed;
        }
    }
    // Stored before the windows are told below, so that they find the new kind if they ask for it.
    kind = chosen;
    // Only the extension lookup sets row, and its exact row is kept; the other routes find one by
    // kind. It may stay null.
    if (row == nullptr)
        row = findParserScheme(table, 2, kind, nullptr);

    const bool highlighting = (modelPreferences().Flags40 & kSyntaxHighlightingOn) != 0;
    // A failure here is reported but not passed on: the kind stays stored and the steps after the
    // block still run.
    try {
        if (row != nullptr && highlighting && (row->flags & parserclass::kHighlighting)) {
            editDocument->setColourSchemeName(u"default");
            editDocument->setSyntaxSchemeName(row->kind == kKindTextFile ? std::u16string_view()
                                                                         : row->shortName.view());
        } else {
            // The name is emptied rather than left alone, so a scheme from an earlier kind does
            // not linger.
            editDocument->setSyntaxSchemeName(u"");
        }
        // Word characters follow the row even with highlighting off.
        if (row != nullptr)
            editDocument->setWordCharacters(wordCharactersFromDelimiters(row->delimiters.view()));
    } catch (const Exception &caught) {
        // The editor's views apply the scheme as they are told of it, and may refuse.
        reportSchemeError(caught.message());
    } catch (const std::exception &caught) {
        reportSchemeError(utf8ToUtf16(caught.what()));
    }

    if (MainWindowServices *main = mainWindowServices())
        main->updateOpenedListDocument(this, kOpenedListScheme);
    updateLineMarks();
    if (results != nullptr) {
        results->updateTabCaption(this, 0);
        results->applyMaxLineLengthToParse(editDocument.get(), kLineLengthAfterScheme);
    }
}
