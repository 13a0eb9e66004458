/*
 * Exercises RegistryHive against real files in a test folder: what it writes, what it reads back,
 * and how it treats damage, rival writers and failures. A typical test changes a hive in memory,
 * flushes it, then opens a new hive on the same path, because that new object shows what reached
 * the file. Some tests instead write the file text by hand and check how it is read. Others keep
 * two hives open at once, or fork a child process, so that their flushes have to merge through the
 * file. Save batches are tested separately, since they put off the writes of hives obtained
 * through RegistryHive::shared.
 */
#include "platform/registryhive.h"

#include "platform/atomicfile.h"
#include "platform/utf.h"
#include "registrytestfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The key that every path given to a hive is relative to. Callers leave it out, while the file
// spells it in full: Software\App is stored under [HKEY_CURRENT_USER\Software\App].
constexpr char16_t kRoot[] = u"HKEY_CURRENT_USER";

// Gives the tests a hive on registry.reg in the test folder, and readers that turn a missing value
// into a marker, so that a failed lookup shows up as a plain mismatch instead of an access to an
// empty optional.
class RegistryHiveTest : public RegistryTestFolder
{
protected:
    // Each call builds a separate object on the same file. Tests use a second one to see what was
    // saved or to stand in for another running instance; it does not go through
    // RegistryHive::shared, so batches do not hold back its writes.
    std::unique_ptr<RegistryHive>
    hive(RegistryHive::Access access = RegistryHive::Access::ReadWrite)
    {
        return std::make_unique<RegistryHive>(path("registry.reg"), kRoot, access);
    }
    // A value that really held the text <missing> could not be told from an absent one, so tests
    // must not store that text.
    static std::u16string text(RegistryHive &hive, std::u16string_view key,
                               std::u16string_view name)
    {
        std::optional<RegistryValue> value = hive.value(key, name);
        return value ? value->text() : u"<missing>";
    }
    // The DWORD's value, or 0xDEADBEEF when there is no DWORD of that name.
    static uint32_t dword(RegistryHive &hive, std::u16string_view key, std::u16string_view name)
    {
        std::optional<RegistryValue> value = hive.value(key, name);
        // The size is checked before the bytes are indexed. A value of another type also gives the
        // marker, which later tests use to see that a DWORD has become a QWORD.
        if (!value || value->type != RegistryType::Dword || value->data.size() != 4)
            return 0xDEADBEEF;
        // The bytes are stored lowest first: 1f 00 00 00 gives 31. Each is widened to uint32_t
        // before its shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
        return uint32_t(value->data[0]) | uint32_t(value->data[1]) << 8 |
               uint32_t(value->data[2]) << 16 | uint32_t(value->data[3]) << 24;
    }
    static void flushOrFail(RegistryHive &hive)
    {
        // A failure is recorded but the test goes on. The message is narrowed unit by unit, so
        // only its ASCII part is sure to be readable.
        std::u16string error;
        EXPECT_TRUE(hive.flush(error)) << std::string(error.begin(), error.end());
    }
};

// Writes one value of each kind, checks some lines of the file literally, then reads all of them
// back and compares type and raw bytes. Comparing bytes rather than text catches a lost terminator
// or a changed surrogate.
TEST_F(RegistryHiveTest, ValuesOfEveryTypeSurviveTheFile)
{
    const double zoom = 1.5;
    const uint8_t someBytes[] = {0, 1, 0xfe, 0xff};
    struct Case
    {
        const char16_t *name;
        RegistryValue value;
    };
    // The awkward entries are those that plain quoted text may not carry: a control character, an
    // unpaired surrogate, and NoTerminator, whose four bytes are the units a and b with no closing
    // zero. Odd has a type number outside the named ones and must keep it. The empty name is the
    // key's default value, written as @.
    const Case cases[] = {
        {u"Plain", RegistryValue::fromText(RegistryType::String, u"abc")},
        {u"Empty", RegistryValue::fromText(RegistryType::String, u"")},
        {u"Escapes", RegistryValue::fromText(RegistryType::String, u"a \"q\" \\ b\nc\r\td")},
        {u"Unicode", RegistryValue::fromText(RegistryType::String, u"\u00e9\u4e2d\U0001F600")},
        {u"Control", RegistryValue::fromText(RegistryType::String, u"a\x01z")},
        {u"LoneSurrogate", RegistryValue::fromText(RegistryType::String, u"a\xd800z")},
        {u"NoTerminator", RegistryValue::fromBytes(RegistryType::String, "a\0b\0", 4)},
        {u"Expand", RegistryValue::fromText(RegistryType::ExpandString, u"%HOME%/x")},
        {u"Number", RegistryValue::fromDword(0xFFFFFFFFu)},
        {u"Big", RegistryValue::fromQword(0x0123456789ABCDEFull)},
        {u"Zoom", RegistryValue::fromBytes(RegistryType::Binary, &zoom, sizeof zoom)},
        {u"Long",
         RegistryValue::fromBytes(RegistryType::Binary, std::string(100, 'x').data(), 100)},
        {u"Bytes", RegistryValue::fromBytes(RegistryType::Binary, someBytes, sizeof someBytes)},
        {u"NoBytes", RegistryValue::fromBytes(RegistryType::Binary, nullptr, 0)},
        {u"Odd", RegistryValue::fromBytes(static_cast<RegistryType>(0x1234), "z", 1)},
        {u"", RegistryValue::fromText(RegistryType::String, u"default")},
        {u"Name \"with\" \\ quotes", RegistryValue::fromDword(7)},
    };
    {
        // The writer lives in its own block, so it is gone before the file is examined and the
        // reader is opened.
        auto writer = hive();
        ASSERT_TRUE(writer->createKey(u"Software\\Brindlecote\\Editor"));
        for (const Case &c : cases)
            ASSERT_TRUE(writer->setValue(u"Software\\Brindlecote\\Editor", c.name, c.value));
        // A key without values must still get its own section, or it would be lost on the next
        // load.
        ASSERT_TRUE(writer->createKey(u"Software\\Empty key"));
        flushOrFail(*writer);
    }
    std::string file = readFile("registry.reg");
    // The file must be readable and writable by its owner and by nobody else, which is mode 0600.
    EXPECT_EQ(std::filesystem::status(path("registry.reg")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Brindlecote\\Editor]\n"), std::string::npos);
    EXPECT_NE(file.find("\"Number\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(file.find("@=\"default\"\n"), std::string::npos);
    // Quotes and backslashes get a backslash, newline and carriage return become \n and \r, and
    // the tab stays as it is. An unescaped newline would split the value over two lines.
    EXPECT_NE(file.find("\"Escapes\"=\"a \\\"q\\\" \\\\ b\\nc\\r\td\"\n"), std::string::npos);

    auto reader = hive();
    for (const Case &c : cases) {
        // The narrowing serves only the label of a failure message.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        // The key is asked for in another case than it was created in, so this also checks that
        // case is ignored after loading.
        std::optional<RegistryValue> value =
            reader->value(u"software\\BRINDLECOTE\\editor", c.name);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->type, c.value.type);
        EXPECT_EQ(value->data, c.value.data);
    }
    EXPECT_TRUE(reader->keyExists(u"Software\\Empty key"));
    EXPECT_EQ(reader->damageReport(), u"");
}

TEST_F(RegistryHiveTest, ReadsHandWrittenFiles)
{
    // Forms a person or another tool may write: a byte order mark, CRLF line ends, a comment,
    // spaces around the equals sign, a short dword, a hex list continued after a backslash, and
    // the two deletion forms. None of them may count as damage.
    writeFile("registry.reg", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                              "\r\n"
                              "; comment\r\n"
                              "[HKEY_CURRENT_USER\\Software\\App]\r\n"
                              "\"Path\"=\"C:\\Temp\"\r\n"
                              "\"Data\"=hex:01,02,\\\r\n"
                              "  03,04\r\n"
                              "\"Kind\" = dword:1f\r\n"
                              "@=\"root\"\r\n"
                              "[hkey_current_user\\Software\\App\\Sub]\r\n"
                              "\"Gone\"=\"x\"\r\n"
                              "\"Gone\"=-\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Old]\r\n"
                              "[-HKEY_CURRENT_USER\\Software\\Old]\r\n");
    auto reader = hive();
    EXPECT_EQ(reader->damageReport(), u"");
    // In the file this path has a single backslash before the T. That is no known escape, so the
    // backslash is kept rather than dropped.
    EXPECT_EQ(text(*reader, u"Software\\App", u"path"), u"C:\\Temp");
    ASSERT_TRUE(reader->value(u"Software\\App", u"Data").has_value());
    ASSERT_TRUE(reader->value(u"Software\\App", u"Data").has_value());
    // The backslash at the end of the first hex line joins the next one to it, and the indent is
    // skipped: 01,02 and 03,04 become four bytes.
    EXPECT_EQ(reader->value(u"Software\\App", u"Data")->data, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(dword(*reader, u"Software\\App", u"Kind"), 31u);
    EXPECT_EQ(text(*reader, u"Software\\App", u""), u"root");
    // Removing the last value with =- leaves the key itself in place, whereas a section starting
    // with [- removes the whole key. The header for Sub also spells the root in lower case and
    // still matches.
    EXPECT_TRUE(reader->keyExists(u"Software\\App\\Sub"));
    EXPECT_FALSE(reader->value(u"Software\\App\\Sub", u"Gone").has_value());
    EXPECT_FALSE(reader->keyExists(u"Software\\Old"));
}

// Lookups ignore case, but the listings show a spelling, and the two kinds differ: a key keeps the
// one it was created with, while a value takes the one from its latest write.
TEST_F(RegistryHiveTest, NamesIgnoreCaseAndKeepTheirSpelling)
{
    auto h = hive();
    ASSERT_TRUE(h->createKey(u"Software\\MixedCase"));
    // Creating a child through another spelling must find the existing parent. Otherwise Software
    // would list two keys further down.
    ASSERT_TRUE(h->createKey(u"SOFTWARE\\mixedcase\\Child"));
    ASSERT_TRUE(h->setValue(u"software\\MIXEDCASE", u"RecentFile",
                            RegistryValue::fromText(RegistryType::String, u"a")));
    EXPECT_EQ(text(*h, u"Software\\MixedCase", u"recentfile"), u"a");
    EXPECT_EQ(h->keyNames(u"Software"), (std::vector<std::u16string>{u"MixedCase"}));
    EXPECT_EQ(h->valueNames(u"Software\\MixedCase"), (std::vector<std::u16string>{u"RecentFile"}));
    ASSERT_TRUE(h->setValue(u"Software\\MixedCase", u"RECENTFILE",
                            RegistryValue::fromText(RegistryType::String, u"b")));
    EXPECT_EQ(h->valueNames(u"Software\\MixedCase"), (std::vector<std::u16string>{u"RECENTFILE"}));
    // A missing key gives no list at all, which callers can tell from the empty list of a key
    // without subkeys.
    EXPECT_FALSE(h->keyNames(u"Software\\Missing").has_value());
    // A path is read name by name: stray and doubled separators name the same keys.
    for (std::u16string_view path : {u"\\Software\\MixedCase", u"Software\\\\mixedCASE\\",
                                     u"\\\\SOFTWARE\\MixedCase\\\\"}) {
        EXPECT_EQ(text(*h, path, u"RecentFile"), u"b");
        EXPECT_TRUE(h->keyExists(path));
        EXPECT_EQ(h->valueNames(path), (std::vector<std::u16string>{u"RECENTFILE"}));
    }
    // A path with no names in it, whether empty or made of separators alone, means the root, which
    // exists even in a new hive.
    EXPECT_TRUE(h->keyExists(u""));
    EXPECT_TRUE(h->keyExists(u"\\"));
    EXPECT_EQ(h->keyNames(u"\\"), (std::vector<std::u16string>{u"Software"}));
    EXPECT_FALSE(h->keyExists(u"Software\\MixedCase\\Child\\Missing"));
    // Names are compared whole: MixedCaseX must not match MixedCase because of their common start.
    EXPECT_EQ(text(*h, u"Software\\MixedCaseX", u"RecentFile"), u"<missing>");
}

// Covers the return values of the changing calls. Deleting a key that is not there succeeds, since
// the wanted state already holds, but deleting a value under a missing key fails, and setting a
// value does not create its key.
TEST_F(RegistryHiveTest, KeyChangesFollowTheirRules)
{
    auto h = hive();
    ASSERT_TRUE(h->createKey(u"A\\B\\C"));
    EXPECT_FALSE(h->deleteKey(u"A", KeyDeletion::LeafOnly)) << "a key with subkeys stays";
    EXPECT_TRUE(h->deleteKey(u"A\\B\\C", KeyDeletion::LeafOnly));
    EXPECT_TRUE(h->deleteKey(u"A\\Missing", KeyDeletion::Tree)) << "nothing to delete";
    EXPECT_TRUE(h->deleteKey(u"A", KeyDeletion::Tree));
    EXPECT_FALSE(h->keyExists(u"A\\B"));
    EXPECT_FALSE(h->deleteKey(u"", KeyDeletion::Tree)) << "the root stays";
    // A key read from just before it goes, and the key made anew in its place.
    ASSERT_TRUE(h->createKey(u"Gone\\Soon"));
    ASSERT_TRUE(h->setValue(u"Gone\\Soon", u"x", RegistryValue::fromDword(7)));
    // This read comes first on purpose: a lookup remembered from here must not go on answering 7
    // once the key is deleted, nor after an empty key of the same name takes its place.
    EXPECT_EQ(dword(*h, u"Gone\\Soon", u"x"), 7u);
    EXPECT_TRUE(h->deleteKey(u"Gone", KeyDeletion::Tree));
    EXPECT_EQ(dword(*h, u"Gone\\Soon", u"x"), 0xDEADBEEF);
    EXPECT_FALSE(h->keyExists(u"Gone\\Soon"));
    ASSERT_TRUE(h->createKey(u"Gone\\Soon"));
    EXPECT_EQ(dword(*h, u"Gone\\Soon", u"x"), 0xDEADBEEF);
    // Section headers take one line each, so a newline in a key name would break the header in
    // two.
    EXPECT_FALSE(h->createKey(u"Bad\nName")) << "the file could not keep it";
    EXPECT_FALSE(h->setValue(u"Missing", u"x", RegistryValue::fromDword(1)));
    EXPECT_FALSE(h->deleteValue(u"Missing", u"x"));

    auto readOnly = hive(RegistryHive::Access::ReadOnly);
    EXPECT_FALSE(readOnly->createKey(u"New"));
    EXPECT_FALSE(readOnly->setValue(u"", u"x", RegistryValue::fromDword(1)));
    // A writable hive reports success for deleting a missing key; a read-only one refuses before
    // that rule applies.
    EXPECT_FALSE(readOnly->deleteKey(u"New", KeyDeletion::Tree));
}

// Bad lines are skipped one by one and named by number in the report, while the good lines around
// them still load. The original bytes go to a .damaged copy, because the next flush writes a file
// without the bad lines.
TEST_F(RegistryHiveTest, DamagedFileIsReadAsFarAsPossibleAndKeptAside)
{
    const std::string damaged = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\App]\n"
                                "\"Good\"=dword:00000001\n"
                                "\"Broken\"=dword:xyz\n"
                                "garbage \xff\xfe\n"
                                "\"AlsoGood\"=\"yes\"\n"
                                "\"Cut\"=\"no end\n";
    writeFile("registry.reg", damaged);
    auto h = hive();
    std::u16string report = h->damageReport();
    EXPECT_NE(report.find(u"line 5"), std::u16string::npos);
    EXPECT_NE(report.find(u"line 6"), std::u16string::npos);
    EXPECT_NE(report.find(u"line 8"), std::u16string::npos);
    EXPECT_NE(report.find(u"registry.reg.damaged"), std::u16string::npos);
    EXPECT_EQ(dword(*h, u"Software\\App", u"Good"), 1u);
    EXPECT_EQ(text(*h, u"Software\\App", u"AlsoGood"), u"yes");
    // The copy exists as soon as the hive has been read, before any flush could replace the
    // damaged file.
    EXPECT_EQ(readFile("registry.reg.damaged"), damaged);

    ASSERT_TRUE(h->setValue(u"Software\\App", u"New", RegistryValue::fromDword(2)));
    flushOrFail(*h);
    // Saving must leave the copy alone, as it is now the one place that still holds the skipped
    // lines.
    EXPECT_EQ(readFile("registry.reg.damaged"), damaged);
    auto again = hive();
    EXPECT_EQ(again->damageReport(), u"");
    EXPECT_EQ(dword(*again, u"Software\\App", u"New"), 2u);
    EXPECT_EQ(text(*again, u"Software\\App", u"AlsoGood"), u"yes");
}

// Opening the same damaged file again still reports the damage but makes no second copy. Different
// contents get a new numbered name, so the earlier copy is not overwritten.
TEST_F(RegistryHiveTest, SameDamageIsKeptOnlyOnce)
{
    writeFile("registry.reg", "[HKEY_CURRENT_USER\\A]\nbad line\n");
    EXPECT_NE(hive()->damageReport(), u"");
    EXPECT_NE(hive()->damageReport(), u"");
    EXPECT_FALSE(std::filesystem::exists(path("registry.reg.damaged.2")));
    writeFile("registry.reg", "[HKEY_CURRENT_USER\\A]\nother bad line\n");
    EXPECT_NE(hive()->damageReport(), u"");
    EXPECT_TRUE(std::filesystem::exists(path("registry.reg.damaged.2")));
}

// A flush has to merge this hive's own changes into the current file rather than write out its
// whole memory. Written whole, the second hive's older view would lose FromFirst and bring Doomed
// back.
TEST_F(RegistryHiveTest, TwoInstancesKeepEachOthersValues)
{
    auto first = hive();
    auto second = hive();
    ASSERT_TRUE(first->createKey(u"Software\\App"));
    ASSERT_TRUE(first->setValue(u"Software\\App", u"Shared", RegistryValue::fromDword(1)));
    ASSERT_TRUE(first->setValue(u"Software\\App", u"Doomed", RegistryValue::fromDword(1)));
    flushOrFail(*first);

    // From here both hives know Shared and Doomed, so what follows are changes made on top of the
    // same starting state.
    second->refresh();
    ASSERT_TRUE(first->setValue(u"Software\\App", u"FromFirst", RegistryValue::fromDword(10)));
    ASSERT_TRUE(first->deleteValue(u"Software\\App", u"Doomed"));
    ASSERT_TRUE(second->setValue(u"Software\\App", u"FromSecond", RegistryValue::fromDword(20)));
    ASSERT_TRUE(second->setValue(u"Software\\App", u"Shared", RegistryValue::fromDword(2)));
    flushOrFail(*first);
    // The order matters: second flushes last, so its Shared value 2 replaces the 1 written by
    // first, while the additions of both remain.
    flushOrFail(*second);

    auto third = hive();
    EXPECT_EQ(dword(*third, u"Software\\App", u"FromFirst"), 10u);
    EXPECT_EQ(dword(*third, u"Software\\App", u"FromSecond"), 20u);
    EXPECT_EQ(dword(*third, u"Software\\App", u"Shared"), 2u) << "the later writer wins";
    EXPECT_FALSE(third->value(u"Software\\App", u"Doomed").has_value());
    // Before this refresh the hive may hold an older view; after it, the other instance's value
    // must be visible.
    second->refresh();
    EXPECT_EQ(dword(*second, u"Software\\App", u"FromFirst"), 10u);

    // A key the other one deleted is gone here too once the file is read again.
    EXPECT_EQ(dword(*second, u"Software\\App", u"Shared"), 2u);
    ASSERT_TRUE(first->deleteKey(u"Software\\App", KeyDeletion::Tree));
    flushOrFail(*first);
    second->refresh();
    EXPECT_FALSE(second->keyExists(u"Software\\App"));
    EXPECT_FALSE(second->value(u"Software\\App", u"Shared").has_value());
}

// While any batch is open, flushing a shared hive reports success but writes nothing. Batches
// nest, and only the finish of the last open one writes, so three flushes end in one file holding
// the last count, 2.
TEST_F(RegistryHiveTest, SaveBatchWritesEachSharedFileOnceWhenTheLastBatchCloses)
{
    const std::string batched = path("batched.reg");
    std::shared_ptr<RegistryHive> shared =
        RegistryHive::shared(batched, kRoot, RegistryHive::Access::ReadWrite);
    auto own = hive(); // not a shared hive: it writes at once, batch or not
    struct stat info{};
    {
        RegistryHive::SaveBatch outer;
        RegistryHive::SaveBatch inner;
        ASSERT_TRUE(shared->createKey(u"Software\\App"));
        for (uint32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(shared->setValue(u"Software\\App", u"Count", RegistryValue::fromDword(i)));
            flushOrFail(*shared); // reports success, keeps the change
        }
        // A nonzero result from stat means here that the file does not exist yet.
        EXPECT_NE(stat(batched.c_str(), &info), 0);
        EXPECT_TRUE(shared->hasPendingChanges());
        // The control case: an ordinary hive flushed inside the same batches must reach the disk
        // at once.
        ASSERT_TRUE(own->createKey(u"Software\\App"));
        flushOrFail(*own);
        EXPECT_EQ(stat(path("registry.reg").c_str(), &info), 0);

        std::u16string error;
        EXPECT_TRUE(inner.finish(error));
        EXPECT_NE(stat(batched.c_str(), &info), 0) << "the outer batch still holds the write";
        EXPECT_TRUE(outer.finish(error));
        EXPECT_TRUE(error.empty());
        EXPECT_TRUE(outer.finish(error)); // a second finish does nothing
        EXPECT_FALSE(shared->hasPendingChanges());
        // A separate read-only hive is used because the shared one would answer from memory even
        // if nothing had been saved.
        RegistryHive reader(batched, kRoot, RegistryHive::Access::ReadOnly);
        EXPECT_EQ(dword(reader, u"Software\\App", u"Count"), 2u);
    }
    {
        // A batch left without finish writes as it goes.
        RegistryHive::SaveBatch unfinished;
        ASSERT_TRUE(shared->setValue(u"Software\\App", u"Count", RegistryValue::fromDword(7)));
        // No finish follows, so the write is left to the batch's end of scope; the checks after
        // the block depend on it.
        flushOrFail(*shared);
    }
    EXPECT_FALSE(shared->hasPendingChanges());
    RegistryHive reader(batched, kRoot, RegistryHive::Access::ReadOnly);
    EXPECT_EQ(dword(reader, u"Software\\App", u"Count"), 7u);
}

// Each write replaces the file with a new one: a hard link to the file as it was tells
// whether a flush wrote it.
TEST_F(RegistryHiveTest, ChangesThatLeaveTheFileAsItWasAreNotWritten)
{
    const std::u16string key = u"Software\\App";
    struct Case
    {
        const char *what;
        std::function<bool(RegistryHive &)> change;
        // Whether the flush must produce a new file. The comparison is between the final state and
        // the file, not a matter of how many calls were made: 1 to 5 and back to 1 needs no write.
        bool written;
        uint32_t count; // the value read back afterwards
    };
    const Case cases[] = {
        {"a value set to what it holds",
         [&](RegistryHive &h) { return h.setValue(key, u"Count", RegistryValue::fromDword(1)); },
         false, 1},
        {"a value set and set back",
         [&](RegistryHive &h) {
             return h.setValue(key, u"Count", RegistryValue::fromDword(5)) &&
                    h.setValue(key, u"Count", RegistryValue::fromDword(1));
         },
         false, 1},
        {"a key emptied and filled again the same",
         [&](RegistryHive &h) {
             return h.deleteKey(key, KeyDeletion::Tree) && h.createKey(key) &&
                    h.setValue(key, u"Count", RegistryValue::fromDword(1)) &&
                    h.setValue(key, u"Name", RegistryValue::fromText(RegistryType::String, u"x"));
         },
         false, 1},
        {"a value changed",
         [&](RegistryHive &h) { return h.setValue(key, u"Count", RegistryValue::fromDword(2)); },
         true, 2},
        {"a value of another type",
         [&](RegistryHive &h) { return h.setValue(key, u"Count", RegistryValue::fromQword(1)); },
         true, 0xDEADBEEF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The link from the previous round has to go first, since creating a hard link fails when
        // its name is taken.
        std::filesystem::remove_all(path("kept.reg"));
        {
            // Puts Count back to DWORD 1 and Name to x before each case, as the earlier cases
            // leave other values in the same file.
            auto writer = hive();
            ASSERT_TRUE(writer->createKey(key));
            ASSERT_TRUE(writer->setValue(key, u"Count", RegistryValue::fromDword(1)));
            ASSERT_TRUE(writer->setValue(key, u"Name",
                                         RegistryValue::fromText(RegistryType::String, u"x")));
            flushOrFail(*writer);
        }
        std::filesystem::create_hard_link(path("registry.reg"), path("kept.reg"));
        auto h = hive();
        ASSERT_TRUE(c.change(*h));
        // Even a change that alters nothing counts as pending until a flush has compared it with
        // the file.
        EXPECT_TRUE(h->hasPendingChanges());
        flushOrFail(*h);
        EXPECT_FALSE(h->hasPendingChanges());
        // Both names lead to the same file as long as nothing was written. A write puts a new file
        // under registry.reg, and kept.reg stays with the old one.
        EXPECT_EQ(!std::filesystem::equivalent(path("registry.reg"), path("kept.reg")), c.written);
        EXPECT_EQ(dword(*hive(), key, u"Count"), c.count);
    }

    // Another instance changed the value since this one read it: setting it to what this
    // one holds is a change of the file, and the later writer still wins.
    auto first = hive();
    auto second = hive();
    // The last case left Count as a QWORD, so the DWORD reader gives its marker. The read also
    // makes first hold the QWORD before second changes the file.
    EXPECT_EQ(dword(*first, key, u"Count"), 0xDEADBEEF);
    ASSERT_TRUE(second->setValue(key, u"Count", RegistryValue::fromDword(9)));
    flushOrFail(*second);
    ASSERT_TRUE(first->setValue(key, u"Count", RegistryValue::fromQword(1)));
    flushOrFail(*first);
    // Comparing with what first had in memory would have found no change and left the 9 in place;
    // the flush must compare with the file as it is now.
    EXPECT_EQ(hive()->value(key, u"Count"), RegistryValue::fromQword(1));
}

// A file in another form than this program writes (by hand, by an older version) is read as
// it stands; values written back as they were leave it so, and the first real change writes
// it in this program's form.
TEST_F(RegistryHiveTest, AFileOfAnotherFormStaysAsItIsUntilAValueChanges)
{
    // Differs from the hive's own output in its CRLF line ends, the spaces around the equals sign
    // and the one-digit dword, so any rewrite would show in the byte comparison below.
    const std::string handWritten = "Windows Registry Editor Version 5.00\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\App]\r\n"
                                    "\"Count\" = dword:1\r\n"
                                    "\"Name\"=\"x\"\r\n";
    const std::u16string key = u"Software\\App";
    writeFile("registry.reg", handWritten);
    {
        auto h = hive();
        ASSERT_TRUE(h->setValue(key, u"Count", RegistryValue::fromDword(1)));
        ASSERT_TRUE(h->setValue(key, u"Name", RegistryValue::fromText(RegistryType::String, u"x")));
        flushOrFail(*h);
        EXPECT_FALSE(h->hasPendingChanges());
    }
    EXPECT_EQ(readFile("registry.reg"), handWritten);
    {
        auto h = hive(); // the same value under another spelling of its name is a change
        ASSERT_TRUE(h->setValue(key, u"COUNT", RegistryValue::fromDword(1)));
        flushOrFail(*h);
    }
    EXPECT_NE(readFile("registry.reg"), handWritten);
    auto reader = hive();
    EXPECT_EQ(dword(*reader, key, u"count"), 1u);
    // The new spelling replaces the old name instead of adding a second value beside it.
    EXPECT_EQ(reader->valueNames(key), (std::vector<std::u16string>{u"COUNT", u"Name"}));
}

// A process that exits while a batch is open (nothing closes it any more) still saves.
TEST_F(RegistryHiveTest, ABatchOpenAtExitIsWrittenAtExit)
{
    // The program's end without its teardown (std::quick_exit) writes it as exit() does.
    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quick_exit" : "exit");
        // Each round needs its own file: the child checks that the file does not exist before it
        // exits, which would fail on one left by the first round.
        const std::string file = path(quick ? "quickexit.reg" : "atexit.reg");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::shared_ptr<RegistryHive> shared =
                RegistryHive::shared(file, kRoot, RegistryHive::Access::ReadWrite);
            // Never closed, and no leak for the leak checker to report.
            alignas(RegistryHive::SaveBatch) static unsigned char
                place[sizeof(RegistryHive::SaveBatch)];
            // Built in static storage by placement new, the batch has no destructor call at exit,
            // so it is still open when the process ends.
            new (place) RegistryHive::SaveBatch;
            std::u16string error;
            // The last condition proves that the flush was held back, so whatever the parent finds
            // later was written during the exit itself.
            bool ok = shared->createKey(u"A") &&
                      shared->setValue(u"A", u"x", RegistryValue::fromDword(3)) &&
                      shared->flush(error) && !std::filesystem::exists(file);
            if (quick)
                std::quick_exit(ok ? 0 : 1);
            // Neither exit call unwinds the stack, so the local shared pointer is not released and
            // cannot be what saves the file.
            std::exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        RegistryHive reader(file, kRoot, RegistryHive::Access::ReadOnly);
        EXPECT_EQ(dword(reader, u"A", u"x"), 3u);
    }
}

// Parent and child each add 40 values to the same key and flush after every one, so their read,
// merge and replace steps overlap. Without exclusion between processes, one could replace the file
// with a version lacking the other's latest value.
TEST_F(RegistryHiveTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kValues = 40;
    // Opens its hive inside the call, hence after the fork, so each process has an object of its
    // own. The prefix keeps the names of the two apart.
    auto writeMany = [this](const std::u16string &prefix) {
        auto h = hive();
        if (!h->createKey(u"Software\\App"))
            return false;
        for (int i = 0; i < kValues; ++i) {
            std::u16string name = prefix;
            for (char c : std::to_string(i))
                name += static_cast<char16_t>(c);
            std::u16string error;
            if (!h->setValue(u"Software\\App", name, RegistryValue::fromDword(uint32_t(i))) ||
                !h->flush(error))
                return false;
        }
        return true;
    };
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        // The child blocks here until the parent sends its byte, so that both start writing at
        // nearly the same time.
        bool ok = ::read(ready[0], &go, 1) == 1 && writeMany(u"Child");
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_EQ(::write(ready[1], "g", 1), 1);
    EXPECT_TRUE(writeMany(u"Parent"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);

    auto result = hive();
    // Two times 40 names, Child0 to Child39 and Parent0 to Parent39; one lost update would make it
    // fewer.
    EXPECT_EQ(result->valueNames(u"Software\\App")->size(), size_t(2 * kValues));
    EXPECT_EQ(result->damageReport(), u"");
    EXPECT_FALSE(std::filesystem::exists(path("registry.reg.lock"))) << "nothing left behind";
}

TEST_F(RegistryHiveTest, FailedFlushKeepsTheChangesAndSaysWhy)
{
    // A file where the folder should be: no write can succeed, not even as root.
    writeFile("blocker", "x");
    RegistryHive h(path("blocker") + "/registry.reg", kRoot, RegistryHive::Access::ReadWrite);
    // Changes are made in memory, so they succeed even where the file can never be written; the
    // failure appears at the flush.
    ASSERT_TRUE(h.createKey(u"A"));
    std::u16string error;
    EXPECT_FALSE(h.flush(error));
    EXPECT_NE(error, u"");
    // The changes stay pending after the failure, so a later flush can try again.
    EXPECT_TRUE(h.hasPendingChanges());
    EXPECT_FALSE(h.isWritable());
}

// A directory stands where the file should be, so the contents are unknown. The flush must fail
// instead of putting a fresh file over something it could not read.
TEST_F(RegistryHiveTest, UnreadableFileIsNeverReplaced)
{
    std::filesystem::create_directory(path("registry.reg"));
    auto h = hive();
    EXPECT_NE(h->damageReport().find(u"cannot be read"), std::u16string::npos);
    ASSERT_TRUE(h->createKey(u"A"));
    std::u16string error;
    EXPECT_FALSE(h->flush(error));
    EXPECT_TRUE(std::filesystem::is_directory(path("registry.reg")));
}

// A write killed between creating its temporary file and renaming it used to
// leave the temporary behind for good.
TEST_F(RegistryHiveTest, KilledWriteLeavesNoTemporaryAfterTheNextOpen)
{
    writeFile("registry.reg", "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n");
    // What a writer killed before its rename leaves: an unlocked temporary.
    writeFile(".registry.reg.k1ll3d00.tmp", "[HKEY_CURRENT_USER\\A]\n");

    auto readOnly = hive(RegistryHive::Access::ReadOnly);
    EXPECT_TRUE(readOnly->keyExists(u"A"));
    // This also proves that the planted name is one that temporariesOf recognises; otherwise the
    // empty result further down would mean nothing.
    EXPECT_FALSE(AtomicFile::temporariesOf(path("registry.reg")).empty())
        << "a read-only hive leaves the folder alone";
    // Opening for writing is enough to clear the leftover: no change or flush is needed.
    auto h = hive();
    EXPECT_TRUE(h->keyExists(u"A"));
    EXPECT_TRUE(AtomicFile::temporariesOf(path("registry.reg")).empty());
}

// A missing file is no failure, while a folder and a pipe each get their own reason. The path is
// cleared between steps so that the next kind of file can take the name.
TEST_F(RegistryHiveTest, SaysWhyTheFileCannotBeRead)
{
    EXPECT_EQ(hive()->readFailure(), u"") << "a missing file is a new one";
    std::filesystem::create_directory(path("registry.reg"));
    EXPECT_EQ(hive()->readFailure(), u"The registry file " + utf8ToUtf16(path("registry.reg")) +
                                         u" cannot be read: it is a folder");
    std::filesystem::remove(path("registry.reg"));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so the hive
    // must recognise the pipe without waiting or this test would hang.
    ASSERT_EQ(::mkfifo(path("registry.reg").c_str(), 0600), 0);
    EXPECT_NE(hive()->readFailure().find(u"it is not a regular file"), std::u16string::npos);
    std::filesystem::remove(path("registry.reg"));
    writeFile("registry.reg", "[HKEY_CURRENT_USER\\A]\n");
    EXPECT_EQ(hive()->readFailure(), u"");
}

TEST_F(RegistryHiveTest, ReadOnlyHiveNeverWrites)
{
    writeFile("registry.reg", "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n");
    auto h = hive(RegistryHive::Access::ReadOnly);
    EXPECT_TRUE(h->keyExists(u"A"));
    EXPECT_FALSE(h->isWritable());
    // The value does exist, so the refusal comes from the access mode and not from a failed
    // lookup.
    EXPECT_FALSE(h->deleteValue(u"A", u"x"));
    std::u16string error;
    EXPECT_TRUE(h->flush(error)) << "nothing to write";
}

} // namespace
