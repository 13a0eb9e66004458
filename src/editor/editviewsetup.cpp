/*
 * Configures edit views and their documents from the global preferences and interface settings and
 * from the context the caller passes in. SetupEditView applies what a role needs, then the
 * settings common to all roles; ApplyEditViewOptions and ApplyViewFonts can be called again later
 * to reapply the options or the look. AttachDocumentToView swaps the document and reapplies the
 * options on the way. The helpers in the unnamed namespace read the settings through prg without
 * checking it, so their callers test settingsAvailable() first.
 */
#include "editor/editviewsetup.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/windows/controlsetup.h"
#include "editor/editorfont.h"
#include "editor/editormarkers.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "model/fileinfoclass.h"
#include "model/parserclass.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

namespace {

using Sci = QsciScintillaBase;

// Margin numbers of the control. Margins 3 and 4, up to kMarginCount, are not used and get width
// 0.
constexpr int kBookmarkMargin = 1;
constexpr int kFoldMargin = 2;
constexpr int kMarginCount = 5;
constexpr int kBookmarkMarginWidth = 16; // pixels
// Widths the control takes; others are refused (and the preferences reset).
constexpr int kWidestTab = 64;

// The syntax scheme of the scheme table's first HTML row.
const char16_t *htmlSchemeName()
{
    // A scheme table without such a row still gives a usable name.
    const parserclass *row = findParserScheme(parserSchemeTable(), 2, 1, nullptr);
    return row != nullptr ? row->shortName.getString() : u"HTML";
}

bool settingsAvailable()
{
    return prg != nullptr && prg->preferences != nullptr && prg->interfaceSettings != nullptr;
}

// Tab and indent widths from the preferences. A width the control cannot take resets both
// preferences to 4 and 1 and tells the main window to refresh its interface.
void applyTabWidths(EditorView &view)
{
    prgconfigclass &preferences = *prg->preferences;
    // One bad width resets both: a tab width of 65 with an indent of 2 becomes 4 and 1. An indent
    // of 0 is accepted, as Scintilla then indents by the tab width, but a tab width of 0 is not.
    if (preferences.TabWidth < 1 || preferences.TabWidth > kWidestTab ||
        preferences.IndentWidth < 0 || preferences.IndentWidth > kWidestTab) {
        // The preferences themselves are changed, before the main window is told, so whatever its
        // refresh reads is already in range and does not cause another reset.
        preferences.TabWidth = 4;
        preferences.IndentWidth = 1;
        if (MainWindowServices *window = mainWindowServices())
            window->UpdateInterface(4);
    }
    view.setTabWidth(preferences.TabWidth);
    view.setIndentationWidth(preferences.IndentWidth);
}

void drawFoldLinesInBlack(EditorView &view)
{
    // The fold markers have consecutive numbers, from SC_MARKNUM_FOLDEREND (25) to
    // SC_MARKNUM_FOLDEROPEN (31). Scintilla draws their connecting lines in the marker's
    // background colour.
    for (int marker = int(Sci::SC_MARKNUM_FOLDEREND); marker <= int(Sci::SC_MARKNUM_FOLDEROPEN);
         ++marker)
        view.setMarkerBackgroundColor(Qt::black, marker);
}

void copyKeyBindings(EditorView &view, EditorView *mainEditor)
{
    // The main editor is the source of the bindings, so it has nothing to copy when it is itself
    // being set up.
    if (mainEditor == nullptr || mainEditor == &view)
        return;
    // Commands are paired by their place in the two lists, which relies on both views listing them
    // in the same order. The loop stops at the end of the shorter list.
    const QList<QsciCommand *> &from = mainEditor->standardCommands()->commands();
    const QList<QsciCommand *> &to = view.standardCommands()->commands();
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        to[i]->setKey(from[i]->key());
        to[i]->setAlternateKey(from[i]->alternateKey());
    }
}

// The editor font and colours of the preferences, the line numbers' and the fold bar's
// included.
void applyEditorLook(EditorView &view)
{
    const prgconfigclass &preferences = *prg->preferences;
    const EditorFontSettings &font = preferences.editorFont;
    view.setEditorLook(resolveEditorFont(toQString(font.name), font.size, font.style),
                       colourFromBgr(preferences.EditorFontColor),
                       colourFromBgr(preferences.EditorBackgroundColor));
    view.setMarginsForegroundColor(colourFromBgr(preferences.EditorLineNumberColor));
    drawFoldLinesInBlack(view);
}

void applyCommonSettings(EditorView &view, const EditViewContext &context)
{
    // Without settings the view keeps what its role gave it, and the key bindings are not copied
    // either.
    if (!settingsAvailable())
        return;
    applyTabWidths(view);
    applyEditorLook(view);
    view.setAutoCompletionSource(QsciScintilla::AcsNone);
    copyKeyBindings(view, context.mainEditor);
}

void connectMainEditor(EditorView &view, const EditViewContext &context)
{
    // The context object of every connection below: Qt drops them all when it is destroyed,
    // without touching other connections of the view.
    QObject *connections = freshSetupContext(&view);
    EditorView *target = &view;
    // Calling an empty std::function throws, so an unset handler is not connected at all. The view
    // is also the sender, so the captured pointer cannot outlive it.
    if (context.entered)
        QObject::connect(&view, &QsciScintillaBase::SCN_FOCUSIN, connections,
                         [target, entered = context.entered] { entered(*target); });
    // Three signals share one handler, which is told the view but not what changed. A single key
    // press can therefore call it more than once.
    if (context.statusChanged) {
        const auto changed = [target, statusChanged = context.statusChanged] {
            statusChanged(*target);
        };
        QObject::connect(&view, &QsciScintilla::cursorPositionChanged, connections, changed);
        QObject::connect(&view, &QsciScintilla::selectionChanged, connections, changed);
        QObject::connect(&view, &QsciScintilla::modificationChanged, connections, changed);
    }
}

} // namespace

void PrepareEditDocument(EditDocument &document, uint32_t flags, const EditViewContext &context)
{
    if ((flags & fileinfoclass::kPrepareMainDocument) && context.documentChanged != nullptr)
        document.addClient(context.documentChanged);
    // Without settings the document keeps its own limit.
    if (settingsAvailable())
        document.setMaxLineLengthToParse(
            static_cast<int32_t>(prg->interfaceSettings->EditorMaxLineLengthToParse));
    if (flags & fileinfoclass::kPrepareOutputDocument) {
        document.setColourSchemeName(u"default");
        document.setSyntaxSchemeName(htmlSchemeName());
    }
}

void SetupEditView(EditorView *view, uint32_t role, const EditViewContext &context)
{
    if (view == nullptr)
        return;
    // Role bits can be combined. The blocks run in this order, so where two set the same property
    // the later one decides: a viewer that is also a scratch pad ends up writable.
    if (role & kRoleViewer) {
        view->setPopupMenu(context.genericPopupMenu);
        view->setFocusPolicy(Qt::StrongFocus);
        view->setTabKeyTaken(false);
        view->setEnabled(true);
        view->setReadOnly(true);
    }
    if (role & kRoleWrappedViewer) {
        view->setReadOnly(true);
        view->setTabKeyTaken(false);
        view->setWrapMode(QsciScintilla::WrapWord);
        view->setPopupMenu(context.genericPopupMenu);
        view->SendScintilla(Sci::SCI_SETHSCROLLBAR, 0UL);
    }
    if (role & (kRoleScratchPad1 | kRoleScratchPad2)) {
        // If both pad bits are set, the first pad is shown.
        const std::shared_ptr<SciEditDocument> &pad =
            (role & kRoleScratchPad1) ? context.scratchPad1 : context.scratchPad2;
        // A missing pad leaves the view's document alone, but the view still gets the scratch pad
        // behaviour below.
        if (pad) {
            view->setEditDocument(pad);
            pad->setReadOnly(false);
        }
        view->setPopupMenu(context.genericPopupMenu);
        view->setWrapMode(QsciScintilla::WrapWord);
        view->setFocusPolicy(Qt::StrongFocus);
        view->setTabKeyTaken(true);
        view->setReadOnly(false);
    }
    if (role & kRolePlainText)
        view->setColouringEnabled(false);
    // The main editor's role is 0, which no bit test can find; it has to be the whole value, so
    // adding kRolePlainText makes the view something else.
    if (role == kRoleMainEditor) {
        view->setPopupMenu(context.editorPopupMenu);
        connectMainEditor(*view, context);
    }
    applyCommonSettings(*view, context);
}

void ApplyEditViewOptions(EditorView *view, int part)
{
    if (view == nullptr || !settingsAvailable())
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    if (part == kOptionsAll || part == kOptionsGutter) {
        const bool foldBar = settings.Flags4 & 0x400;
        view->setLineNumbersVisible(settings.Flags40 & 0x80);
        // The second padding is dropped when the fold bar is shown.
        view->setLineNumberPadding(4, foldBar ? 0 : 7);
        view->setFolding(foldBar ? QsciScintilla::BoxedTreeFoldStyle : QsciScintilla::NoFoldStyle,
                         kFoldMargin);
        // Width 0 hides a margin. The mask below keeps other markers, such as the fold markers,
        // out of this one.
        view->setMarginWidth(kBookmarkMargin, (settings.Flags4 & 0x800) ? kBookmarkMarginWidth : 0);
        view->setMarginMarkerMask(kBookmarkMargin, 1 << EditorMarkers::kBookmark);
        for (int margin = kFoldMargin + 1; margin < kMarginCount; ++margin)
            view->setMarginWidth(margin, 0);
    }
    if (part == kOptionsAll || part == kOptionsSpecialCharacters) {
        const bool shown = settings.Flags2V45 & 0x8;
        view->setWhitespaceVisibility(shown ? QsciScintilla::WsVisible
                                            : QsciScintilla::WsInvisible);
        view->setEolVisibility(shown);
        view->setWrapVisualFlags((settings.Flags3 & 0x100) ? QsciScintilla::WrapFlagByBorder
                                                           : QsciScintilla::WrapFlagNone);
    }
    if ((part == kOptionsAll || part == kOptionsTabWidths) && prg->preferences != nullptr)
        applyTabWidths(*view);
}

void ApplyViewFonts(EditorView *view, uint32_t flags, const EditViewContext &context)
{
    if (view == nullptr || !settingsAvailable())
        return;
    const prgconfigclass &preferences = *prg->preferences;
    const QColor text = colourFromBgr(preferences.EditorFontColor);
    const QColor paper = colourFromBgr(preferences.EditorBackgroundColor);
    if (flags & kFontsResultViewer) {
        QFont font = context.resultsFont;
        // pointSize() is -1 for a font sized in pixels, and setPointSize() needs a positive
        // number. 9 points become 10, and -1 becomes 2.
        font.setPointSize(std::max(font.pointSize(), 1) + 1);
        view->setEditorLook(font, text, paper);
    }
    if (flags & kFontsEditor) {
        applyEditorLook(*view);
        // The family is read back from the view, so this has to follow applyEditorLook.
        SetWhitespaceGlyphs(view, view->editorFont().family());
        view->setCaretLineBackgroundColor(colourFromBgr(preferences.EditorSelectedLineBgColor));
    }
}

WhitespaceGlyphs whitespaceGlyphsFor(const QString &fontName)
{
    const auto is = [&](const char *name) {
        return fontName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    // Names must match in full, though not in case: "Courier" and "Courier New" get different
    // glyphs. This group alone has the U+25BA head that SetWhitespaceGlyphs turns into an arrow.
    if (is("Courier New") || is("Lucida Console"))
        return {u'\u2500', u'\u25BA', u'\u2219'};
    if (is("Consolas") || is("Segoe UI") || is("Verdana"))
        return {u'\u2015', u'\u00BB', u'\u2219'};
    if (is("Courier"))
        return {u'\u00BB', u'\u00BB', u'\u00B7'};
    return {u'\u00BB', u'\u00BB', u'\u2219'};
}

void SetWhitespaceGlyphs(EditorView *view, const QString &fontName)
{
    if (view == nullptr)
        return;
    // Only the tab's head and the space matter here. "Consolas" gives a line and dots of size 2,
    // "Lucida Console" an arrow and size 2, "Courier" a line and size 1.
    const WhitespaceGlyphs glyphs = whitespaceGlyphsFor(fontName);
    // The control draws its own marks: an arrow or a line for a tab, a dot for a space.
    view->SendScintilla(Sci::SCI_SETTABDRAWMODE,
                        glyphs.tabHead == u'\u25BA' ? Sci::SCTD_LONGARROW : Sci::SCTD_STRIKEOUT);
    view->SendScintilla(Sci::SCI_SETWHITESPACESIZE, glyphs.space == u'\u00B7' ? 1UL : 2UL);
}

void AttachDocumentToView(EditorView *view, const std::shared_ptr<SciEditDocument> &document,
                          const EditViewContext &context)
{
    if (view == nullptr || !document)
        return;
    // One repaint for the whole change.
    view->setUpdatesEnabled(false);
    // The options are applied while the view has no edit document, between letting go of the old
    // one and showing the new one.
    view->setEditDocument(nullptr);
    ApplyEditViewOptions(view, kOptionsAll);
    view->setEditDocument(document);
    // Updates must be switched on again on every path, or the view would stop painting; a return
    // added above would break that.
    view->setUpdatesEnabled(true);
    if (context.dynamicHelpReset)
        context.dynamicHelpReset();
}
