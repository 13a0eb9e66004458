#include "editor/editorinstallation.h"

#include "app/qstringadapter.h"
#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"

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
    setEditDocumentFactory([this](uint32_t prepareFlags) {
        auto document = std::make_shared<SciEditDocument>();
        PrepareEditDocument(*document, prepareFlags, context);
        return document;
    });
}

EditorInstallation::~EditorInstallation()
{
    setEditDocumentFactory({});
}

QWidget *EditorInstallation::createView(QWidget *parent)
{
    auto *view = new EditorView(parent);
    SetupEditView(view, kRoleMainEditor, context);
    ApplyEditViewOptions(view, kOptionsAll);
    ApplyViewFonts(view, kFontsEditor, context);
    return view;
}

bool EditorInstallation::openFile(QWidget *view, const StrStoreW &path, StrStoreW &error,
                                  StrStoreW &notice)
{
    auto *editorView = qobject_cast<EditorView *>(view);
    if (editorView == nullptr)
        return false;
    auto document = std::make_shared<SciEditDocument>();
    PrepareEditDocument(*document, 0, context);
    const QString file = toQString(path);
    document->setSyntaxSchemeName(schemeOfFile(file));
    ErrorStoreW failure;
    LoadedFileFacts facts;
    if (!loadDocumentFile(file, -1, *document, failure, &facts)) {
        error.setString(failure.getText().getString());
        return false;
    }
    notice.setString(u"");
    if (facts.hasNulBytes)
        notice.setString(u"This file holds NUL bytes (binary content): they are shown and kept "
                         u"as they are when it is saved.");
    else if (document->showsLongLinesInPieces())
        notice.setString(u"This file has very long lines: they are shown in pieces, read-only, "
                         u"and kept whole when it is saved.");
    editorView->setEditDocument(std::move(document));
    return true;
}
