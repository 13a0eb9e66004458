#pragma once

#include "foundation/strstorew.h"

#include <sys/types.h>

#include <cstdint>

class QvNodeClassW;

// The options stored with one target list: report, stylesheet and footer files, the user
// functions files, the exclusion and inclusion strings and an option word. The program keeps
// one for the open list (volatileclass::listOptions); where both have a file name, a
// non-empty list value overrides the wizard-wide one.
class batchwizclass2
{
public:
    // Numbers of the texts of getString and setString.
    static constexpr int kReportFile = 1;
    static constexpr int kStyleSheetFile = 2;
    static constexpr int kExcludeStrings = 3;
    static constexpr int kFooterFile = 4;
    static constexpr int kCaseInsensitiveStrings = 5;
    static constexpr int kExcludeLinkStrings = 6;
    static constexpr int kCheckOnlyLinkStrings = 7;
    static constexpr int kProcessOnlyStrings = 8;

    static constexpr uint32_t kDefaultOptionWord = 0xffff;
    // Bit of the option word: the media types of links are not checked.
    static constexpr uint32_t kNoLinkMediaTypeCheck = 0x10000;
    // Bit of the option word: folder expansion also takes files reached through symbolic
    // links that lead out of the folder target (by default such a link is skipped).
    static constexpr uint32_t kFollowLinksOutOfFolders = 0x20000;

    batchwizclass2() = default;
    batchwizclass2(const batchwizclass2 &) = delete;
    batchwizclass2 &operator=(const batchwizclass2 &) = delete;
    ~batchwizclass2();

    // Text n (1 to 8); any other n throws "batchwizclass2::getString(): bad stringtoget".
    const StrStoreW &getString(int n) const;
    // Text n (1 to 8); a null text or another n does nothing. A changed text marks the open
    // target list changed.
    void setString(int n, const char16_t *text);
    // The nine texts, the option word and a deep copy of the kept element.
    void assign(const batchwizclass2 &from);
    // Reads an "options" element of a list file, keeping a copy of it.
    void loadFromNode(const QvNodeClassW &element);
    // Adds the "options" element to the list file's root: a copy of the kept element first,
    // so that attributes this program does not know survive.
    void saveToNode(QvNodeClassW &root) const;

    StrStoreW reportFile;                     // "htmlreportfilename"
    StrStoreW styleSheetFile;                 // "htmlreportcssfilename"
    StrStoreW excludeStrings;                 // "excludestrings"; semicolon-separated
    StrStoreW footerFile;                     // "htmlreportfooterfilename"
    StrStoreW caseInsensitiveStrings;         // "cistrings"
    StrStoreW excludeLinkStrings;             // "excludelinkstrings"
    StrStoreW checkOnlyLinkStrings;           // "checkonlylinkstrings"
    StrStoreW processOnlyStrings;             // "processonlystrings"
    StrStoreW userFunctionsFiles;             // "functionsfilename"
    QvNodeClassW *optionElement = nullptr;    // owned; the element read; null: not from XML
    uint32_t optionWord = kDefaultOptionWord; // "optionflags"

    // The user whose list file the options were read from, where he is neither the runner nor
    // root, and the texts (bit n for text n) that still hold what his file named: a file such a
    // text names is read only where he may read it. kNoListOwner: none.
    static constexpr uid_t kNoListOwner = static_cast<uid_t>(-1);
    uid_t listOwner = kNoListOwner;
    uint32_t listOwnersTexts = 0;
    // The user whose reach the file text n names is judged by; kNoListOwner: the runner's.
    uid_t ownerOfText(int n) const;
    // Text n from now on names what the runner gave it, not what the list's owner did.
    void takeText(int n) { listOwnersTexts &= ~(1u << n); }

private:
    // Text n of the options (const or not); null for another n.
    template <class Options> static auto *textOf(Options &options, int n);
};
