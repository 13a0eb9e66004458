/*
 * Manages the table of editor parser rows. loadParserSchemes fills it with the built-in rows and
 * then lets readParserSchemes overlay the values kept in the registry, one key per row;
 * writeParserSchemes stores them again. The find functions search the table from the front, so row
 * order decides between equal matches. addParserSchemeToDocument passes a row to the loader set
 * with setSchemeLoader and shows a message box when that fails. With no program running, a
 * registry object and a built-in table of this module are used.
 */
#include "model/parserclass.h"

#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/settingsregistry.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "foundation/qvregistryexw.h"
#include "model/editdocument.h"

#include <mutex>

namespace {

// Plain data, so that the table below can be constexpr. The extensions are one comma-separated
// list without dots; null and "" both end up as an empty string in addParserScheme.
struct BuiltInRow
{
    const char16_t *description;
    const char16_t *shortName;
    int32_t kind;
    const char16_t *extensions; // null: none
    const char16_t *schemeFile; // null: none
    uint32_t flags;
};

// The rows every table starts with. The PHP row has no extensions ("php" files are HTML) and
// the Python row lists "pw,pyw" only: users edit these rows in the editor options.
constexpr BuiltInRow kBuiltInRows[] = {
    {u"Default Color Scheme", u"default", -1, nullptr, u"default.xml", 8},
    {u"HTML", u"HTML", 1,
     u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,"
     u"tpl,vtm,vtml,wml,xhtml",
     u"HTML.xml", 4},
    {u"JavaScript", u"JavaScript", 13, u"js", u"JavaScript.xml", 0},
    {u"VBScript", u"VB", 6, u"vb,vbs", u"VB.xml", 0},
    {u"PHP", u"PHP", 33, u"", u"PHP.xml", 0},
    {u"CSS", u"CSS", 11, u"css,less,scss", u"CSS.xml", 0},
    {u"C", u"C", 2, u"c", u"C.xml", 0},
    {u"C++", u"CPP", 34, u"cpp,h,hpp", u"CPP.xml", 0},
    {u"Delphi", u"DELPHI", 3, u"pas", u"Pascal.xml", 0},
    {u"DFM Files", u"DFM", 25, u"dfm", u"DFM.xml", 0},
    {u"Lua", u"Lua", 35, u"lua", u"Lua.xml", 0},
    {u"Perl", u"Perl", 4, u"perl,pl,pls,plx,pm,cgi", u"Perl.xml", 0},
    {u"Python", u"Python", 16, u"pw,pyw", u"Python.xml", 0},
    {u"Rexx", u"Rexx", 36, u"rex", u"Rexx.xml", 0},
    {u"SQL", u"SQL", 9, u"sql", u"SQL.xml", 0},
    {u"Tcl/Tk", u"TCL", 29, u"tcl,tk", u"TCL.xml", 0},
    {u"Text File", u"TEXTFILE", 8, u"txt,bak,bat,cmd,val,appcache,json,htaccess", nullptr, 4},
    {u"XML", u"XML", 22, u"xml,xsd,xsl", u"xml.xml", 0},
};

// Objects rather than literals, because getText hands out pointers that must stay valid after it
// returns.
const StrStoreW kOn(u"On");
const StrStoreW kOff(u"Off");

void addBuiltInRows(ParserTable &table)
{
    for (const BuiltInRow &row : kBuiltInRows)
        addParserScheme(&table, row.description, row.shortName, row.kind, row.extensions,
                        row.schemeFile, nullptr, row.flags);
}

// Mutex and loader are function statics, built on first use, so setSchemeLoader works even when
// called while other static objects are still being built.
std::mutex &schemeLoaderLock()
{
    static std::mutex lock;
    return lock;
}

SchemeLoader &schemeLoaderSlot()
{
    static SchemeLoader loader;
    return loader;
}

// The registry the table is kept in: the program's shared object, or one of this module when
// no program runs.
QvRegistryExW &schemeRegistry()
{
    if (prg != nullptr)
        return sharedRegistry();
    static QvRegistryExW own(false);
    return own;
}

QWidget *ownerWindow()
{
    MainWindowServices *main = mainWindowServices();
    return main != nullptr ? main->window() : nullptr;
}

} // namespace

parserclass::parserclass() : delimiters(kDefaultDelimiters)
{
}

parserclass::~parserclass() = default;

const StrStoreW *parserclass::getText(int mode, int32_t forKind) const
{
    switch (mode) {
    case kTextExtensions:
        // Only this mode looks at forKind, and -1 accepts every row. The null for another kind
        // tells findParserSchemeText to go on, whereas an empty list is a match and ends its
        // search.
        return (forKind == -1 || forKind == kind) ? &extensions : nullptr;
    case kTextDescription:
        return &description;
    case kTextHighlighting:
        return (flags & kHighlighting) ? &kOn : &kOff;
    default:
        return nullptr;
    }
}

// Makes a row and appends it to the table. Without a table nothing but the returned pointer holds
// the row, so the caller must see to its deletion.
parserclass *addParserScheme(ParserTable *table, const char16_t *description,
                             const char16_t *shortName, int32_t kind, const char16_t *extensions,
                             const char16_t *schemeFile, const char16_t *delimiters, uint32_t flags)
{
    auto *row = new parserclass();
    row->description.setString(description != nullptr ? description : u"");
    row->shortName.setString(shortName != nullptr ? shortName : u"");
    row->kind = kind;
    row->extensions.setString(extensions != nullptr ? extensions : u"");
    // Added to the flags a new row starts with, not put in their place.
    row->flags |= flags;
    // With no scheme file the path is left unset, and an empty path is what
    // addParserSchemeToDocument takes as nothing to load.
    if (schemeFile != nullptr && schemeFile[0] != 0) {
        row->schemeFile.setString(schemeFile);
        const StrStoreW *programFolder =
            prg != nullptr ? &prg->globalConfig.programFolder : nullptr;
        row->schemePath.setString(programFolder != nullptr ? programFolder->getString() : u"");
        row->schemePath.append(row->isColourScheme() ? u"/ParserSchemes/color/"
                                                     : u"/ParserSchemes/syntax/");
        row->schemePath.append(schemeFile);
    }
    if (delimiters != nullptr)
        row->delimiters.setString(delimiters);
    if (table != nullptr)
        table->add(row);
    return row;
}

int loadParserSchemes(ParserTable *table)
{
    if (table == nullptr)
        return -1;
    // The built-in rows must come first: readParserSchemes goes through the rows already in the
    // table and does not look for further ones in the registry. A result of -2 still leaves a
    // filled table.
    addBuiltInRows(*table);
    return readParserSchemes(table, kParserSchemesKey) < 0 ? -2 : 0;
}

StrStoreW parserSchemeKey(const parserclass &row, const char16_t *baseKey)
{
    StrStoreW key(baseKey != nullptr ? baseKey : u"");
    // The short name identifies the row in the registry, so renaming one cuts it off from its
    // stored values. A row "CSS" that is no colour scheme gets the base key plus "\V9_SYNTAX_CSS".
    key.append(row.isColourScheme() ? u"\\V9_COLOR_" : u"\\V9_SYNTAX_");
    key.append(row.shortName);
    return key;
}

int readParserSchemes(ParserTable *table, const char16_t *baseKey)
{
    if (table == nullptr)
        return -1;
    QvRegistryExW &registry = schemeRegistry();
    registry.reset(false);
    registry.registry().setRootKey(RegistryRoot::CurrentUser);
    bool ok = true;
    for (uint32_t i = 0; i < table->getCount(); ++i) {
        parserclass *row = table->getAt(i);
        if (row == nullptr)
            continue;
        // A key that cannot be opened costs just this row: it keeps the values it has, the others
        // are still read, and the result becomes -2.
        if (!registry.openKey(parserSchemeKey(*row, baseKey).view(), true)) {
            ok = false;
            continue;
        }
        // The flags are kept as a signed registry number, as they were written.
        int flags = static_cast<int>(row->flags);
        // The call stands before "&& ok" so that it runs even after an earlier failure; the other
        // way round, one failed value would stop the reading of all that follow.
        ok = registry.readInt(u"ParserFlags", flags, QvRegistryExW::kWriteBack) && ok;
        row->flags = static_cast<uint32_t>(flags);
        ok = registry.readInt(u"FileType", row->kind, QvRegistryExW::kWriteBack) && ok;
        ok = registry.readString(u"Delimiters", row->delimiters, QvRegistryExW::kWriteBack) && ok;
        ok = registry.readString(u"Description", row->description, QvRegistryExW::kWriteBack) && ok;
        ok = registry.readString(u"FileExtensions", row->extensions, QvRegistryExW::kWriteBack) &&
             ok;
        ok = registry.readString(u"SchemeFileV150", row->schemePath, 0) && ok;
        ok = registry.close() && ok;
    }
    return ok ? 0 : -2;
}

int writeParserSchemes(ParserTable *table, const char16_t *baseKey)
{
    QvRegistryExW &registry = schemeRegistry();
    registry.reset(false);
    return writeParserSchemes(table, baseKey, registry);
}

// Does not reset the registry object: both callers in this module do that before they pass it in.
int writeParserSchemes(ParserTable *table, const char16_t *baseKey, QvRegistryExW &registry)
{
    if (table == nullptr)
        return -1;
    registry.registry().setRootKey(RegistryRoot::CurrentUser);
    bool ok = true;
    for (uint32_t i = 0; i < table->getCount(); ++i) {
        const parserclass *row = table->getAt(i);
        if (row == nullptr)
            continue;
        if (!registry.openKey(parserSchemeKey(*row, baseKey).view(), true)) {
            ok = false;
            continue;
        }
        // The cast pairs with the one in readParserSchemes, so flags with the top bit set go out
        // as a negative number and come back unchanged.
        ok = registry.writeInt(u"ParserFlags", static_cast<int>(row->flags)) && ok;
        ok = registry.writeInt(u"FileType", row->kind) && ok;
        ok = registry.writeStrStore(u"Delimiters", row->delimiters) && ok;
        ok = registry.writeStrStore(u"Description", row->description) && ok;
        ok = registry.writeStrStore(u"FileExtensions", row->extensions) && ok;
        ok = registry.writeStrStore(u"SchemeFileV150", row->schemePath) && ok;
        ok = registry.close() && ok;
    }
    return ok ? 0 : -2;
}

ParserTable *parserSchemeTable()
{
    if (prg != nullptr && prg->runtime != nullptr && prg->runtime->parserSchemes)
        return prg->runtime->parserSchemes.get();
    // Built once, by the first caller, and holding the built-in values alone, as the registry is
    // not read here. It is never deleted, so pointers to its rows stay good.
    static ParserTable *builtIn = [] {
        auto *table = new ParserTable(); // lives for the whole run
        addBuiltInRows(*table);
        return table;
    }();
    return builtIn;
}

void installParserSchemeSettingsHooks()
{
    // prg is looked up when the hook runs, not when it is installed, so the hook may be set before
    // the program's table exists.
    SettingsHooks::writeParserSchemes = [](QvRegistryExW &registry) {
        if (prg == nullptr || prg->runtime == nullptr || !prg->runtime->parserSchemes)
            return 0; // never built: nothing the user could have changed
        registry.reset(false);
        return writeParserSchemes(prg->runtime->parserSchemes.get(), kParserSchemesKey, registry);
    };
}

parserclass *findParserScheme(const ParserTable *table, int mode, int32_t kind,
                              const char16_t *name)
{
    // Mode 1 compares short names without regard to case, and a null name takes the first row
    // there is. Mode 2 compares kinds. Any other mode finds nothing.
    if (table == nullptr || (mode != 1 && mode != 2))
        return nullptr;
    for (uint32_t i = 0; i < table->getCount(); ++i) {
        parserclass *row = table->getAt(i);
        if (row == nullptr)
            continue;
        if (mode == 1 && (name == nullptr || row->shortName.equalsNoCase(name)))
            return row;
        if (mode == 2 && row->kind == kind)
            return row;
    }
    return nullptr;
}

const StrStoreW *findParserSchemeText(const ParserTable *table, int mode, int32_t kind, int start)
{
    if (table == nullptr)
        return nullptr;
    // A negative start counts as 0, and one at or past the end finds nothing. The result points
    // into the row, so it lasts only as long as the row does.
    for (uint32_t i = start < 0 ? 0 : static_cast<uint32_t>(start); i < table->getCount(); ++i) {
        const parserclass *row = table->getAt(i);
        const StrStoreW *text = row != nullptr ? row->getText(mode, kind) : nullptr;
        if (text != nullptr)
            return text;
    }
    return nullptr;
}

const StrStoreW *findParserSchemeName(const ParserTable *table, int mode,
                                      const char16_t *description, int start)
{
    if (table == nullptr || mode != 1)
        return nullptr;
    for (uint32_t i = start < 0 ? 0 : static_cast<uint32_t>(start); i < table->getCount(); ++i) {
        const parserclass *row = table->getAt(i);
        // A null description matches the first row from start on. What comes back is the row's
        // short name, not the description that was compared.
        if (row != nullptr &&
            (description == nullptr || row->description.equalsNoCase(description)))
            return &row->shortName;
    }
    return nullptr;
}

// An empty loader may be set too: addParserSchemeToDocument then reports success without loading
// anything.
void setSchemeLoader(SchemeLoader loader)
{
    std::scoped_lock lock(schemeLoaderLock());
    schemeLoaderSlot() = std::move(loader);
}

// Gives 0 when the loader succeeded or none is set, 1 when the row has no path, -1 when an
// argument is null and -3 when the loader failed. Only negative results are errors.
int addParserSchemeToDocument(EditDocument *document, parserclass *row)
{
    if (document == nullptr || row == nullptr)
        return -1;
    if (row->schemePath.isEmpty())
        return 1;
    SchemeLoader loader;
    {
        // The loader is copied under the lock and called outside it. The mutex is not recursive,
        // so a loader that called setSchemeLoader would otherwise block itself, and other threads
        // would wait for the whole load or for the message box.
        std::scoped_lock lock(schemeLoaderLock());
        loader = schemeLoaderSlot();
    }
    if (loader && !loader(*document, *row)) {
        reportSchemeLoadError(row, row->isColourScheme() ? 2 : 3);
        return -3;
    }
    return 0;
}

int addParserSchemesToDocument(ParserTable *table, EditDocument *document)
{
    if (table == nullptr)
        return -1;
    for (uint32_t i = 0; i < table->getCount(); ++i) {
        parserclass *row = table->getAt(i);
        // The first error ends the loop, so later rows are not tried and at most one message box
        // appears per call. Rows without a path return 1 and do not stop it. A null document gives
        // -2 at the first row, but 0 for a table without rows.
        if (row != nullptr && addParserSchemeToDocument(document, row) < 0)
            return -2;
    }
    return 0;
}

void reportSchemeLoadError(const parserclass *row, int type)
{
    // Type 2 stands for a colour scheme and 3 for a syntax scheme, as addParserSchemeToDocument
    // passes them; with other values no box is shown.
    if (row == nullptr || (type != 2 && type != 3))
        return;
    StrStoreW text(u"Could not load the editor parser ");
    text.append(type == 2 ? u"color" : u"syntax");
    text.append(u" scheme");
    // For a row described as "CSS" and type 3 the text reads "Could not load the editor parser
    // syntax scheme for CSS."; without a description the "for" part is left out.
    if (!row->description.isEmpty()) {
        text.append(u" for ");
        text.append(row->description);
    }
    text.append(u".");
    StrStoreW footer(u"File: ");
    footer.append(row->schemePath);
    QvTDInfo extras;
    extras.SetInfoFooter(footer.getString(), 0);
    TaskMessageBoxStr(ownerWindow(), std::move(text), u"Tessaline: Could Not Load Scheme", 0x10010,
                      u"Can't load scheme.", &extras);
}

std::u16string wordCharactersFromDelimiters(std::u16string_view delimiters)
{
    std::u16string characters;
    // Runs through the 94 visible ASCII characters, "!" to "~", and keeps those that are not
    // delimiters, in code order. Delimiters ".,;" leave 91. Space and characters beyond ASCII are
    // never in the result, whatever the delimiters say.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        if (delimiters.find(c) == std::u16string_view::npos)
            characters.push_back(c);
    return characters;
}
