#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <functional>

class EditDocument;
class QvRegistryExW;

// One row of the table of file kinds and syntax schemes: a kind, its extensions, the scheme
// the editor colours it with and the word delimiters of its documents. The table is an owning
// PointerArrayManagerT<parserclass> held by the run-time state, in insertion order.
class parserclass
{
public:
    // flags
    static constexpr uint32_t kDefaultFlags = 0x7FFF0003;
    static constexpr uint32_t kHighlighting = 0x1; // syntax highlighting on for the kind
    static constexpr uint32_t kLiveSpelling = 0x4; // misspelled words underlined in the kind
    static constexpr uint32_t kColourScheme = 0x8; // the row is the colour scheme
    static constexpr uint32_t kHidden = 0x10;      // not listed, never matched by extension
    // getText modes
    static constexpr int kTextExtensions = 1;
    static constexpr int kTextDescription = 2;
    static constexpr int kTextHighlighting = 3;

    parserclass();
    parserclass(const parserclass &) = delete;
    parserclass &operator=(const parserclass &) = delete;
    ~parserclass();

    // Mode 1: the extensions when kind is -1 or the row's kind; 2: the description; 3: "On"
    // with flag 0x1, else "Off"; otherwise null.
    const StrStoreW *getText(int mode, int32_t forKind) const;
    bool isColourScheme() const { return (flags & kColourScheme) != 0; }

    int32_t kind = 0;
    uint32_t flags = kDefaultFlags;
    StrStoreW description; // shown to the user
    StrStoreW shortName;   // scheme name in the editor and registry key suffix
    StrStoreW extensions;  // comma-separated, without dots, matched without case
    StrStoreW schemePath;  // full path of the scheme file; empty: no scheme file
    StrStoreW schemeFile;
    StrStoreW delimiters; // word separators of the kind's documents
};

using ParserTable = PointerArrayManagerT<parserclass>;

// Where the table lives in the registry, under HKEY_CURRENT_USER.
inline constexpr const char16_t *kParserSchemesKey =
    u"Software\\Brindlecote\\Tessaline v4\\FileTypesAndParsers";
// The delimiters of a row that names none.
inline constexpr const char16_t *kDefaultDelimiters = u"{}+-*()=,;><$[]^|'\"";

// Fills the table with the built-in rows, then applies the registry (readParserSchemes under
// kParserSchemesKey). -1 null table, -2 reading failed (the table is still complete), else 0.
int loadParserSchemes(ParserTable *table);
// A new row appended to the table: the flags are ORed into the defaults, the scheme path
// is built from a non-empty scheme file, the delimiters are set when given.
parserclass *addParserScheme(ParserTable *table, const char16_t *description,
                             const char16_t *shortName, int32_t kind, const char16_t *extensions,
                             const char16_t *schemeFile, const char16_t *delimiters,
                             uint32_t flags);
// Reads every row's values from its key under baseKey, writing back those the registry
// lacks. -1 null table, -2 when a key could not be opened or a value not read, else 0.
int readParserSchemes(ParserTable *table, const char16_t *baseKey);
// Writes every row's six values under its key. -1 null table, -2 when a write failed, else 0.
int writeParserSchemes(ParserTable *table, const char16_t *baseKey);
int writeParserSchemes(ParserTable *table, const char16_t *baseKey, QvRegistryExW &registry);
// The key of a row under baseKey: "\V9_COLOR_" or "\V9_SYNTAX_" and the short name.
StrStoreW parserSchemeKey(const parserclass &row, const char16_t *baseKey);

// The table the program uses: the run-time state's once the main window built it, else the
// built-in rows (for tools and tests without a running program).
ParserTable *parserSchemeTable();
// Lets the settings save write the run-time state's table.
void installParserSchemeSettingsHooks();

// Mode 1: the first row whose short name equals name without case (null name: the first
// row); mode 2: the first row of the kind; null for other modes and when nothing matches.
parserclass *findParserScheme(const ParserTable *table, int mode, int32_t kind,
                              const char16_t *name);
// The first non-null getText(mode, kind) from row start on (negative counts as 0).
const StrStoreW *findParserSchemeText(const ParserTable *table, int mode, int32_t kind, int start);
// Mode 1: the short name of the first row from start on whose description equals the text
// without case (null text: the first row's); null otherwise.
const StrStoreW *findParserSchemeName(const ParserTable *table, int mode,
                                      const char16_t *description, int start);

// How the editor control takes a row's scheme file into a document's schemes: true when it
// can colour with it. The editor installs its own; without one every scheme file is taken.
using SchemeLoader = std::function<bool(EditDocument &document, const parserclass &row)>;
// An empty loader puts the default back.
void setSchemeLoader(SchemeLoader loader);
// 1 the row has no scheme file, -1 a missing argument, -3 the scheme could not be loaded
// (after reportSchemeLoadError), else 0.
int addParserSchemeToDocument(EditDocument *document, parserclass *row);
// addParserSchemeToDocument for each row, stopping at the first failure with -2; -1 null
// table, else 0.
int addParserSchemesToDocument(ParserTable *table, EditDocument *document);
// The "Could Not Load Scheme" box for a row; type 2 colour, 3 syntax (others show nothing).
void reportSchemeLoadError(const parserclass *row, int type);

// The characters that form words when the delimiters separate them: printable ASCII other
// than the blank and the delimiters.
std::u16string wordCharactersFromDelimiters(std::u16string_view delimiters);
