#include "app/globalconfigclass.h"
#include "foundation/errorstorew.h"
#include "model/inserterclass.h"
#include "model/ticlass.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include "testpaths.h"

namespace {

std::string utf8(const StrStoreW *text)
{
    return text != nullptr ? utf16ToUtf8(text->view()) : std::string("(null)");
}

std::string errorText(const ErrorStoreW &error)
{
    StrStoreW text;
    return utf16ToUtf8(error.getErrorText(text).view());
}

std::string configuration(const std::string &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vyxtaginserterconfiguration>\n" + items +
           "</vyxtaginserterconfiguration>\n";
}

// An inserter reading a file of the test's folder.
struct LoadedInserter
{
    explicit LoadedInserter(const std::string &bytes, const char *name = "inserter.txt")
    {
        inserter.type = 1;
        inserter.configurationFile = StrStoreW(utf8ToUtf16(folder.write(name, bytes)));
        result = inserter.LoadConfiguration(&error);
    }
    uint32_t count() const { return inserter.items ? inserter.items->getInArray() : 0; }
    const ticlass &item(uint32_t i) const { return *inserter.items->getAt(i); }

    TempFolder folder;
    inserterclass inserter;
    ErrorStoreW error;
    int result = 0;
};

} // namespace

TEST(ticlass, ReadsAttributesAndCompletesItems)
{
    struct Case
    {
        const char *element;
        const char *caption;
        const char *hint;
        uint32_t flags;
        int32_t image;
        const char *inserttext;
    };
    const Case cases[] = {
        // Caption and hint derived from the insert text; the tab goes, the "|" only from the hint.
        {R"(<tag inserttext="\t&lt;li&gt;|&lt;/li&gt;"/>)", "<li>|</li>", "<li></li>", 0, 0,
         "\t<li>|</li>"},
        {R"(<tag caption="A" flags="16"/>)", "A", "A", 18, 0, "(null)"},
        {R"(<tag caption="R" command="2"/>)", "R", "R", 0, 3, "(null)"},
        {R"(<tag caption="R" command="2" image="0"/>)", "R", "R", 0, 0, "(null)"},
        {R"(<tag image="41" caption="C" command="2"/>)", "C", "C", 0, 41, "(null)"},
        {R"(<tag caption="x" flags="4" inserttext="y"/>)", "-", "(null)", 4, 0, "y"},
        {R"(<tag caption="first" caption="second"/>)", "second", "second", 0, 0, "(null)"},
        {R"(<tag caption="n" inserttext="a\nb\\c\rd"/>)", "n", "n", 0, 0, "a\\nb\\c\rd"},
        {R"(<tag caption="k" hint="Given" Caption="skipped" size="9"/>)", "k", "Given", 0, 0,
         "(null)"},
        {R"(<tag caption="num" flags="  +3xyz" image="abc"/>)", "num", "num", 3, 0, "(null)"},
        {R"(<tag caption="neg" flags="-8"/>)", "neg", "neg", 0xfffffffau, 0, "(null)"},
        // Without insert text the program to start names the item.
        {R"(<tag shellexecute="xdg-open" shellparams="%1"/>)", "xdg-open", "xdg-open", 0, 0,
         "(null)"},
        {R"(<tag/>)", "", "", 0, 0, "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        LoadedInserter loaded(configuration(std::string(c.element) + "\n"));
        ASSERT_EQ(loaded.result, 0);
        ASSERT_EQ(loaded.count(), 1u);
        const ticlass &item = loaded.item(0);
        EXPECT_EQ(utf8(item.caption), c.caption);
        EXPECT_EQ(utf8(item.hint), c.hint);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.image, c.image);
        EXPECT_EQ(utf8(item.inserttext), c.inserttext);
        EXPECT_FALSE(loaded.error.hasError());
    }
}

TEST(ticlass, KeepsExtrasAndShiftText)
{
    LoadedInserter loaded(configuration(
        R"(<tag caption="c" shiftprependtext="pre" prependeachline="\t&lt;li&gt;" appendeachline="x\\" shellexecute="prog" shellparams="-a %1" shellflags="1"/>
<tag caption="d" shiftprependtext="pre" shiftprependtext=""/>
<tag caption="e"/>
)"));
    ASSERT_EQ(loaded.count(), 3u);
    const ticlass &first = loaded.item(0);
    ASSERT_NE(first.extra, nullptr);
    EXPECT_EQ(utf8(first.shiftprependtext), "pre");
    EXPECT_EQ(utf8(&first.extra->prependeachline), "\t<li>");
    EXPECT_EQ(utf8(&first.extra->appendeachline), "x\\");
    EXPECT_EQ(utf8(first.extra->shellexecute), "prog");
    EXPECT_EQ(utf8(first.extra->shellparams), "-a %1");
    EXPECT_EQ(first.extra->shellflags, 1);
    EXPECT_EQ(loaded.item(1).shiftprependtext, nullptr); // an empty value removes it
    EXPECT_EQ(loaded.item(2).extra, nullptr);
}

TEST(ticlass, DecodesEscapes)
{
    struct Case
    {
        std::u16string_view in;
        std::u16string_view out;
    };
    const Case cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"a\\tb", u"a\tb"},
        {u"\\r\\b\\\\", u"\r\b\\"},
        {u"\\n\\x", u"\\n\\x"},
        {u"end\\", u"end\\"}, // a backslash that ends the text stays once
        {u"\\\\\\", u"\\\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.in));
        StrStoreW text(c.in);
        ticlass::DecodeEscapes(text);
        EXPECT_EQ(text.view(), c.out);
    }
}

TEST(inserterclass, ReportsFilesThatCannotBeRead)
{
    {
        LoadedInserter wrongRoot(
            "<othersroot><tag caption=\"a\"/></othersroot>\n<tag caption=\"b\"/>\n");
        EXPECT_EQ(wrongRoot.result, inserterclass::kLoadNoRoot);
        EXPECT_EQ(wrongRoot.error.getCode(), 2004120701);
        EXPECT_EQ(errorText(wrongRoot.error),
                  "2004120701: can't find \"vyxtaginserterconfiguration\" tag");
        EXPECT_EQ(wrongRoot.count(), 0u);
    }
    {
        inserterclass missing;
        missing.configurationFile.setString(u"/nonexistent/folder/taginsertercfg.txt");
        ErrorStoreW error;
        error.setError(5, u"stale");
        EXPECT_EQ(missing.LoadConfiguration(&error), inserterclass::kLoadUnreadable);
        EXPECT_FALSE(error.hasError()); // emptied first
        EXPECT_EQ(missing.LoadConfiguration(nullptr), inserterclass::kLoadUnreadable);
    }
    {
        static const char kBinary[] = "\x7f"
                                      "ELF\x02\x01\x01\0\0\0\xff\xfe<\x01";
        LoadedInserter binary(std::string(kBinary, sizeof kBinary - 1));
        EXPECT_LT(binary.result, 0);
    }
}

TEST(inserterclass, LoadsWhatADamagedFileHolds)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        uint32_t items;
    };
    std::string deep = "<vyxtaginserterconfiguration>\n<tag caption=\"kept\"/>\n";
    for (int i = 0; i < 1100; ++i)
        deep += "<x>";
    const Case cases[] = {
        {"truncated",
         "<vyxtaginserterconfiguration>\n<tag caption=\"a\"/>\n<tag caption=\"b\"/>\n<tag cap", 2},
        {"no end tag", "<vyxtaginserterconfiguration>\n<tag caption=\"a\"/>\n", 1},
        {"bad attribute",
         "<vyxtaginserterconfiguration><tag caption=\"a\"/><tag "
         "caption/></vyxtaginserterconfiguration>",
         1},
        {"nested too deep", deep, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedInserter loaded(c.bytes);
        EXPECT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.count(), c.items);
        EXPECT_TRUE(loaded.error.hasError());
        EXPECT_NE(errorText(loaded.error).find("the items before the damage were loaded"),
                  std::string::npos)
            << errorText(loaded.error);
    }
}

TEST(inserterclass, ReadsOtherEncodings)
{
    {
        // No declaration: the bytes are taken as the system code page.
        LoadedInserter latin1("<vyxtaginserterconfiguration><tag "
                              "caption=\"caf\xe9\"/></vyxtaginserterconfiguration>");
        ASSERT_EQ(latin1.result, 0);
        EXPECT_EQ(utf8(latin1.item(0).caption), "caf\xc3\xa9");
    }
    {
        const std::u16string text = utf8ToUtf16(configuration("<tag caption=\"\xe2\x82\xac\"/>\n"));
        std::string bytes = "\xff\xfe";
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xff);
            bytes += static_cast<char>(c >> 8);
        }
        LoadedInserter utf16(bytes);
        ASSERT_EQ(utf16.result, 0);
        EXPECT_EQ(utf8(utf16.item(0).caption), "\xe2\x82\xac");
    }
}

TEST(inserterclass, LimitsItemsAndNesting)
{
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "<tag menu=\"M\" caption=\"i" + std::to_string(i) + "\"/>\n";
    LoadedInserter huge(configuration(many));
    EXPECT_EQ(huge.result, 0);
    EXPECT_EQ(huge.count(), inserterclass::kMaxItems);
    EXPECT_NE(errorText(huge.error).find("holds 100000 items; only the first 10000 were loaded"),
              std::string::npos);

    std::string path = "L1";
    for (int level = 2; level <= 11; ++level)
        path += "->L" + std::to_string(level);
    LoadedInserter deep(configuration("<tag caption=\"ok\" submenu=\"a->->b\"/>\n"
                                      "<tag caption=\"deep\" submenu=\"" +
                                      path + "\"/>\n<tag caption=\"after\"/>\n"));
    EXPECT_EQ(deep.result, 0);
    ASSERT_EQ(deep.count(), 2u);
    EXPECT_EQ(utf8(deep.item(1).caption), "after");
    EXPECT_EQ(errorText(deep.error),
              "2026121302: left out item nested deeper than 10 submenu levels: 1, the first "
              "\"deep\"");
}

TEST(inserterclass, ReloadReplacesTheItems)
{
    LoadedInserter loaded(configuration("<tag caption=\"a\"/><tag caption=\"b\"/>\n"));
    ASSERT_EQ(loaded.count(), 2u);
    loaded.folder.write("inserter.txt", configuration("<tag caption=\"c\"/>\n"));
    EXPECT_EQ(loaded.inserter.LoadConfiguration(nullptr), 0);
    ASSERT_EQ(loaded.count(), 1u);
    EXPECT_EQ(utf8(loaded.item(0).caption), "c");
}

TEST(inserterclass, DefaultFilesAndTheShippedCopy)
{
    TempFolder folder;
    GlobalConfigClass config;
    config.userDataFolder = StrStoreW(utf8ToUtf16(folder.path() + "/user"));
    config.programFolder = StrStoreW(utf8ToUtf16(folder.path() + "/program"));
    const std::string userFile = folder.path() + "/user/cssinsertercfg.txt";
    const std::string shippedFile = folder.path() + "/program/cssinsertercfg.txt";

    struct Case
    {
        int32_t type;
        const char16_t *configured;
        std::string file;
        std::string shipped;
    };
    const Case cases[] = {
        {2, u"", userFile, shippedFile},
        {2, u"\\", userFile, shippedFile},
        {2, u"/elsewhere/mine.txt", "/elsewhere/mine.txt", ""},
        {-1, u"", "", ""}, // not one of the five: left alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.configured));
        inserterclass inserter;
        inserter.type = c.type;
        inserter.configurationFile.setString(c.configured);
        inserter.applyDefaultConfigurationFile(config);
        EXPECT_EQ(utf8(&inserter.configurationFile), c.file);
        EXPECT_EQ(utf8(&inserter.shippedConfigurationFile), c.shipped);
    }

    // The shipped file serves until the user has a copy of his own.
    ASSERT_EQ(::mkdir((folder.path() + "/program").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder.path() + "/user").c_str(), 0700), 0);
    folder.write("program/cssinsertercfg.txt", configuration("<tag caption=\"shipped\"/>\n"));
    inserterclass inserter;
    inserter.type = 2;
    inserter.applyDefaultConfigurationFile(config);
    ASSERT_EQ(inserter.LoadConfiguration(nullptr), 0);
    EXPECT_EQ(utf8(inserter.items->getAt(0)->caption), "shipped");
    EXPECT_EQ(utf8(&inserter.configurationFile), userFile);
    folder.write("user/cssinsertercfg.txt", configuration("<tag caption=\"mine\"/>\n"));
    ASSERT_EQ(inserter.LoadConfiguration(nullptr), 0);
    EXPECT_EQ(utf8(inserter.items->getAt(0)->caption), "mine");
}

TEST(inserterclass, ShippedFilesLoadCleanly)
{
    const std::string folder = std::string(TESSALINE_SOURCE_DIR) + "/data/inserters/";
    for (int32_t type : {1, 2, 8192, 0x4000, 4096}) {
        inserterclass inserter;
        inserter.type = type;
        inserter.configurationFile =
            StrStoreW(utf8ToUtf16(folder) + inserterclass::defaultFileName(type));
        SCOPED_TRACE(utf8(&inserter.configurationFile));
        ErrorStoreW error;
        ASSERT_EQ(inserter.LoadConfiguration(&error), 0);
        EXPECT_FALSE(error.hasError()) << errorText(error);
        ASSERT_GT(inserter.items->getInArray(), 2u);
        for (uint32_t i = 0; i < inserter.items->getInArray(); ++i) {
            const ticlass &item = *inserter.items->getAt(i);
            // Every item inserts, starts something, works the configuration or describes
            // its submenu.
            const bool describesSubmenu =
                item.caption->isEmpty() && item.submenu != nullptr && !item.hint->isEmpty();
            EXPECT_TRUE(item.isSeparator() || item.inserttext != nullptr || item.command > 0 ||
                        (item.extra && item.extra->shellexecute) || describesSubmenu)
                << utf8(item.caption);
        }
    }
}
