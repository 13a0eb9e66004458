#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What dynamic help knows of words: the validator library's help tables and texts.
class DynamicHelpLibrary
{
public:
    virtual ~DynamicHelpLibrary() = default;
    // The word is in the table (21006, 21007, 21008 or 21010).
    virtual bool knows(int32_t table, std::u16string_view word) = 0;
    // The description text with this id (24008, 24009, 24011) for the word; empty when none.
    virtual std::u16string text(int32_t id, std::u16string_view word) = 0;
};

// The topic near the caret: a CSS property, tag or function the library knows.
struct DynamicHelpTopic
{
    static constexpr int kNone = -1;
    static constexpr int kProperty = 1; // a word before ":" of table 21006
    static constexpr int kTag = 2;      // a tag name of table 21007, "!DOCTYPE" or "!--"
    static constexpr int kSecondWord = 4; // a word before ":" of table 21008
    static constexpr int kFunction = 5; // a word before "(" of table 21010

    std::u16string word;
    int kind = kNone;

    bool isEmpty() const { return kind < 0 || word.empty(); }
};

// Scan flags: 1 refuses "(" and ":" (a ";" lies between), 2 refuses "<" (a ">" lies between).
constexpr uint32_t kScanPassedSemicolon = 0x1;
constexpr uint32_t kScanPassedTagEnd = 0x2;

// The topic that starts at position of the line, if any.
bool findDynamicHelpTopic(std::u16string_view line, int position, uint32_t flags,
                          DynamicHelpLibrary &library, DynamicHelpTopic &topic);
// The topic at the caret, else the nearest one found going outward from it on both sides;
// kind kNone when there is none.
DynamicHelpTopic scanDynamicHelpTopic(std::u16string_view line, int caret,
                                      DynamicHelpLibrary &library);
// The dynamic-help item's caption: "color (F1)", "rgb() (F1)", else "Dynamic Help".
std::u16string dynamicHelpCaption(const DynamicHelpTopic &topic);
// The status text that describes the topic; empty when the library has none.
std::u16string dynamicHelpStatus(const DynamicHelpTopic &topic, DynamicHelpLibrary &library);
