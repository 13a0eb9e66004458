/*
 * Exercises registry keys through the text files that back them, checking the results of calls as
 * well as what lands on disk. Edits go to a tree in memory and closeKey saves them, so a check of
 * file text has to follow a close. Objects opened on the same root see one shared tree, which is
 * why a change made through one can be read through another that was already open. The fixture
 * supplies the folder and the helpers that seed and read its files, and a file must be seeded
 * before the first open that should see it.
 */
#include "platform/registry.h"

#include "registrytestfolder.h"

#include <gtest/gtest.h>

namespace {

using RegistryObject = RegistryTestFolder;

// Each UTF-16 unit becomes one char, so the result is right for ASCII text only. That is enough
// for the value names it labels in traces.
std::string utf8(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

TEST_F(RegistryObject, RootKeysMapToTheirFiles)
{
    writeFile("default-user.reg",
              "[HKEY_USERS\\.DEFAULT\\Software\\App]\n\"Preset\"=dword:00000009\n");
    Registry user;
    EXPECT_EQ(user.rootKey(), RegistryRoot::CurrentUser);
    ASSERT_TRUE(user.openKey(u"\\Software\\App", true));
    user.writeInteger(u"Mine", 3);
    EXPECT_TRUE(user.closeKey());
    // The saved header carries the root's full name and no trailing separator, and a dword is
    // written as eight hex digits, so 3 becomes 00000003.
    EXPECT_NE(readFile("registry.reg")
                  .find("[HKEY_CURRENT_USER\\Software\\App]\n\"Mine\"=dword:00000003"),
              std::string::npos);

    Registry defaults;
    defaults.setRootKey(RegistryRoot::Users);
    // The key is present in the seeded file, so the refusal comes from asking for write access and
    // not from a missing key. The next open succeeds read-only, with .default matching .DEFAULT
    // because key names ignore case.
    EXPECT_FALSE(defaults.openKey(u"\\.DEFAULT\\Software\\App", false)) << "read-only defaults";
    ASSERT_TRUE(defaults.openKeyReadOnly(u"\\.default\\Software\\App"));
    EXPECT_EQ(defaults.access(), kKeyRead);
    EXPECT_EQ(defaults.readInteger(u"Preset"), 9);
    EXPECT_THROW(defaults.writeInteger(u"Preset", 1), ERegistryException);
    EXPECT_FALSE(defaults.openKeyReadOnly(u"\\S-1-5-21\\Software")) << "only .DEFAULT exists";
    EXPECT_TRUE(defaults.keyExists(u"\\.DEFAULT"));

    Registry machine;
    machine.setRootKey(RegistryRoot::LocalMachine);
    ASSERT_TRUE(machine.openKey(u"\\Software\\Classes", true));
    machine.writeString(u"", u"x");
    EXPECT_TRUE(machine.closeKey());
    EXPECT_NE(readFile("machine.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Classes]"),
              std::string::npos);

    // These roots have no file behind them, so even an open that may create the key fails.
    for (RegistryRoot root : {RegistryRoot::ClassesRoot, RegistryRoot::CurrentConfig}) {
        Registry other;
        other.setRootKey(root);
        EXPECT_FALSE(other.openKey(u"\\Software", true));
        EXPECT_FALSE(other.keyExists(u"\\Software"));
    }
}

TEST_F(RegistryObject, PathsAreRelativeToTheOpenKeyUnlessAbsolute)
{
    Registry reg;
    EXPECT_FALSE(reg.openKey(u"Software\\App", false));
    ASSERT_TRUE(reg.openKey(u"Software\\App", true));
    // Without a leading backslash the path continues from the open key: Sub under Software\App
    // gives Software\App\Sub.
    ASSERT_TRUE(reg.openKey(u"Sub", true));
    EXPECT_EQ(reg.currentPath(), u"Software\\App\\Sub");
    EXPECT_TRUE(reg.keyExists(u"\\Software\\App\\Sub"));
    // Being relative, this looks for Software\App\Sub\Software, which was never made, although
    // \Software itself exists.
    EXPECT_FALSE(reg.keyExists(u"Software"));
    ASSERT_TRUE(reg.openKey(u"\\Software", false));
    EXPECT_EQ(reg.currentPath(), u"Software");
    EXPECT_FALSE(reg.openKey(u"Missing", false));
    EXPECT_EQ(reg.currentPath(), u"Software") << "a failed open keeps the open key";
    // Only direct children are listed: Sub lies one level deeper, under App, and does not appear.
    EXPECT_EQ(reg.getKeyNames(), (std::vector<std::u16string>{u"App"}));
    EXPECT_TRUE(reg.hasSubKeys());
}

TEST_F(RegistryObject, TypedReadsRaiseOnTheWrongType)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(u"\\Software\\App", true));
    reg.writeString(u"Text", u"12");
    reg.writeExpandString(u"Expand", u"%HOME%");
    reg.writeInteger(u"Number", -5);
    reg.writeBool(u"Flag", true);
    reg.writeFloat(u"Zoom", 1.25);
    reg.writeInt64(u"Big", -2);
    const uint8_t bytes[] = {1, 2, 3};
    reg.writeBinaryData(u"Bytes", bytes, sizeof bytes);

    // The value was written as Text; lookup by name ignores case.
    EXPECT_EQ(reg.readString(u"text"), u"12");
    // An expand string comes back as stored, with %HOME% left unexpanded.
    EXPECT_EQ(reg.readString(u"Expand"), u"%HOME%");
    EXPECT_EQ(reg.readInteger(u"Number"), -5);
    EXPECT_TRUE(reg.readBool(u"Flag"));
    EXPECT_EQ(reg.readFloat(u"Zoom"), 1.25);
    EXPECT_EQ(reg.readInt64(u"Big"), -2);
    EXPECT_EQ(reg.readBinaryData(u"Bytes"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(reg.getDataType(u"Expand"), RegistryType::ExpandString);
    EXPECT_FALSE(reg.getDataType(u"Missing").has_value());

    struct Case
    {
        std::u16string_view name;
        const char *message;
    };
    // Text holds "12", yet it is not parsed into a number: the stored type decides. A missing
    // value raises too, but with a message of its own.
    const Case cases[] = {
        {u"Text", "Invalid data type for 'Text'"},
        {u"Expand", "Invalid data type for 'Expand'"},
        {u"Missing", "Failed to get data for 'Missing'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.name));
        try {
            (void)reg.readInteger(c.name);
            ADD_FAILURE() << "no raise";
        } catch (const ERegistryException &raised) {
            EXPECT_EQ(raised.className(), u"ERegistryException");
            EXPECT_STREQ(raised.what(), c.message);
        }
    }
    // Bytes holds 3 bytes, while a float needs exactly the 8 of a double.
    EXPECT_THROW((void)reg.readFloat(u"Bytes"), ERegistryException) << "not 8 bytes";
    EXPECT_THROW((void)reg.readString(u"Number"), ERegistryException);
    // Number is stored as a dword, and a 64-bit read does not widen it.
    EXPECT_THROW((void)reg.readInt64(u"Number"), ERegistryException);
    EXPECT_TRUE(reg.closeKey());
    EXPECT_THROW(reg.writeInteger(u"x", 1), ERegistryException) << "no key open";
}

TEST_F(RegistryObject, EnumeratesDeletesAndRenames)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(u"\\Software\\App", true));
    reg.writeInteger(u"B", 2);
    reg.writeInteger(u"a", 1);
    // Names are sorted without regard to case. By character code B (0x42) would come before a
    // (0x61), and B was also written first.
    EXPECT_EQ(reg.getValueNames(), (std::vector<std::u16string>{u"a", u"B"}));

    EXPECT_TRUE(reg.renameValue(u"a", u"C"));
    EXPECT_FALSE(reg.valueExists(u"a"));
    // The data moves with the name: C now holds the 1 that was written as a.
    EXPECT_EQ(reg.readInteger(u"c"), 1);
    EXPECT_FALSE(reg.renameValue(u"B", u"C")) << "the new name is taken";
    // The new name equals the old one when case is ignored, so it must not count as taken. The
    // stored B becomes b, as the next listing shows.
    EXPECT_TRUE(reg.renameValue(u"b", u"b")) << "only the spelling changes";
    EXPECT_EQ(reg.getValueNames(), (std::vector<std::u16string>{u"b", u"C"}));
    EXPECT_FALSE(reg.renameValue(u"Missing", u"D"));

    EXPECT_TRUE(reg.deleteValue(u"b"));
    EXPECT_TRUE(reg.deleteValue(u"b")) << "already gone";

    ASSERT_TRUE(reg.createKey(u"Child\\Grandchild"));
    // Child still has Grandchild, so a deletion limited to leaves refuses and leaves both for the
    // move below.
    EXPECT_FALSE(reg.deleteKey(u"Child", KeyDeletion::LeafOnly));
    EXPECT_TRUE(reg.moveKey(u"Child", u"\\Software\\Moved", true));
    EXPECT_TRUE(reg.keyExists(u"\\Software\\Moved\\Grandchild"));
    EXPECT_FALSE(reg.keyExists(u"Child"));
    EXPECT_FALSE(reg.moveKey(u"\\Software\\Moved", u"\\Software\\App", false)) << "target exists";
    EXPECT_TRUE(reg.deleteKey(u"\\Software\\Moved"));
    EXPECT_TRUE(reg.deleteKey(u"\\Software\\Moved")) << "nothing left to delete";

    // The value C and the key both still exist here, and deleting something absent returns true,
    // so each false below comes from the read-only access.
    Registry reader;
    ASSERT_TRUE(reader.openKeyReadOnly(u"\\Software\\App"));
    EXPECT_FALSE(reader.deleteValue(u"C"));
    EXPECT_FALSE(reader.deleteKey(u"\\Software\\App"));
    EXPECT_FALSE(reader.renameValue(u"C", u"E"));
}

TEST_F(RegistryObject, CloseReportsAFailedSave)
{
    // A folder in the file's place cannot be read nor replaced, even by root.
    std::filesystem::create_directory(path("registry.reg"));
    Registry reg;
    ASSERT_TRUE(reg.openKey(u"\\Software\\App", true)) << "changes are made in memory first";
    reg.writeInteger(u"Lost", 1);
    EXPECT_FALSE(reg.closeKey());
    EXPECT_NE(reg.lastError(), u"");
    // The change stays pending, so the failure is reported again at the next close.
    ASSERT_TRUE(reg.openKey(u"\\Software\\App", false));
    // Nothing was written since the last close; only the change still pending can make this one
    // fail.
    EXPECT_FALSE(reg.closeKey());
    std::u16string error;
    EXPECT_FALSE(RegistryHive::flushAllShared(error));
    EXPECT_NE(error.find(u"registry.reg"), std::u16string::npos);

    std::filesystem::remove(path("registry.reg"));
    ASSERT_TRUE(reg.openKey(u"\\Software\\App", false));
    EXPECT_TRUE(reg.closeKey());
    // Lost was set once, before the first failed close, and reaches the file without being written
    // again.
    EXPECT_NE(readFile("registry.reg").find("\"Lost\"=dword:00000001"), std::string::npos);
}

// An open key keeps what it found in the tree: reads through it must find the key anew when
// the file was read again or the key was deleted meanwhile.
TEST_F(RegistryObject, AnOpenKeyReadsTheTreeAsItIsNow)
{
    Registry reader;
    ASSERT_TRUE(reader.openKey(u"\\Software\\App", true));
    reader.writeInteger(u"Count", 1);
    ASSERT_TRUE(reader.closeKey());
    ASSERT_TRUE(reader.openKeyReadOnly(u"\\Software\\App"));
    EXPECT_EQ(reader.readInteger(u"Count"), 1);

    // Another process writes the file; an open of any key here reads it again.
    RegistryHive other(path("registry.reg"), u"HKEY_CURRENT_USER", RegistryHive::Access::ReadWrite);
    // This hive is built directly on the path, apart from the shared tree, so its change can reach
    // the reader only through the file, once flushed.
    ASSERT_TRUE(other.setValue(u"Software\\App", u"Count", RegistryValue::fromDword(2)));
    std::u16string error;
    ASSERT_TRUE(other.flush(error));
    Registry opener;
    ASSERT_TRUE(opener.openKeyReadOnly(u"\\Software"));
    // The reader was not reopened: opening \Software through another object reloaded the tree, and
    // the reader's next read picks up 2 in place of 1.
    EXPECT_EQ(reader.readInteger(u"Count"), 2);

    Registry writer;
    ASSERT_TRUE(writer.openKey(u"\\Software\\App", false));
    ASSERT_TRUE(writer.deleteKey(u"\\Software\\App"));
    // With its key gone, the reader answers that the value does not exist, whereas a write through
    // such a key raises.
    EXPECT_FALSE(reader.valueExists(u"Count"));
    EXPECT_THROW(writer.writeInteger(u"Count", 3), ERegistryException) << "the key is gone";
    ASSERT_TRUE(writer.createKey(u"\\Software\\App"));
    // The writer did not open the key again; its path leads to the new key once that exists.
    writer.writeInteger(u"Count", 4);
    EXPECT_EQ(reader.readInteger(u"Count"), 4) << "the key made anew in its place";
}

TEST_F(RegistryObject, DamageOfTheUserFileIsReported)
{
    writeFile("registry.reg",
              "[HKEY_CURRENT_USER\\Software\\App]\n\"Good\"=dword:00000001\nnonsense\n");
    Registry reg;
    ASSERT_TRUE(reg.openKey(u"\\Software\\App", false));
    EXPECT_EQ(reg.readInteger(u"Good"), 1);
    EXPECT_NE(reg.damageReport().find(u"line 3"), std::u16string::npos);
}

} // namespace
