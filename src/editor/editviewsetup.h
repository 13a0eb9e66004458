#pragma once

#include <QFont>

#include <cstdint>
#include <functional>
#include <memory>

class EditDocument;
class EditDocumentClient;
class EditorView;
class QMenu;
class SciEditDocument;

// What the main window hands the editor view helpers: its menus, handlers, documents and the
// results font. Nothing is owned; the helpers work before the main window exists.
struct EditViewContext
{
    QMenu *editorPopupMenu = nullptr;  // the main editor views'
    QMenu *genericPopupMenu = nullptr; // viewers' and scratch pads'
    EditorView *mainEditor = nullptr;  // its key bindings go to the other views
    std::shared_ptr<SciEditDocument> scratchPad1;
    std::shared_ptr<SciEditDocument> scratchPad2;
    std::function<void(EditorView &)> entered;       // a main editor view took the focus
    std::function<void(EditorView &)> statusChanged; // caret, selection or modified state
    EditDocumentClient *documentChanged = nullptr;   // told about every main document
    std::function<void()> dynamicHelpReset;          // forget the remembered word and caret
    QFont resultsFont;                               // of the results pages
};

// Gives a new document the limit of colouring and, with the flags of fileinfoclass
// (kPrepareOutputDocument: the default schemes; kPrepareMainDocument: the main window's
// document-changed handler), more.
void PrepareEditDocument(EditDocument &document, uint32_t flags, const EditViewContext &context);

// SetupEditView roles.
constexpr uint32_t kRoleMainEditor = 0x0;
constexpr uint32_t kRoleViewer = 0x1;
constexpr uint32_t kRoleWrappedViewer = 0x2;
constexpr uint32_t kRoleScratchPad1 = 0x4;
constexpr uint32_t kRoleScratchPad2 = 0x8;
constexpr uint32_t kRolePlainText = 0x10;
// Sets a view up for its role, then with the common settings: tab and indent widths, colours,
// font, line numbers, no code completion, and the main editor's key bindings.
void SetupEditView(EditorView *view, uint32_t role, const EditViewContext &context);

// ApplyEditViewOptions parts.
constexpr int kOptionsAll = 0;
constexpr int kOptionsGutter = 1;
constexpr int kOptionsSpecialCharacters = 2;
constexpr int kOptionsTabWidths = 3;
// Applies the user's options for the margins, the shown white space and the tab widths.
void ApplyEditViewOptions(EditorView *view, int part);

// ApplyViewFonts flags.
constexpr uint32_t kFontsEditor = 0x1;
constexpr uint32_t kFontsResultViewer = 0x4;
void ApplyViewFonts(EditorView *view, uint32_t flags, const EditViewContext &context);

// How a font shows tabs and spaces: the characters of a tab's tail and head and of a space.
struct WhitespaceGlyphs
{
    char16_t tabTail;
    char16_t tabHead;
    char16_t space;
};
WhitespaceGlyphs whitespaceGlyphsFor(const QString &fontName);
// Shows white space as the font's glyphs come nearest: an arrow or a line for tabs, a dot
// of the glyph's size for spaces.
void SetWhitespaceGlyphs(EditorView *view, const QString &fontName);

// Shows the document in the view with the view's settings applied, and resets the main
// window's dynamic help.
void AttachDocumentToView(EditorView *view, const std::shared_ptr<SciEditDocument> &document,
                          const EditViewContext &context);
