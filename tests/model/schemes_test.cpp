/*
 * Checks the table of parser schemes, from loading it to choosing a scheme for a document. Loading
 * starts with built-in rows, applies what the registry holds and writes missing values back;
 * lookups then find a row by name, kind, index or path. The second fixture goes on to
 * assignScheme, which settles a document's kind from several sources and sets the colour scheme,
 * syntax scheme and word characters by it. Both fixtures need a program object, since preferences,
 * the program folder and the program's own table are reached through it.
 */
#include "model/parserclass.h"

#include "app/prgclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "foundation/filestorew.h"
#include "foundation/qvregistryexw.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "registrytestfolder.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

std::string text(const StrStoreW *value)
{
    // Gives a missing value a text of its own, so a lookup that finds nothing can be compared like
    // any other and is not confused with an empty string.
    return value != nullptr ? utf16ToUtf8(value->view()) : "(null)";
}

std::u16string rowKey(const char16_t *suffix)
{
    return std::u16string(kParserSchemesKey) + suffix;
}

} // namespace

class ParserSchemes : public RegistryTestFolder
{
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the program object lives only
        // while the registry folder of the test is set up.
        RegistryTestFolder::SetUp();
        program = std::make_unique<prgclass>();
        // Scheme paths are built from this folder, for example
        // /opt/tessaline/ParserSchemes/color/default.xml. The tests compare only the text of these
        // paths.
        program->globalConfig.programFolder.setString(u"/opt/tessaline");
    }
    void TearDown() override
    {
        program.reset();
        RegistryTestFolder::TearDown();
    }

    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    std::unique_ptr<prgclass> program;
};

TEST_F(ParserSchemes, BuiltInRowsInTheirOrder)
{
    ParserTable table;
    EXPECT_EQ(loadParserSchemes(nullptr), -1);
    ASSERT_EQ(loadParserSchemes(&table), 0);
    ASSERT_EQ(table.getCount(), 18u);
    // names and kinds run in parallel, one entry for each row. The order is part of the contract:
    // a path takes the first row that lists its extension, and other tests here address rows by
    // number, such as 5 for CSS and 16 for plain text.
    const char16_t *names[] = {u"default", u"HTML", u"JavaScript", u"VB",  u"PHP",      u"CSS",
                               u"C",       u"CPP",  u"DELPHI",     u"DFM", u"Lua",      u"Perl",
                               u"Python",  u"Rexx", u"SQL",        u"TCL", u"TEXTFILE", u"XML"};
    const int32_t kinds[] = {-1, 1, 13, 6, 33, 11, 2, 34, 3, 25, 35, 4, 16, 36, 9, 29, 8, 22};
    for (uint32_t i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.getAt(i)->shortName.view(), names[i]);
        EXPECT_EQ(table.getAt(i)->kind, kinds[i]);
        EXPECT_EQ(table.getAt(i)->delimiters.view(), u"{}+-*()=,;><$[]^|'\"");
    }
    // Row 0 is the colour scheme and the others are syntax schemes, which shows in the folder of
    // the path and in the flags: the low digit is B for row 0 and 7 for HTML, so bit 8 takes the
    // place of bit 4.
    const parserclass &colour = *table.getAt(0);
    EXPECT_EQ(colour.flags, 0x7FFF000Bu);
    EXPECT_EQ(colour.schemePath.view(), u"/opt/tessaline/ParserSchemes/color/default.xml");
    EXPECT_EQ(table.getAt(1)->flags, 0x7FFF0007u);
    EXPECT_EQ(table.getAt(8)->schemePath.view(), u"/opt/tessaline/ParserSchemes/syntax/Pascal.xml");
    EXPECT_TRUE(table.getAt(4)->extensions.isEmpty()); // PHP files are HTML
    EXPECT_EQ(table.getAt(12)->extensions.view(), u"pw,pyw");
    // The plain text row has no scheme file, so code that loads schemes must be ready for an empty
    // path.
    EXPECT_TRUE(table.getAt(16)->schemePath.isEmpty());
}

// The table comes back from the registry as the user changed it; values it lacks are written
// back, except the scheme path.
TEST_F(ParserSchemes, RegistryRoundTrip)
{
    {
        QvRegistryExW registry(false);
        // A row's key is made of V9_SYNTAX_ or, for the colour row, V9_COLOR_ and its short name.
        // Only two values are stored here, so loading must take the others from the built-in row.
        ASSERT_TRUE(registry.openKey(rowKey(u"\\V9_SYNTAX_Python"), true));
        ASSERT_TRUE(registry.writeString(u"FileExtensions", u"py,pw,pyw"));
        ASSERT_TRUE(registry.writeInt(u"ParserFlags", 0x7FFF0002));
        ASSERT_TRUE(registry.close());
    }
    ParserTable table;
    ASSERT_EQ(loadParserSchemes(&table), 0);
    // The search by name ignores case: the row is called Python.
    const parserclass *python = findParserScheme(&table, 1, 0, u"python");
    ASSERT_NE(python, nullptr);
    EXPECT_EQ(python->extensions.view(), u"py,pw,pyw");
    EXPECT_EQ(python->flags, 0x7FFF0002u);
    {
        QvRegistryExW registry(false);
        // Nothing has been saved explicitly so far, so the values found in this key were written
        // by the load itself.
        ASSERT_TRUE(registry.openKeyReadOnly(rowKey(u"\\V9_COLOR_default")));
        EXPECT_TRUE(registry.valueExists(u"Description"));
        EXPECT_TRUE(registry.valueExists(u"Delimiters"));
        EXPECT_FALSE(registry.valueExists(u"SchemeFileV150"));
        registry.closeKey();
    }

    // Changes the row in memory only. The second load sees the new list because the whole table is
    // written in between.
    table.getAt(5)->extensions.setString(u"css,pcss");
    EXPECT_EQ(writeParserSchemes(&table, kParserSchemesKey), 0);
    EXPECT_EQ(writeParserSchemes(nullptr, kParserSchemesKey), -1);
    ParserTable again;
    ASSERT_EQ(loadParserSchemes(&again), 0);
    for (uint32_t i = 0; i < table.getCount(); ++i) {
        SCOPED_TRACE(i);
        const parserclass &a = *table.getAt(i);
        const parserclass &b = *again.getAt(i);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.description.view(), b.description.view());
        EXPECT_EQ(a.extensions.view(), b.extensions.view());
        EXPECT_EQ(a.delimiters.view(), b.delimiters.view());
        EXPECT_EQ(a.schemePath.view(), b.schemePath.view());
    }
    EXPECT_EQ(again.getAt(5)->extensions.view(), u"css,pcss");
}

TEST_F(ParserSchemes, SettingsSaveWritesTheProgramsTable)
{
    installParserSchemeSettingsHooks();
    // The hook is static and would outlive this test, so the guard removes it even when an ASSERT
    // returns early.
    const auto uninstall = qScopeGuard([] { SettingsHooks::writeParserSchemes = nullptr; });
    ASSERT_TRUE(SettingsHooks::writeParserSchemes);
    QvRegistryExW registry(false);
    // Saving settings before the table was ever loaded counts as success, not as an error.
    EXPECT_EQ(SettingsHooks::writeParserSchemes(registry), 0); // no table yet: nothing to write
    auto *table = new ParserTable();
    program->runtime->parserSchemes.adopt(table);
    // A kind and name that no built-in row has, so the key read below can only come from this
    // table.
    addParserScheme(table, u"Markdown", u"MD", 40, u"md", nullptr, u" ", 0);
    EXPECT_EQ(parserSchemeTable(), table);
    EXPECT_EQ(SettingsHooks::writeParserSchemes(registry), 0);
    ASSERT_TRUE(registry.openKeyReadOnly(rowKey(u"\\V9_SYNTAX_MD")));
    int kind = 0;
    // FileType is the registry value that holds the row's kind.
    EXPECT_TRUE(registry.readInt(u"FileType", kind, 0));
    EXPECT_EQ(kind, 40);
    registry.closeKey();
}

TEST_F(ParserSchemes, Lookups)
{
    ParserTable table;
    ASSERT_EQ(loadParserSchemes(&table), 0);
    // The second argument chooses the search: 1 by name, where null gives row 0, and 2 by kind.
    // Any row missing from the table, or choice 3, gives null.
    EXPECT_EQ(findParserScheme(&table, 1, 0, u"css")->kind, 11);
    EXPECT_EQ(findParserScheme(&table, 1, 0, nullptr), table.getAt(0));
    EXPECT_EQ(findParserScheme(&table, 2, 13, nullptr)->shortName.view(), u"JavaScript");
    EXPECT_EQ(findParserScheme(&table, 2, 7, nullptr), nullptr);
    EXPECT_EQ(findParserScheme(&table, 3, 1, u"HTML"), nullptr);

    // The choice is 1 for the extensions, 2 for the short name and 3 for On or Off. An index that
    // fits wins, so index 2 gives js; an impossible one such as -5 leaves the kind to decide, and
    // 11 leads to the CSS row.
    EXPECT_EQ(text(findParserSchemeText(&table, 1, 11, -5)), "css,less,scss");
    EXPECT_EQ(text(findParserSchemeText(&table, 1, -1, 2)), "js");
    EXPECT_EQ(text(findParserSchemeText(&table, 2, 0, 17)), "XML");
    EXPECT_EQ(text(findParserSchemeText(&table, 3, 0, 0)), "On");
    EXPECT_EQ(text(findParserSchemeText(&table, 4, 0, 0)), "(null)");
    // On and Off follow this one flag of the row, and the change shows at once because the text is
    // worked out at each call.
    table.getAt(0)->flags &= ~parserclass::kHighlighting;
    EXPECT_EQ(text(findParserSchemeText(&table, 3, 0, 0)), "Off");

    // Finds the row although its short name is CPP and not c++. The answer is always the short
    // name, whichever name was asked for.
    EXPECT_EQ(text(findParserSchemeName(&table, 1, u"c++", -1)), "CPP");
    EXPECT_EQ(text(findParserSchemeName(&table, 1, nullptr, -1)), "default");
    EXPECT_EQ(text(findParserSchemeName(&table, 1, u"HTML", 2)), "(null)");
    EXPECT_EQ(text(findParserSchemeName(&table, 2, u"HTML", 0)), "(null)");

    // The result is the reverse of its argument: characters that separate words must be missing
    // from it. The underscore stays a word character as long as it isn't listed.
    EXPECT_EQ(wordCharactersFromDelimiters(u"{}+-*()=,;><$[]^|'\"").find_first_of(u"{;'\""),
              std::u16string::npos);
    EXPECT_NE(wordCharactersFromDelimiters(u"-").find(u'_'), std::u16string::npos);
}

TEST_F(ParserSchemes, KindOfAPath)
{
    struct Case
    {
        const char16_t *path;
        uint32_t flags;
        int32_t kind;
    };
    // Flag 1 changes only names without an extension: README gives 10 without it and -1 with it
    // while no preference is set. The dot in the folder w.d is not taken for an extension. Flag 2
    // is used for the URL, whose query and fragment are ignored.
    const Case cases[] = {
        {u"/w/page.php", 0, 1},  // the HTML row comes first; PHP lists nothing
        {u"/w/script.PY", 0, 7}, // the Python row lists pw and pyw only
        {u"/w/tool.pyw", 0, 16},
        {u"/w/index.html.en", 0, 1}, // a trailing language code is skipped
        {u"/w/Style.CSS", 0, 11},
        {u"/w/notes.txt", 0, 8},
        {u"/w.d/README", 0, 10},
        {u"/w/README", 1, -1},
        {u"", 0, 7},
        {u"http://h/a/b.scss?x=1#top", 2, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.path));
        EXPECT_EQ(getFileKindFromPath(StrStoreW(c.path), nullptr, c.flags), c.kind);
    }
    // The second argument is optional and receives the row that matched, for callers that need
    // more than its kind.
    parserclass *row = nullptr;
    EXPECT_EQ(getFileKindFromPath(StrStoreW(u"/w/a.xsd"), &row, 0), 22);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->shortName.view(), u"XML");

    // With flag 1 a name without an extension now takes the kind of the preferred row. The
    // preference holds a short name and is matched without regard to case.
    program->preferences->NoExtensionFileTypeID.setString(u"perl");
    EXPECT_EQ(getFileKindFromPath(StrStoreW(u"/w/README"), nullptr, 1), 4);
    // A hidden row is never matched by extension.
    auto *table = new ParserTable();
    program->runtime->parserSchemes.adopt(table);
    // Listed before the visible row and with the same extension, so it would win with kind 50 if
    // hidden rows were not passed over.
    addParserScheme(table, u"Hidden", u"H", 50, u"txt", nullptr, nullptr, parserclass::kHidden);
    addParserScheme(table, u"Text", u"T", 8, u"txt", nullptr, nullptr, 0);
    EXPECT_EQ(getFileKindFromPath(StrStoreW(u"/w/a.txt"), nullptr, 0), 8);
}

class SchemeAssignment : public ParserSchemes
{
protected:
    // A document with text but no path, so its kind can only come from its content or from what a
    // test adds.
    std::unique_ptr<fileinfoclass> untitled(std::vector<std::u16string> lines)
    {
        auto record = std::make_unique<fileinfoclass>(nullptr);
        record->editDocument->setLines(lines);
        return record;
    }
    // The reverse of untitled: a path marked as a file, with no lines set. Nothing is read from
    // disk, so the kind must come from the path alone.
    std::unique_ptr<fileinfoclass> file(const char16_t *path)
    {
        auto record = std::make_unique<fileinfoclass>(nullptr);
        record->path.setString(path);
        record->isFile = 1;
        return record;
    }
};

TEST_F(SchemeAssignment, KindFromPathContentOrMediaType)
{
    struct Case
    {
        const char *name;
        std::unique_ptr<fileinfoclass> record;
        int32_t kind;
    };
    // Filled one by one because each case owns its record. A case can be moved but not copied,
    // which rules out a braced list for the vector.
    std::vector<Case> cases;
    cases.push_back({"html file", file(u"/w/a.htm"), 1});
    cases.push_back({"css file", file(u"/w/a.css"), 11});
    cases.push_back({"unknown extension", file(u"/w/a.xyz"), 7});
    cases.push_back({"no extension", file(u"/w/Makefile"), 7});
    cases.push_back({"doctype", untitled({u"<!DOCTYPE html>", u"<p>"}), 1});
    cases.push_back({"css rule", untitled({u"body { color: red; }"}), 11});
    cases.push_back({"script", untitled({u"function f() {", u"}"}), 13});
    cases.push_back({"plain", untitled({u"just words"}), 7});
    auto withSubKind = untitled({u"<!DOCTYPE html>"});
    // The first line alone would give HTML, so 13 shows that the sub-kind is looked at before the
    // content.
    withSubKind->subKind = 13;
    cases.push_back({"sub-kind first", std::move(withSubKind), 13});
    auto source = file(u"/w/a.css");
    // The flag outweighs the extension: the path says CSS, but the source of a browser page is
    // HTML.
    source->flags |= fileinfoclass::kBrowserSource;
    cases.push_back({"browser source", std::move(source), 1});
    const std::pair<const char16_t *, int32_t> media[] = {
        {u"text/html; charset=utf-8", 1},
        {u"application/xhtml+xml", 1},
        {u"TEXT/CSS", 11},
        {u"application/json", 7},
    };
    for (const auto &[type, kind] : media) {
        // This text would pass for CSS if the content decided. That JSON gives 7 and not 11 shows
        // that a web document goes by its media type, even when no scheme fits it.
        auto web = untitled({u"body { }"});
        web->request = new fileinfoextraclass();
        web->request->URL.setString(u"http://h/x");
        web->request->mediaType = mediaTypePool().intern(type);
        cases.push_back({"media type", std::move(web), kind});
    }
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.record->assignScheme();
        EXPECT_EQ(c.record->kind, c.kind);
    }

    // Makefile gave 7 above while the preference was empty; now it takes the kind of the SQL row,
    // 9.
    program->preferences->NoExtensionFileTypeID.setString(u"SQL");
    auto noExtension = file(u"/w/Makefile");
    noExtension->assignScheme();
    EXPECT_EQ(noExtension->kind, 9);
    auto json = untitled({});
    json->request = new fileinfoextraclass();
    json->request->URL.setString(u"http://h/x");
    json->request->mediaType = mediaTypePool().intern(u"application/json");
    // The sub-kind also comes before the media type, which by itself gave 7 in the loop above.
    json->subKind = 13;
    json->assignScheme();
    EXPECT_EQ(json->kind, 13);
}

TEST_F(SchemeAssignment, SchemeNamesAndWordCharacters)
{
    auto html = file(u"/w/a.html");
    html->assignScheme();
    EXPECT_EQ(html->editDocument->colourSchemeName(), u"default");
    EXPECT_EQ(html->editDocument->syntaxSchemeName(), u"HTML");
    EXPECT_EQ(html->editDocument->wordCharacters().find(u'<'), std::u16string::npos);
    EXPECT_NE(html->editDocument->wordCharacters().find(u'a'), std::u16string::npos);
    // Pins the order of the notices, with the tab caption between the two line length calls.
    // Nothing else may reach the results window during an assignment.
    EXPECT_EQ(results.calls, (std::vector<std::string>{"applyMaxLineLengthToParse(ptr,11)",
                                                       "updateTabCaption(ptr,0)",
                                                       "applyMaxLineLengthToParse(ptr,1)"}));
    // The line marks are renewed, which repaints the views.
    EXPECT_EQ(mainWindow.calls, (std::vector<std::string>{"updateOpenedListDocument(ptr,12)",
                                                          "InvalidateDocumentViews(ptr)"}));

    auto textFile = file(u"/w/notes.txt");
    // An old syntax scheme is put in first. Plain text has none of its own, so assigning must
    // clear the name and not merely leave it alone.
    textFile->editDocument->setSyntaxSchemeName(u"HTML");
    textFile->assignScheme();
    EXPECT_EQ(textFile->editDocument->colourSchemeName(), u"default");
    EXPECT_EQ(textFile->editDocument->syntaxSchemeName(), u"");

    // The record had the HTML scheme from the start of this test. Assigning again after the
    // preference changed must take it away.
    program->preferences->Flags40 &= ~0x200000u; // syntax highlighting off
    html->assignScheme();
    EXPECT_EQ(html->editDocument->syntaxSchemeName(), u"");
}

TEST_F(SchemeAssignment, KindOnDemandAndTypeName)
{
    auto css = file(u"/w/a.css");
    // With 0 the call only reports the kind stored so far, 0 for a new record. With 1 it works the
    // kind out, and getFileTypeName then has a row to name.
    EXPECT_EQ(css->getFileKind(0), 0);
    EXPECT_EQ(css->getFileKind(1), 11);
    EXPECT_EQ(css->getFileTypeName().view(), u"CSS");
    auto other = file(u"/w/a.xyz");
    EXPECT_EQ(other->getFileKind(1), 7);
    EXPECT_EQ(other->getFileTypeName().view(), u"Unknown");
    // The sub-kind is reported even with 0 and needs no new assignment, although the stored kind
    // is still 7.
    other->subKind = 13;
    EXPECT_EQ(other->getFileKind(0), 13);
    EXPECT_EQ(other->getFileTypeName().view(), u"JavaScript");
}

TEST_F(SchemeAssignment, BindingAResultChoosesTheSchemeAgain)
{
    // Declared before the record so that it is destroyed after it; the record still holds a handle
    // from this library.
    FakeValidatorLibrary fake;
    auto css = file(u"/w/a.css");
    // assignScheme is not called in this test, so the kind and the scheme below come from binding
    // the handle.
    EXPECT_EQ(css->setValidationHandle(fake->newHandle(), 0), 0);
    EXPECT_EQ(css->kind, 11);
    EXPECT_EQ(css->editDocument->syntaxSchemeName(), u"CSS");
}

// The editor raises when a scheme cannot be made active; the user hears of it once per run.
TEST_F(SchemeAssignment, SchemeErrorIsShownOncePerRun)
{
    struct Refusing : EditDocumentClient
    {
        // Called when a document's scheme changes. The exception passes out through the edit
        // document, and assignScheme has to catch it.
        void schemeChanged(EditDocument &) override { throw Exception(u"no lexer for CSS"); }
    } refusing;
    auto first = file(u"/w/a.css");
    auto second = file(u"/w/b.js");
    first->editDocument->addClient(&refusing);
    second->editDocument->addClient(&refusing);
    first->assignScheme();
    second->assignScheme();
    // The kind is settled although activating the scheme failed, so the rest of the program can
    // still rely on it. Two failures lead to one dialog.
    EXPECT_EQ(first->kind, 11);
    EXPECT_EQ(second->kind, 13);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, "Tessaline: Scheme Error");
    EXPECT_EQ(presenter.dialogs[0].instruction, "Error with scheme.");
    EXPECT_EQ(presenter.dialogs[0].content,
              "A problem occurred assigning a color and/or syntax scheme. Are the schemes "
              "properly installed? Reinstalling the application may help.\n\nMore info: no lexer "
              "for CSS");
    // While it is attached, this client would throw again at any further scheme change of the two
    // documents.
    first->editDocument->removeClient(&refusing);
    second->editDocument->removeClient(&refusing);
}

TEST_F(SchemeAssignment, SchemeFilesLoadIntoADocumentUntilOneFails)
{
    ParserTable table;
    ASSERT_EQ(loadParserSchemes(&table), 0);
    auto master = untitled({});
    // The results tell the cases apart: -1 for a missing argument, 1 for a row without a scheme
    // file, 0 for success. A table that contains such a row still loads with 0.
    EXPECT_EQ(addParserSchemesToDocument(nullptr, master->editDocument.get()), -1);
    EXPECT_EQ(addParserSchemeToDocument(nullptr, table.getAt(1)), -1);
    EXPECT_EQ(addParserSchemeToDocument(master->editDocument.get(), table.getAt(16)), 1);
    EXPECT_EQ(addParserSchemesToDocument(&table, master->editDocument.get()), 0);

    std::vector<std::u16string> asked;
    // The loader notes each row it is asked for and refuses kind 13. JavaScript is the third row,
    // so three names are noted, the rest of the table is not tried and the result is -2.
    setSchemeLoader([&](EditDocument &, const parserclass &row) {
        asked.emplace_back(row.shortName.view());
        return row.kind != 13;
    });
    EXPECT_EQ(addParserSchemesToDocument(&table, master->editDocument.get()), -2);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"default", u"HTML", u"JavaScript"}));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, "Tessaline: Could Not Load Scheme");
    EXPECT_EQ(presenter.dialogs[0].instruction, "Can't load scheme.");
    EXPECT_EQ(presenter.dialogs[0].content,
              "Could not load the editor parser syntax scheme for JavaScript.");
    EXPECT_EQ(presenter.dialogs[0].footer,
              "File: /opt/tessaline/ParserSchemes/syntax/JavaScript.xml");

    // Refuses everything, to test a single row: that failure returns -3, and for row 0 the message
    // speaks of a color scheme and uses the row's description.
    setSchemeLoader([](EditDocument &, const parserclass &) { return false; });
    EXPECT_EQ(addParserSchemeToDocument(master->editDocument.get(), table.getAt(0)), -3);
    EXPECT_EQ(presenter.dialogs.back().content,
              "Could not load the editor parser color scheme for Default Color Scheme.");
    // The loader stays set until it is replaced, so it is taken out again before the test ends.
    setSchemeLoader(nullptr);
    // Code 4 brings up no dialog. The count of two comes from the refused table and the refused
    // single row.
    reportSchemeLoadError(table.getAt(0), 4);
    EXPECT_EQ(presenter.dialogs.size(), 2u);
}

TEST_F(SchemeAssignment, ContentTests)
{
    // The doctype is on the second line, after the XML declaration, and must still be found there.
    auto xhtml = untitled({u"<?xml version=\"1.0\"?>",
                           u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\""});
    EXPECT_TRUE(isXhtmlDocument(xhtml->editDocument.get()));
    EXPECT_FALSE(isXhtmlDocument(untitled({u"x", u"y", u"<!doctype xhtml"})->editDocument.get()));
    EXPECT_FALSE(isXhtmlDocument(nullptr));

    // The empty first line is passed over, so the rule on the second line decides.
    EXPECT_TRUE(untitled({u"", u"h1 { color: red }"})->looksLikeCss());
    EXPECT_FALSE(untitled({u"<p>text</p>"})->looksLikeCss());

    // More lines than the short copy takes. With 1 the copy ends after 25 of the 40 lines, and
    // with 0 it takes them all.
    std::vector<std::u16string> many(40, u"line");
    auto long_ = untitled(many);
    FileStoreW head;
    EXPECT_EQ(long_->copyLinesToFile(head, 1), 0);
    EXPECT_EQ(head.getCount(), 25u);
    FileStoreW all;
    EXPECT_EQ(long_->copyLinesToFile(all, 0), 0);
    EXPECT_EQ(all.getCount(), 40u);
}
