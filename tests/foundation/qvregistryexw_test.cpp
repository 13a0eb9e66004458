/*
 * Checks registry reads that can take a missing value from the default user's presets and write
 * the result back to the user's own key. A typical test fills default-user.reg or stores user
 * values, opens the key through QvRegistryExW, reads into variables that already hold a start
 * value, closes, and then looks at what was stored. The return value and the delivered value are
 * checked apart, since a read can deliver a value and still return false. Later tests cover
 * deleting and renaming, failed saves, damaged settings and the free functions that need no open
 * key.
 */
#include "foundation/qvregistryexw.h"

#include "foundation/strstorew.h"

#include "registrytestfolder.h"

#include <gtest/gtest.h>

namespace {

// Paths given to the class start with a backslash, while those given to the free functions in
// PlainFunctions do not.
constexpr char16_t kKey[] = u"\\Software\\Brindlecote\\Test";

// Several tests expect names such as "Missing" to be absent at the start, so no stored value may
// carry over from one test to the next.
class QvRegistryExWTest : public RegistryTestFolder
{
protected:
    // Presets for new users, as an administrator would write them.
    void writeDefaults(const std::string &values)
    {
        // The section header must name the same key as kKey, or the fallback finds nothing. The
        // values are passed as lines of .reg text, each with its own line end.
        writeFile("default-user.reg",
                  "[HKEY_USERS\\.DEFAULT\\Software\\Brindlecote\\Test]\n" + values);
    }
    // Gives an empty optional when the name is not stored under kKey, which is how the tests prove
    // that nothing was written back.
    static std::optional<RegistryValue> stored(std::u16string_view name)
    {
        return storedValue(kKey, name);
    }
    static void store(std::u16string_view name, const RegistryValue &value)
    {
        storeValue(kKey, name, value);
    }
};

TEST_F(QvRegistryExWTest, MissingIntComesFromTheDefaultsAndIsWrittenBack)
{
    writeDefaults("\"Preset\"=dword:00000009\n");
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    // Compares the whole flag word, so an extra bit would fail the test as well as a missing one.
    EXPECT_EQ(reg.flags(), QvRegistryExW::kFallbackOn | QvRegistryExW::kFallbackKeyOpen);

    // Neither the user's key nor the defaults hold this name, so the variable keeps its 5, and
    // that 5 is what gets written back.
    int missing = 5;
    EXPECT_TRUE(reg.readInt(u"Missing", missing, QvRegistryExW::kWriteBack));
    EXPECT_EQ(missing, 5);
    // The preset replaces the start value before the write-back, so 9 is stored and not 5.
    int preset = 5;
    EXPECT_TRUE(reg.readInt(u"Preset", preset, QvRegistryExW::kWriteBack));
    EXPECT_EQ(preset, 9);
    int notWritten = 7;
    EXPECT_TRUE(reg.readInt(u"NotWritten", notWritten, 0));
    EXPECT_EQ(notWritten, 7);
    EXPECT_TRUE(reg.close());

    EXPECT_EQ(stored(u"Missing"), RegistryValue::fromDword(5));
    EXPECT_EQ(stored(u"Preset"), RegistryValue::fromDword(9));
    EXPECT_FALSE(stored(u"NotWritten").has_value());
    // Looks at the raw text of the settings file, which proves that close() put the value on disk
    // as eight hex digits.
    EXPECT_NE(readFile("registry.reg").find("\"Preset\"=dword:00000009"), std::string::npos);
}

TEST_F(QvRegistryExWTest, UserValuesWinOverTheDefaults)
{
    writeDefaults("\"Count\"=dword:00000009\n\"Name\"=\"admin\"\n");
    store(u"Count", RegistryValue::fromDword(3));
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    int count = 0;
    // The value was stored as "Count", so finding it as "count" shows that names are compared
    // without regard to case. The user's 3 hides the preset 9.
    EXPECT_TRUE(reg.readInt(u"count", count, QvRegistryExW::kWriteBack));
    EXPECT_EQ(count, 3);
    StrStoreW name(u"mine");
    // The user has no "Name", so the preset "admin" replaces the start text "mine".
    EXPECT_TRUE(reg.readString(u"Name", name, 0));
    EXPECT_EQ(name.view(), u"admin");
    EXPECT_TRUE(reg.close());
    EXPECT_FALSE(stored(u"Name").has_value()) << "flag 0 writes nothing back";
}

TEST_F(QvRegistryExWTest, StringWriteBackFollowsItsFlags)
{
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    struct Case
    {
        const char16_t *name;
        const char16_t *initial;
        int flags;
        bool written;
    };
    // Flag value 1 writes back even an empty string, 3 writes text but skips an empty string, and
    // 0 writes nothing. The variable keeps its start text in every row, because no defaults exist
    // here.
    const Case cases[] = {
        {u"EmptyKept", u"", 3, false},
        {u"EmptyWritten", u"", 1, true},
        {u"TextWritten", u"text", 3, true},
        {u"NotAsked", u"text", 0, false},
    };
    for (const Case &c : cases) {
        // Narrowing the name one unit at a time works because the names in the table are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        StrStoreW value(c.initial);
        EXPECT_TRUE(reg.readString(c.name, value, c.flags));
        EXPECT_EQ(value.view(), std::u16string_view(c.initial));
        // Reads through the object's own registry while the key is still open, so a write-back is
        // visible before close().
        std::optional<RegistryValue> written = reg.registry().readValue(c.name);
        EXPECT_EQ(written.has_value(), c.written);
        if (written) {
            EXPECT_EQ(written->text(), std::u16string_view(c.initial));
        }
    }
}

TEST_F(QvRegistryExWTest, TypedReadsConvertOrLeaveTheVariable)
{
    // The bytes stored are those of a double, though readFloat delivers a float. 1.5 is exact in
    // both types, so the later comparison can be exact.
    const double zoom = 1.5;
    store(u"TextTwelve", RegistryValue::fromText(RegistryType::String, u"12"));
    store(u"TextAbc", RegistryValue::fromText(RegistryType::String, u"abc"));
    store(u"TextMinusOne", RegistryValue::fromText(RegistryType::String, u"-1"));
    store(u"AllOnes", RegistryValue::fromDword(0xFFFFFFFFu));
    store(u"Zero", RegistryValue::fromDword(0));
    store(u"Expand", RegistryValue::fromText(RegistryType::ExpandString, u"7"));
    store(u"Zoom", RegistryValue::fromBytes(RegistryType::Binary, &zoom, sizeof zoom));
    store(u"LongText", RegistryValue::fromText(RegistryType::String, u"abcdef"));
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));

    bool flag = false;
    EXPECT_TRUE(reg.readBool(u"TextTwelve", flag));
    EXPECT_TRUE(flag);
    // Set to true again so that the next read can show that text without a number leaves the
    // variable alone.
    flag = true;
    EXPECT_TRUE(reg.readBool(u"TextAbc", flag)) << "a raise still reads as success";
    EXPECT_TRUE(flag);
    EXPECT_TRUE(reg.readBool(u"Zero", flag));
    EXPECT_FALSE(flag);

    // A dword is widened without its sign, so all ones gives 4294967295, while the text "-1" does
    // give -1.
    int64_t wide = 0;
    EXPECT_TRUE(reg.readInt64(u"AllOnes", wide, 0));
    EXPECT_EQ(wide, 4294967295LL);
    EXPECT_TRUE(reg.readInt64(u"TextMinusOne", wide, 0));
    EXPECT_EQ(wide, -1);
    uint32_t dword = 0;
    EXPECT_TRUE(reg.readDword(u"AllOnes", dword, 0));
    EXPECT_EQ(dword, 0xFFFFFFFFu);

    // The stored text "7" would convert if its type were ignored. The 42 that remains shows that
    // the type decides.
    int number = 42;
    EXPECT_TRUE(reg.readInt(u"Expand", number, QvRegistryExW::kWriteBack));
    EXPECT_EQ(number, 42) << "REG_EXPAND_SZ is not a number";
    EXPECT_TRUE(reg.readInt(u"TextTwelve", number, 0));
    EXPECT_EQ(number, 12);

    float scale = 0;
    EXPECT_TRUE(reg.readFloat(u"Zoom", scale));
    EXPECT_EQ(scale, 1.5f);

    // The size counts the terminating 0, so four units hold "abc" of "abcdef". A size of 0 is
    // refused.
    char16_t buffer[4] = u"xy";
    EXPECT_TRUE(reg.readStringBuffer(u"LongText", buffer, 4, 0));
    EXPECT_EQ(std::u16string_view(buffer), u"abc");
    EXPECT_FALSE(reg.readStringBuffer(u"LongText", buffer, 0, 0));
}

TEST_F(QvRegistryExWTest, BoolAndFloatAreAlwaysWrittenBack)
{
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    bool flag = true;
    float scale = 2.5f;
    // readBool and readFloat take no flags. A missing value is stored from the variable without
    // being asked for.
    EXPECT_TRUE(reg.readBool(u"Flag", flag));
    EXPECT_TRUE(reg.readFloat(u"Scale", scale));
    // Integers are stored as a dword, so 0x100000005, which is 2^32 + 5, comes back as 5.
    int64_t wide = 0x100000005LL;
    EXPECT_TRUE(reg.readInt64(u"Wide", wide, QvRegistryExW::kWriteBack));
    EXPECT_TRUE(reg.close());
    EXPECT_EQ(stored(u"Flag"), RegistryValue::fromDword(1));
    // The float goes out as the eight bytes of a double, and the comparison covers type and bytes.
    const double asDouble = 2.5;
    EXPECT_EQ(stored(u"Scale"),
              RegistryValue::fromBytes(RegistryType::Binary, &asDouble, sizeof asDouble));
    EXPECT_EQ(stored(u"Wide"), RegistryValue::fromDword(5)) << "the low 32 bits";
}

TEST_F(QvRegistryExWTest, ReadOnlyOpenDeliversDefaultsButFailsTheWriteBack)
{
    writeDefaults("\"Preset\"=dword:00000009\n");
    QvRegistryExW reg(true);
    EXPECT_TRUE(reg.openKeyReadOnly(kKey)) << "the defaults' key is enough";
    int preset = 0;
    // False reports the failed write-back, not a failed read: the preset 9 has already been
    // delivered. A caller must not take false to mean that the variable is unchanged.
    EXPECT_FALSE(reg.readInt(u"Preset", preset, QvRegistryExW::kWriteBack));
    EXPECT_EQ(preset, 9);
    // Fails for the same reason, since readBool tries to write back even without a flag.
    bool flag = false;
    EXPECT_FALSE(reg.readBool(u"Flag", flag));
    EXPECT_TRUE(reg.close());

    // The user's key does not exist, so without a fallback there is nothing to open.
    QvRegistryExW withoutFallback(false);
    EXPECT_FALSE(withoutFallback.openKeyReadOnly(kKey));
    EXPECT_EQ(withoutFallback.fallback(), nullptr);
}

TEST_F(QvRegistryExWTest, FallbackOnlyUnderTheCurrentUser)
{
    writeDefaults("\"Preset\"=dword:00000009\n");
    QvRegistryExW reg(true);
    // The root is chosen before the key is opened, and the open under this root leaves
    // kFallbackKeyOpen clear. The preset 9 is then never looked at and the variable keeps 1.
    reg.registry().setRootKey(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKey(kKey, true));
    EXPECT_EQ(reg.flags() & QvRegistryExW::kFallbackKeyOpen, 0u);
    int preset = 1;
    EXPECT_TRUE(reg.readInt(u"Preset", preset, 0));
    EXPECT_EQ(preset, 1);
    EXPECT_TRUE(reg.close());

    // Now the root would allow a fallback but reset(false) has turned it off, so both flag bits
    // are clear and the result is again 1.
    reg.reset(false);
    reg.registry().setRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey(kKey, true));
    EXPECT_EQ(reg.flags(), 0u);
    EXPECT_TRUE(reg.readInt(u"Preset", preset, 0));
    EXPECT_EQ(preset, 1);
    EXPECT_TRUE(reg.close());
}

TEST_F(QvRegistryExWTest, DeletesAndRenames)
{
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    EXPECT_TRUE(reg.writeInt(u"Old", 1));
    EXPECT_TRUE(reg.renameValue(u"Old", u"New"));
    EXPECT_FALSE(reg.valueExists(u"Old"));
    EXPECT_TRUE(reg.valueExists(u"new"));
    EXPECT_TRUE(reg.deleteValue(u"New"));
    EXPECT_TRUE(reg.deleteValue(u"New")) << "a missing value counts as deleted";
    EXPECT_TRUE(reg.deleteKey(u"\\Software\\Nothing"));
    EXPECT_TRUE(reg.close());

    ASSERT_TRUE(reg.openKey(u"\\Software\\Brindlecote\\Full", true));
    EXPECT_TRUE(reg.writeString(u"Kept", u"x"));
    // Opening the child also brings its parent "Empty" into being, as a key with a subkey but no
    // values.
    ASSERT_TRUE(reg.openKey(u"\\Software\\Brindlecote\\Empty\\Child", true));
    ASSERT_TRUE(reg.openKey(u"\\Software\\Brindlecote\\OnlyDefault", true));
    // An empty name addresses the key's default value, which is enough to make deleteKeyIfEmpty
    // refuse the key below.
    EXPECT_TRUE(reg.writeString(u"", u"d"));
    EXPECT_TRUE(reg.close());

    EXPECT_FALSE(reg.deleteKeyIfEmpty(u"\\Software\\Brindlecote\\Full"));
    EXPECT_FALSE(reg.deleteKeyIfEmpty(u"\\Software\\Brindlecote\\OnlyDefault"));
    EXPECT_TRUE(reg.deleteKeyIfEmpty(u"\\Software\\Brindlecote\\Empty")) << "subkeys don't count";
    // A missing key gives false here, whereas deleteKey above counts a missing key as a success.
    EXPECT_FALSE(reg.deleteKeyIfEmpty(u"\\Software\\Brindlecote\\Missing"));
    EXPECT_TRUE(reg.keyExists(u"\\Software\\Brindlecote\\Full"));
    EXPECT_FALSE(reg.keyExists(u"\\Software\\Brindlecote\\Empty"));
}

TEST_F(QvRegistryExWTest, CloseSaysWhenTheSettingsWereNotSaved)
{
    // A directory in the place of the settings file makes the save fail, whatever rights the test
    // runs with.
    std::filesystem::create_directory(path("registry.reg"));
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, true));
    EXPECT_TRUE(reg.writeInt(u"Lost", 1));
    EXPECT_FALSE(reg.close());
    EXPECT_EQ(reg.getError().getCode(), 2026121201);
    ASSERT_NE(reg.getError().getMessage(), nullptr);
    // Compares the fixed start of the message and the first letter of what follows, so the rest of
    // the detail may vary.
    EXPECT_EQ(reg.getError().getMessage()->view().substr(0, 34),
              u"The settings could not be saved: t");
    // The change stays pending and is saved once the file can be written.
    std::filesystem::remove(path("registry.reg"));
    ASSERT_TRUE(reg.openKey(kKey, false));
    EXPECT_TRUE(reg.close());
    EXPECT_EQ(stored(u"Lost"), RegistryValue::fromDword(1));
}

TEST_F(QvRegistryExWTest, DamagedSettingsAreReportedThroughTheErrorRecord)
{
    // The last line has no digits after "dword:". The value before it is still read as 4, the
    // error record carries the code, and a file ending in ".damaged" appears beside the original
    // name.
    writeFile("registry.reg", "[HKEY_CURRENT_USER\\Software\\Brindlecote\\Test]\n"
                              "\"Count\"=dword:00000004\n"
                              "\"Broken\"=dword:\n");
    QvRegistryExW reg(true);
    ASSERT_TRUE(reg.openKey(kKey, false));
    int count = 0;
    EXPECT_TRUE(reg.readInt(u"Count", count, 0));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(reg.getError().getCode(), 2026121202);
    EXPECT_TRUE(std::filesystem::exists(path("registry.reg.damaged")));
}

TEST_F(QvRegistryExWTest, PlainFunctions)
{
    EXPECT_TRUE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Software\\Nothing"));

    // The given text "dflt" is neither returned nor stored: the result is empty, and the next read
    // still finds no value and keeps "first".
    EXPECT_FALSE(
        readRegistryValue(u"Name", u"dflt", RegistryRoot::CurrentUser, u"Software\\P", false)
            .has_value());
    StrStoreW text(u"first");
    // With true, the missing value is stored from the variable, which the raw read below confirms.
    EXPECT_TRUE(readRegistryString(u"Name", text, true, RegistryRoot::CurrentUser, u"Software\\P"));
    EXPECT_EQ(text.view(), u"first");
    EXPECT_EQ(stored(u"Name"), std::nullopt) << "other key";
    std::optional<std::vector<uint8_t>> raw =
        readRegistryValue(u"Name", nullptr, RegistryRoot::CurrentUser, u"Software\\P", false);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, RegistryValue::fromText(RegistryType::String, u"first").data)
        << "stored with its terminating 0";

    // A null name with a null text still creates the key. The next call relies on this, because
    // the new child is what keeps "P" from being deleted.
    EXPECT_TRUE(
        writeRegistryString(nullptr, nullptr, RegistryRoot::CurrentUser, u"Software\\P\\Child"));
    EXPECT_FALSE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Software\\P"))
        << "a key with subkeys stays";
    // The child has to go first, since a key with subkeys is not deleted.
    EXPECT_TRUE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Software\\P\\Child"));
    EXPECT_TRUE(deleteRegistryKey(RegistryRoot::CurrentUser, u"Software\\P"));
    Registry check;
    EXPECT_FALSE(check.keyExists(u"\\Software\\P"));

    // Writes below these two roots are refused.
    EXPECT_FALSE(writeRegistryString(u"x", u"y", RegistryRoot::ClassesRoot, u".htm"));
    EXPECT_FALSE(writeRegistryString(u"x", u"y", RegistryRoot::Users, u".DEFAULT\\Software"));
}

} // namespace
