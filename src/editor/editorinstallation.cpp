/*
 * Connects the editor to the program: while an EditorInstallation lives, the edit document factory
 * makes SciEditDocument objects, and openFileInDocument fills one from a file.
 */
#include "editor/editorinstallation.h"

#include "editor/documentfile.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "foundation/strstorew.h"

#include <QFileInfo>

namespace {

// The syntax scheme of a file by its extension, until the scheme table of the document model
// assigns schemes (TODO(#24)).
const char16_t *schemeOfFile(const QString &path)
{
    struct Row
    {
        const char *extensions;
        const char16_t *scheme;
    };
    static const Row rows[] = {
        {"htm,html,shtm,shtml,xhtml,php,php3,php4,asp,aspx,jsp,tpl", u"HTML"},
        {"css,less,scss", u"CSS"},
        {"js", u"JavaScript"},
        {"xml,xsd,xsl", u"XML"},
    };
    // Only the last suffix counts, in lower case: "Page.HTML" gives the HTML scheme,
    // "page.html.bak" none.
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const Row &row : rows) {
        if (!extension.isEmpty() &&
            QString::fromLatin1(row.extensions).split(',').contains(extension))
            return row.scheme;
    }
    return u"";
}

} // namespace

EditorInstallation::EditorInstallation()
{
    // The lambda holds this and reads context at each call, so values filled in after construction
    // reach the documents made later.
    setEditDocumentFactory([this](uint32_t prepareFlags) {
        auto document = std::make_shared<SciEditDocument>();
        PrepareEditDocument(*document, prepareFlags, context);
        return document;
    });
}

EditorInstallation::~EditorInstallation()
{
    // The factory must go with the object, or it would use a dangling this.
    setEditDocumentFactory({});
}

bool openFileInDocument(const QString &path, int codePage, SciEditDocument &document,
                        ErrorStoreW &error, StrStoreW &notice)
{
    // Set before loading, because a view showing the document rebuilds its lexer from this name
    // when the load reports the new text.
    document.setSyntaxSchemeName(schemeOfFile(path));
    LoadedFileFacts facts;
    if (!loadDocumentFile(path, codePage, document, error, &facts))
        return false;
    notice.setString(u"");
    // NUL bytes win when both conditions apply: a single notice is given.
    if (facts.hasNulBytes)
        notice.setString(u"This file holds NUL bytes (binary content): they are shown and kept "
                         u"as they are when it is saved.");
    else if (document.showsLongLinesInPieces())
        notice.setString(u"This file has very long lines: they are shown in pieces, read-only, "
                         u"and kept whole when it is saved.");
    return true;
}
