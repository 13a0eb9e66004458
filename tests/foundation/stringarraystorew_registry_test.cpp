/*
 * Checks how a string list is saved to and loaded from the values of one registry key. The
 * fixture's helpers write and read single values directly, so a test can check saving or loading
 * without relying on the other direction. Entry n goes to a value named String followed by n, with
 * the versions beside it and, for a count argument of -2, the number of entries as well. A save or
 * load closes the key when it is done, unless the caller passes kKeepKeyOpen.
 */
#include "foundation/stringarraystorew.h"

#include "foundation/qvregistryexw.h"

#include "registrytestfolder.h"

#include <gtest/gtest.h>

namespace {

// The .reg text in DefaultUserListsAreLoaded spells out the same path under HKEY_USERS\.DEFAULT,
// so the two have to change together.
constexpr char16_t kKey[] = u"Software\\Brindlecote\\Lists\\Recent";

class StringListRegistry : public RegistryTestFolder
{
protected:
    static void add(StringArrayStoreW &list, const char16_t *text)
    {
        // Appending keeps the order of the calls, so the first text added ends up in String0, the
        // second in String1.
        list.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAppend);
    }
    static std::vector<std::u16string> texts(const StringArrayStoreW &list)
    {
        std::vector<std::u16string> out;
        list.copyToArray(out);
        return out;
    }
    static std::optional<RegistryValue> stored(std::u16string_view name)
    {
        return storedValue(kKey, name);
    }
    static void store(std::u16string_view name, const RegistryValue &value)
    {
        storeValue(kKey, name, value);
    }
    static RegistryValue text(std::u16string_view value)
    {
        return RegistryValue::fromText(RegistryType::String, value);
    }
};

TEST_F(StringListRegistry, SavesEntriesAndClearsTheRestUpToTheCount)
{
    // Stale values on both sides of the limit: a count of 5 covers the indexes 0 to 4, so String2
    // to String4 must go and String5 must stay.
    for (const char16_t *name : {u"String2", u"String3", u"String4", u"String5"})
        store(name, text(u"old"));
    StringArrayStoreW list;
    add(list, u"abc");
    add(list, u"plain");
    list.setInt(0, 0, 3);
    list.setInt(0, 1, -1);
    list.setVersion(7);
    QvRegistryExW registry(true);
    EXPECT_TRUE(list.saveToRegistry(&registry, RegistryRoot::CurrentUser, kKey, 5, 0));

    // The prefix holds the number of integers and then the integers: two of them, 3 and -1, give
    // "::2,3,-1::" before the text. An entry without integers is stored as its bare text.
    EXPECT_EQ(stored(u"String0"), text(u"::2,3,-1::abc"));
    EXPECT_EQ(stored(u"String1"), text(u"plain"));
    for (const char16_t *name : {u"String2", u"String3", u"String4"})
        EXPECT_FALSE(stored(name).has_value());
    EXPECT_EQ(stored(u"String5"), text(u"old")) << "past the count";
    EXPECT_EQ(stored(u"Version"), RegistryValue::fromDword(7));
    EXPECT_EQ(stored(u"FormatVersion"), RegistryValue::fromDword(1));
    // An explicit count of 5 stores no number of entries; the round trip below passes -2 and gets
    // one.
    EXPECT_FALSE(stored(u"NumberOfStrings").has_value());
    EXPECT_FALSE(registry.registry().hasOpenKey());
}

TEST_F(StringListRegistry, RoundTripKeepsLongValuesWhole)
{
    // Values used to be cut at 1023 characters when read back.
    const std::u16string longText(5000, u'x');
    StringArrayStoreW list;
    add(list, u"first");
    add(list, longText.c_str());
    // A text that itself starts with "::" could be taken for an integer prefix when read back, so
    // it has to survive the trip unchanged.
    add(list, u"::looks like integers");
    // Setting the third integer leaves the first two at -1, so the prefix carries three numbers.
    list.setInt(0, 2, 9);
    list.setVersion(3);
    QvRegistryExW registry(true);
    ASSERT_TRUE(list.saveToRegistry(&registry, RegistryRoot::CurrentUser, kKey, -2, 0));
    EXPECT_EQ(stored(u"NumberOfStrings"), RegistryValue::fromDword(3));

    StringArrayStoreW loaded;
    // With -2 the load takes its count from NumberOfStrings, which the save has just set to 3.
    EXPECT_TRUE(loaded.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, -2, 0));
    EXPECT_TRUE(loaded.equals(list));
    EXPECT_EQ(texts(loaded)[1].size(), 5000u);
    EXPECT_EQ(loaded.getInt(0, 2), 9);
    EXPECT_EQ(loaded.getVersion(), 3);
}

TEST_F(StringListRegistry, LoadSkipsMissingAndEmptyValuesAndKeepsBrokenForms)
{
    // Of the indexes 0 to 4, String1 is empty, String2 is missing and String4 is not text, so
    // these three are skipped. String3 announces two integers but holds one.
    store(u"String0", text(u"a"));
    store(u"String1", text(u""));
    store(u"String3", text(u"::2,3::abc"));
    store(u"String4", RegistryValue::fromDword(5));
    store(u"String9", text(u"past the count"));
    StringArrayStoreW list;
    add(list, u"replaced");
    QvRegistryExW registry(true);
    EXPECT_TRUE(list.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, 5, 0));
    // Loaded entries close up: String3 becomes entry 1, so an entry's index need not match the
    // number in its value name. The entry added before the load is gone.
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"a", u"abc"}));
    EXPECT_EQ(list.getInt(1, 0), -1) << "a broken form keeps no integers";
    EXPECT_FALSE(registry.registry().hasOpenKey());
}

TEST_F(StringListRegistry, CountFollowsTheMaximum)
{
    store(u"Version", RegistryValue::fromDword(4));
    for (const char16_t *name : {u"String0", u"String1", u"String2"})
        store(name, text(name));
    QvRegistryExW registry(true);

    StringArrayStoreW unlimited;
    // A count of -1 stands for the list's own maximum. This list has none set, so no strings are
    // read, though the version still is.
    EXPECT_TRUE(unlimited.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, -1, 0));
    EXPECT_EQ(unlimited.getInArray(), 0u);
    EXPECT_EQ(unlimited.getVersion(), 4);
    EXPECT_EQ(unlimited.getFormatVersion(), 1);

    StringArrayStoreW capped;
    capped.setMaximumCount(2);
    // The smaller limit wins: a maximum of 2 cuts the requested 5, and String2 is left out.
    EXPECT_TRUE(capped.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, 5, 0));
    EXPECT_EQ(texts(capped), (std::vector<std::u16string>{u"String0", u"String1"}));
    EXPECT_TRUE(capped.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, -1, 0));
    EXPECT_EQ(capped.getInArray(), 2u);
}

TEST_F(StringListRegistry, DefaultUserListsAreLoaded)
{
    // The user's own key holds nothing here, so both the count and the strings must come from the
    // default user's key.
    writeFile("default-user.reg", "[HKEY_USERS\\.DEFAULT\\Software\\Brindlecote\\Lists\\Recent]\n"
                                  "\"NumberOfStrings\"=dword:00000002\n"
                                  "\"String0\"=\"preset one\"\n"
                                  "\"String1\"=\"preset two\"\n");
    QvRegistryExW registry(true);
    StringArrayStoreW list;
    EXPECT_TRUE(list.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, -2, 0));
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"preset one", u"preset two"}));
    EXPECT_EQ(stored(u"NumberOfStrings"), RegistryValue::fromDword(2)) << "written back";
    EXPECT_FALSE(stored(u"String0").has_value()) << "strings are not written back";
}

TEST_F(StringListRegistry, HugeStoredCountLoadsWhatIsThere)
{
    // The largest signed 32-bit count: the load has to cope with far more announced entries than
    // there are values.
    store(u"NumberOfStrings", RegistryValue::fromDword(0x7FFFFFFF));
    store(u"String0", text(u"a"));
    // The lower-case name must be found as well, since value names are matched without regard to
    // case.
    store(u"string1", text(u"b"));
    QvRegistryExW registry(true);
    StringArrayStoreW list;
    EXPECT_TRUE(list.loadFromRegistry(&registry, RegistryRoot::CurrentUser, kKey, -2, 0));
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(StringListRegistry, FailuresAreReported)
{
    StringArrayStoreW list;
    add(list, u"a");
    EXPECT_FALSE(list.loadFromRegistry(nullptr, RegistryRoot::CurrentUser, kKey, 1, 0));
    EXPECT_FALSE(list.saveToRegistry(nullptr, RegistryRoot::CurrentUser, kKey, 1, 0));

    QvRegistryExW registry(true);
    EXPECT_FALSE(list.saveToRegistry(&registry, RegistryRoot::ClassesRoot, kKey, 1, 0));
    EXPECT_FALSE(list.loadFromRegistry(&registry, RegistryRoot::ClassesRoot, kKey, 1, 0));
    EXPECT_EQ(list.getInArray(), 0u) << "cleared in any case";

    // The settings file cannot be replaced: the save must not report success.
    std::filesystem::create_directory(path("registry.reg"));
    // The failed loads emptied the list, so the entry has to be added again.
    add(list, u"a");
    EXPECT_FALSE(list.saveToRegistry(&registry, RegistryRoot::CurrentUser, kKey, 1, 0));
    std::filesystem::remove(path("registry.reg"));
    // The values of the failed save are still pending. Opening and closing the key, with no new
    // write, is enough to get them stored.
    ASSERT_TRUE(registry.openKey(kKey, false));
    EXPECT_TRUE(registry.close()) << "saved once the file can be written";
    EXPECT_EQ(stored(u"String0"), text(u"a"));
}

TEST_F(StringListRegistry, KeepKeyOpenLetsTheCallerGoOn)
{
    StringArrayStoreW list;
    add(list, u"a");
    QvRegistryExW registry(true);
    ASSERT_TRUE(list.saveToRegistry(&registry, RegistryRoot::CurrentUser, kKey, -2,
                                    StringArrayStoreW::kKeepKeyOpen));
    // This write relies on the key the save left open; the caller then has to close it and gets
    // the result of the storing from close().
    EXPECT_TRUE(registry.writeInt(u"Extra", 1));
    EXPECT_TRUE(registry.close());
    EXPECT_EQ(stored(u"Extra"), RegistryValue::fromDword(1));
}

} // namespace
