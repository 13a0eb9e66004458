/*
 * Holds the fixed tables behind the editor options dialog and the logic that carries values
 * between the settings, the dialog's copy and its controls. A check box row names a settings word
 * and a bit; EditorOptionsCopy::word turns that name into a reference to the copied word, and
 * isChecked and setChecked work through it. takeFrom has to fill the copy before the boxes are
 * read, and edits reach the settings when writeTo runs. The free functions translate field text
 * and radio positions into stored values, where an empty result means the old value is to stay.
 */
#include "mainwindow/editoroptionstable.h"

#include "app/settings/interfaceclass.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using P = OptionPage;
using W = OptionWord;

// clang-format off
constexpr OptionPageRow kPages[] = {
    {P::Editor, u"Editor", P::Editor, u"editor_options.htm"},
    {P::DocumentTabs, u"Document Tabs", P::Editor, u"editor_document_tabs_node.htm"},
    {P::FontsAndColors, u"Fonts and Colors", P::Editor, u"editor_fonts_and_colors_node.htm"},
    {P::HtmlAutotype, u"HTML/Autotype", P::Editor, u"editor_html_node.htm"},
    {P::LineHighlighting, u"Line Highlighting", P::Editor, u"editor_line_highlighting_node.htm"},
    {P::OtherEditor, u"Other Editor", P::Editor, u"editor_other_editor_node.htm"},
    {P::SpellChecking, u"Spell Checking", P::Editor, u"editor_spelling_node.htm"},
    {P::Files, u"Files", P::Files, u"editor_options.htm"},
    {P::FileAssociations, u"File Associations", P::Files, u"editor_file_associations_node.htm"},
    {P::FileOptions, u"File Options", P::Files, u"editor_file_options_node.htm"},
    {P::FileTypes, u"File Types", P::Files, u"editor_file_types_node.htm"},
    {P::LinkChecking, u"Link Checking", P::LinkChecking, u"editor_link_checking_node.htm"},
    {P::Miscellaneous, u"Miscellaneous", P::Miscellaneous, u"editor_miscellaneous_node.htm"},
    {P::ResultsWindow, u"Results Window", P::ResultsWindow, u"editor_results_window_node.htm"},
    {P::Startup, u"Startup", P::Startup, u"editor_startup_node.htm"},
    {P::WebBrowser, u"Web Browser", P::WebBrowser, u"editor_web_browser_node.htm"},
};

// Word and bit together identify an option, and no two rows share the same pair. The bit alone is
// not enough: 0x20000 colours the tabs in Flags5 but binds the cursor to characters in Flags40.
// The "(default: ...)" endings are caption text; changing one changes no setting.
constexpr OptionCheckBox kCheckBoxes[] = {
    {P::DocumentTabs, "ColorTabsErrorsWarningsCheckBox", u"&Color tabs based on validation errors and warnings (default: checked)", W::Flags5, 0x20000},
    {P::DocumentTabs, "MultilineTabsCheckBox", u"Use &multi-line tabs (default: checked)", W::Flags5, 0x4000},
    {P::HtmlAutotype, "InsertHTMLUppercase", u"&Insert HTML tags in uppercase (may not change case in XHTML documents) (default: unchecked)", W::Options, 0x400},
    {P::HtmlAutotype, "UseStrongAndEmCheckBox", u"&Use Ctrl+B for <strong> (instead of <b>) and Ctrl+I for <em> (instead of <i>) (default: checked)", W::Flags3, 0x04000000},
    {P::HtmlAutotype, "EndTagCompletion2CheckBox", u"Auto-&complete end tags - \"p>\" is typed after \"</\" (default: checked)", W::Flags4, 0x10000000},
    {P::HtmlAutotype, "EndTagCompletionCheckBox", u"Auto-&type end tags - \"</p>\" is typed after \"<p>\" (default: unchecked)", W::Flags3, 0x400},
    {P::LineHighlighting, "HighlightErrorLinesCheckBox", u"&Error lines in maroon (default: checked)", W::Options, 0x01000000},
    {P::LineHighlighting, "HighlightWarningLinesCheckBox", u"&Warnings lines in yellow (default: checked)", W::Options, 0x02000000},
    {P::LineHighlighting, "HighlightMessageLinesCheckBox", u"&Message (not errors or warnings) lines in blue (default: checked)", W::Options, 0x100000},
    {P::LineHighlighting, "HighlightLinesWithResultsWindowCheckBox", u"&Highlight validator message lines only when showing the Results Window (default: checked)", W::Flags5, 0x10000},
    {P::LineHighlighting, "HighlightCurrentLineCheckBox", u"C&urrent line - highlight line that cursor is on (default: checked)", W::Flags4, 0x100000},
    {P::LineHighlighting, "HighlightFocusLineCheckBox", u"F&ocus line - highlight line that cursor is moving to (makes the line easier to find) (default: checked)", W::Flags4, 0x400000},
    {P::OtherEditor, "AutoIndentCheckBox", u"&Auto Indent - ENTER puts cursor under first non-whitespace char in previous line (default: checked)", W::Flags40, 0x800000},
    {P::OtherEditor, "SmartIndentCheckBox", u"&Smart Indent/Unindent - consider previous lines when indenting or unindenting (default: checked)", W::Flags4, 0x04000000},
    {P::OtherEditor, "BackUnindentsCheckBox", u"&Back Unindents - BACKSPACE aligns the cursor to the previous indentation level (default: checked)", W::Flags40, 0x04000000},
    {P::OtherEditor, "UseTabCharacterCheckBox", u"&Use Tab Character - TAB uses the actual tab character instead of spaces (default: checked)", W::Flags40, 0x20000000},
    {P::OtherEditor, "LeaveTrailingSpacesCheckBox", u"L&eave Trailing Spaces - ENTER keeps whitespace at the end of the line (default: checked)", W::Flags3, 0x1},
    {P::OtherEditor, "CursorBountToCharsCheckBox", u"Cursor B&ound to Chars - cursor passes through tabs and can't go past end of line (default: checked)", W::Flags40, 0x20000},
    {P::OtherEditor, "WrapAtMarginCheckBox", u"&Wrap at Margin - if word wrap is on, wrap at the right margin (default: unchecked)", W::Flags40, 0x200000},
    {P::SpellChecking, "LiveSpellingCheckBox", u"&Live Spelling - underline misspelled words with a squiggly red line (default: checked)", W::Flags3, 0x80},
    {P::FileOptions, "AutoValidateOnReload", u"&Revalidate documents when reloaded (default: checked)", W::Flags2V45, 0x20000000},
    {P::FileOptions, "AutoSaveBeforeViewingCheckBox", u"&Save documents (don't ask to save) before viewing them with an external viewer (default: unchecked)", W::Options, 0x800},
    {P::FileOptions, "AutoValidateWhenOpenedCheckBox", u"&Validate documents when opened (recognized document types only) (default: unchecked)", W::Flags2V45, 0x2},
    {P::FileOptions, "OnFocusCheckAllCheckBox", u"&Check ALL opened documents for changes on disk when receiving focus (default: checked)", W::Flags5, 0x8000},
    {P::LinkChecking, "SendUPDomainMatchOnlyCheckBox", u"&Send usernames and passwords when only domains match (default: unchecked)", W::Flags2V45, 0x1},
    {P::LinkChecking, "AutoLinkCheckCheckBox", u"&Automatically check links in the background (default: checked)", W::Flags2V45, 0x800000},
    {P::Miscellaneous, "EnableDynamicRefreshCheckBox", u"Enable &dynamic refresh in the Shell Windows (default: unchecked)", W::Flags2V45, 0x100},
    {P::Miscellaneous, "EnableOneClickStructureCheckBox", u"Enable &one-click focus on editor in Structure Window (hold Ctrl to reverse behavior) (default: checked)", W::Flags5, 0x200},
    {P::Miscellaneous, "EnablePasswordSecurityCheckBox", u"Enable &password security (don't store passwords) (default: checked)", W::Flags3, 0x40},
    {P::Miscellaneous, "AutoUpdateCheckBox", u"Enable auto &update (updates are downloaded and ran by Tessaline) (default: checked)", W::Flags5, 0x400000},
    {P::ResultsWindow, "IncludeGroupedMessagesCheckBox", u"&Grouped messages (default: unchecked)", W::Flags2V45, 0x10},
    {P::ResultsWindow, "IncludeAccessibilityCheckBox", u"&Accessibility messages (default: unchecked)", W::Flags2V45, 0x1000},
    {P::ResultsWindow, "IncludeStyleMessagesCheckBox", u"&Style messages (default: unchecked)", W::Flags2V45, 0x40},
    {P::ResultsWindow, "SortByTypeCheckBox", u"So&rt messages in the Main tab by message type (default: unchecked)", W::Flags2V45, 0x20},
    {P::ResultsWindow, "AutoJumpCheckBox", u"Automatically &jump to the first error or warning message after validating (default: checked)", W::Flags2V45, 0x02000000},
    {P::ResultsWindow, "UseLargerFontSizeCheckBox", u"&Use a larger font size (default: unchecked)", W::Flags4, 0x40},
    {P::Startup, "SplashScreenCheckBox", u"Show &splash/status window (disabling may slightly decrease startup time) (default: checked)", W::Flags5, 0x100},
    {P::Startup, "StartUpTipsCheckBox", u"Show startup &tips (default: checked)", W::TipFlags, 0x2},
    {P::Startup, "NewVersionCheckBox", u"&Periodically ask to check for a new version (default: checked)", W::Options, 0x08000000},
    {P::Startup, "NewInstanceQueryCheckBox", u"&If an instance of Vyx is already running then ask to run a separate instance (default: checked)", W::Flags2V45, 0x10000000},
    {P::Startup, "OpenLastCheckBox", u"Re&open documents that were open at the last shutdown (default: checked)", W::Options, 0x400000},
    {P::Startup, "LoadScratchPadsCheckBox", u"&Load scratch pads at startup (and save them at shutdown) (default: checked)", W::Options, 0x800000},
    {P::WebBrowser, "WBAutoRefreshCheckBox", u"&Automatically refresh the web browser (default: unchecked)", W::Flags2V45, 0x80000},
    {P::WebBrowser, "WBRefreshWhenSavedCheckBox", u"&Refresh browser when document is saved (default: checked)", W::Flags2V45, 0x200000},
    {P::WebBrowser, "WBAutoValidateCheckBox", u"When not in preview mode, automatically &validate the web browser source (default: checked)", W::Flags2V45, 0x100000},
    {P::WebBrowser, "WBHideWBSourceTabCheckBox", u"&Hide WB Source tab when not in use (default: unchecked)", W::Flags4, 0x20},
};
// clang-format on

struct RadioValues
{
    // Indexed by the entry's position in its group, holding the number stored in the settings.
    // radioEntryOf and radioValueOf both rely on exactly three entries.
    int32_t values[3];
};
// The stored numbers do not follow the order shown: the second entry stores 3 and the third stores
// 2, so a position must not be saved as the value.
constexpr RadioValues kSaveFileFormats{{1, 3, 2}};
constexpr RadioValues kDocumentChanges{{1, 2, 3}};

// Every group other than SaveFileFormat gets the document changes values, so a further group needs
// its own case here.
const RadioValues &radioValues(OptionRadioGroup group)
{
    return group == OptionRadioGroup::SaveFileFormat ? kSaveFileFormats : kDocumentChanges;
}

} // namespace

// The span refers to a constant array that lives for the whole run, so callers may keep it and the
// pointers inside its rows.
std::span<const OptionPageRow> optionPages()
{
    return kPages;
}

// Searches by page instead of indexing with the enumerator, so the lookup does not depend on the
// order of the rows.
const OptionPageRow &optionPage(OptionPage page)
{
    for (const OptionPageRow &row : kPages)
        if (row.page == page)
            return row;
    // A page without a row falls back to the Editor row, which keeps the returned reference valid.
    return kPages[0];
}

std::span<const OptionCheckBox> optionCheckBoxes()
{
    return kCheckBoxes;
}

// Replaces everything in the copy, so edits left from an earlier showing of the dialog are gone
// afterwards.
void EditorOptionsCopy::takeFrom(const prgconfigclass &preferences, const interfaceclass &settings)
{
    // This also brings in options.Flags40, the word that OptionWord::Options stands for, which is
    // why that word has no line of its own below.
    options = preferences;
    // A different word from options.Flags40 despite the shared name: this one belongs to
    // interfaceclass.
    Flags40 = settings.Flags40;
    Flags2V45 = settings.Flags2V45;
    Flags3 = settings.Flags3;
    Flags4 = settings.Flags4;
    Flags5 = settings.Flags5;
    TipFlags = settings.TipFlags;
    resultsFontName.assignFrom(settings.ResultsWindowFontName);
}

// Whole words are stored, including bits that no check box shows. A setting changed directly after
// takeFrom is therefore overwritten with its earlier state, unless the same change is also made in
// the copy.
void EditorOptionsCopy::writeTo(prgconfigclass &preferences, interfaceclass &settings) const
{
    settings.ResultsWindowFontName.assignFrom(resultsFontName);
    settings.Flags40 = Flags40;
    settings.Flags2V45 = Flags2V45;
    settings.Flags3 = Flags3;
    settings.Flags4 = Flags4;
    settings.Flags5 = Flags5;
    settings.TipFlags = TipFlags;
    // Assigns the complete object, so every preference returns to what the copy holds, not just
    // those the dialog edits.
    preferences = options;
}

// The reference points into this copy: writing through it changes the copy alone, and it is valid
// only while the copy exists.
uint32_t &EditorOptionsCopy::word(OptionWord which)
{
    switch (which) {
    case W::Options:
        return options.Flags40;
    case W::Flags40:
        return Flags40;
    case W::Flags2V45:
        return Flags2V45;
    case W::Flags3:
        return Flags3;
    case W::Flags4:
        return Flags4;
    case W::Flags5:
        return Flags5;
    // Leaves the switch for the final return, so every path yields a word. With no default label,
    // compilers can warn when a new enumerator is not handled.
    case W::TipFlags:
        break;
    }
    return TipFlags;
}

// With a word of 0x4100, a box for bit 0x100 is checked and one for bit 0x200 is not.
bool EditorOptionsCopy::isChecked(const OptionCheckBox &box)
{
    return (word(box.word) & box.bit) != 0;
}

// Changes the one bit and keeps its neighbours: switching 0x100 off in 0x4100 leaves 0x4000, and
// switching it on again gives 0x4100. Repeating a call with the same state has no further effect.
void EditorOptionsCopy::setChecked(const OptionCheckBox &box, bool on)
{
    uint32_t &bits = word(box.word);
    bits = on ? (bits | box.bit) : (bits & ~box.bit);
}

// Parses first and applies the rule second, so every rule shares the same idea of a number. " 80 "
// gives 80, while an empty field gives no value.
std::optional<int32_t> acceptedNumber(const QString &text, NumberRule rule)
{
    bool ok = false;
    // Base 10 is fixed, so "0x50" is refused and "010" means ten. Text that overflows an int also
    // clears ok, so it is refused and not cut down.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    switch (rule) {
    case NumberRule::AboveOne:
        // The smallest number accepted here is 2.
        return value > 1 ? std::optional<int32_t>(value) : std::nullopt;
    case NumberRule::Positive:
        return value > 0 ? std::optional<int32_t>(value) : std::nullopt;
    // Small positive lengths are raised, not refused: 100 becomes 256 and 5000 stays 5000. Zero
    // and negative numbers give no value.
    case NumberRule::LineLength:
        // Parsing shorter lines than this would leave ordinary markup uncoloured.
        return value > 0 ? std::optional<int32_t>(std::max(value, 256)) : std::nullopt;
    }
    // Every enumerator returns inside the switch; this covers a rule value outside the
    // enumeration.
    return std::nullopt;
}

// Finds the position by comparing stored values, which are distinct within a group. For
// SaveFileFormat, 3 gives entry 1, 2 gives entry 2 and 0 gives -1.
int radioEntryOf(OptionRadioGroup group, int32_t value)
{
    const RadioValues &values = radioValues(group);
    for (int entry = 0; entry < 3; ++entry)
        if (values.values[entry] == value)
            return entry;
    return -1;
}

// The reverse of radioEntryOf: entry 1 of SaveFileFormat gives 3, which radioEntryOf maps back to
// 1.
std::optional<int32_t> radioValueOf(OptionRadioGroup group, int entry)
{
    // Guards the array index below, and also turns the -1 of an empty selection into "no value".
    if (entry < 0 || entry > 2)
        return std::nullopt;
    return radioValues(group).values[entry];
}

// Works in two steps, a test on the raw line and then a search in its letters. "<!-- error line
// -->" passes the first, shrinks to "errorline" and gives 1.
int previewLineKind(std::u16string_view line)
{
    // Has to look at the raw line, because the space is lost once only letters are kept. A line
    // reading just "errorline" has no " line" and so gives 0.
    if (line.find(u" line") == std::u16string_view::npos)
        return 0;
    // Dropping everything but ASCII letters joins words across punctuation: "warning: line"
    // becomes "warningline". Case is kept, so "Error line" becomes "Errorline" and matches no
    // kind.
    std::u16string letters;
    for (char16_t c : line)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            letters += c;
    // The order decides when a line names several kinds: one with both "error line" and "warning
    // line" counts as an error.
    constexpr std::pair<std::u16string_view, int> kKinds[] = {
        {u"errorline", 1}, {u"warningline", 2}, {u"messageline", 3}};
    // The word may stand anywhere among the letters, so "This is an error line." matches too.
    for (const auto &[word, kind] : kKinds)
        if (letters.find(word) != std::u16string::npos)
            return kind;
    return 0;
}
