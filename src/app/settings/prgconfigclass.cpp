/*
 * Holds the start values and the copying of the editor preferences, and picks a font name for when
 * the settings have none. Both ways of copying run through operator=, so a dialog's copy and its
 * assignment back carry the same fields.
 */
#include "app/settings/prgconfigclass.h"

#include "app/qstringadapter.h"
#include "app/ui/windowsystemservices.h"


prgconfigclass::prgconfigclass()
    : DefaultFileExtension(u"html"),
      BrowserPreviewExtensions(u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml")
{
}

prgconfigclass::prgconfigclass(const prgconfigclass &source)
{
    *this = source;
}

// Copies field by field, so a field added to the class must be added here too, or copies keep its
// default and an edit made in a dialog's copy is lost on assignment.
prgconfigclass &prgconfigclass::operator=(const prgconfigclass &source)
{
    if (this == &source)
        return *this;
    Flags40 = source.Flags40;
    PrintFlags = source.PrintFlags;
    RightMargin = source.RightMargin;
    SaveFileFormat = source.SaveFileFormat;
    DocChangeAction = source.DocChangeAction;
    EditorFocusTime = source.EditorFocusTime;
    DefaultFileExtension.assignFrom(source.DefaultFileExtension);
    TabWidth = source.TabWidth;
    IndentWidth = source.IndentWidth;
    editorFont.name.assignFrom(source.editorFont.name);
    editorFont.size = source.editorFont.size;
    editorFont.style = source.editorFont.style;
    ScratchPad1FileV150.assignFrom(source.ScratchPad1FileV150);
    ScratchPad2FileV150.assignFrom(source.ScratchPad2FileV150);
    BrowserPreviewExtensions.assignFrom(source.BrowserPreviewExtensions);
    EditorBackgroundColor = source.EditorBackgroundColor;
    EditorFontColor = source.EditorFontColor;
    EditorLineNumberColor = source.EditorLineNumberColor;
    EditorSelectedLineBgColor = source.EditorSelectedLineBgColor;
    EditorFocusLineBgColor = source.EditorFocusLineBgColor;
    NoExtensionFileTypeID.assignFrom(source.NoExtensionFileTypeID);
    return *this;
}

StrStoreW defaultEditorFontName()
{
    // Without window services, or when they report no family, the generic name below is used, so
    // the result is not empty.
    if (WindowSystemServices *windows = windowSystemServices()) {
        const QString family = windows->editorFontFamily();
        if (!family.isEmpty())
            return toStrStoreW(family);
    }
    return StrStoreW(u"Monospace");
}
