#pragma once

#include "app/settings/prgconfigclass.h"
#include "foundation/strstorew.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class interfaceclass;

// The pages of the editor options dialog, in the order of its tree. Editor and Files are the
// two group nodes; they show the empty page.
enum class OptionPage {
    Editor,
    DocumentTabs,
    FontsAndColors,
    HtmlAutotype,
    LineHighlighting,
    OtherEditor,
    SpellChecking,
    Files,
    FileAssociations,
    FileOptions,
    FileTypes,
    LinkChecking,
    Miscellaneous,
    ResultsWindow,
    Startup,
    WebBrowser,
};

struct OptionPageRow
{
    OptionPage page;
    const char16_t *node;   // the tree node's text
    OptionPage parent;      // the group node; the page itself for a top-level node
    const char16_t *help;   // the help topic's file
};
// Every page in tree order.
std::span<const OptionPageRow> optionPages();
const OptionPageRow &optionPage(OptionPage page);

// The settings words the check boxes change. Options is prgconfigclass::Flags40; the others are
// interfaceclass's words of those names.
enum class OptionWord { Options, Flags40, Flags2V45, Flags3, Flags4, Flags5, TipFlags };

// One check box of the dialog: checked while its bit of its word is set.
struct OptionCheckBox
{
    OptionPage page;
    const char *control; // the widget's object name
    const char16_t *caption;
    OptionWord word;
    uint32_t bit;
};
// Every check box, in the order each page shows them.
std::span<const OptionCheckBox> optionCheckBoxes();

// What the dialog edits: copies of the preferences, the five interface words, the notice
// flags and the results font, written back all together on OK.
struct EditorOptionsCopy
{
    prgconfigclass options;
    uint32_t Flags40 = 0;
    uint32_t Flags2V45 = 0;
    uint32_t Flags3 = 0;
    uint32_t Flags4 = 0;
    uint32_t Flags5 = 0;
    uint32_t TipFlags = 0;
    StrStoreW resultsFontName;

    void takeFrom(const prgconfigclass &preferences, const interfaceclass &settings);
    // The words, the notice flags and the results font into settings, then every preference.
    void writeTo(prgconfigclass &preferences, interfaceclass &settings) const;
    uint32_t &word(OptionWord which);
    bool isChecked(const OptionCheckBox &box);
    void setChecked(const OptionCheckBox &box, bool on);
};

// How a number field is taken on OK.
enum class NumberRule {
    AboveOne,   // the right margin
    Positive,   // tab and indent widths, focus time
    LineLength, // the longest line parsed: at least 256
};
// The value a field's text gives under the rule; none when the old value stays (text that is
// not a plain decimal number in the 32-bit range, or a number the rule refuses).
std::optional<int32_t> acceptedNumber(const QString &text, NumberRule rule);

// Radio groups: SaveFileFormat 1, 3, 2 and DocChangeAction 1, 2, 3 are entries 0, 1, 2.
enum class OptionRadioGroup { SaveFileFormat, DocumentChanges };
// The entry of a stored value; -1 for a value the group does not show.
int radioEntryOf(OptionRadioGroup group, int32_t value);
// The value of an entry; none for -1 (no selection keeps the value).
std::optional<int32_t> radioValueOf(OptionRadioGroup group, int entry);

// How the Fonts and Colors preview colours a line: 1 error, 2 warning, 3 message, 0 none. A line
// that holds " line" is read as its letters alone ("error line" is "errorline").
int previewLineKind(std::u16string_view line);
