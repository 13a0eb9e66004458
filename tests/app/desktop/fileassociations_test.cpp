/*
 * Checks that adding the file associations writes the verbs to the per-user registry and the
 * desktop entry and MIME package to the data folder, and that removing them takes both off again.
 * The fixture points the registry and XDG_DATA_HOME at a test folder, so tests seed keys, script
 * the dialog answers, call the function and then read back registry values, files and recorded
 * dialogs. An answer has to be scripted before the call that asks for it. The last test stands
 * apart from the fixture and checks only the text of the desktop entry.
 */
#include "app/desktop/fileassociations.h"

#include "app/desktop/desktopintegration.h"
#include "app/qstringadapter.h"
#include "appfakes/recordinglauncher.h"
#include "appfakes/scriptedpresenter.h"
#include "foundation/qvregistryexw.h"
#include "installrecord.h"
#include "registrytestfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary registry and data folder, a scripted presenter and a recording launcher.
class FileAssociations : public RegistryTestFolder
{
protected:
    // The base class goes first, because the data folder is named through path(). Everything that
    // looks up XDG_DATA_HOME after this finds the test's folder instead of the user's own.
    void SetUp() override
    {
        RegistryTestFolder::SetUp();
        const char *previous = ::getenv("XDG_DATA_HOME");
        // The value is copied into a string, since the pointer from getenv may no longer hold
        // after setenv. An empty optional means the variable was not set, which differs from set
        // but empty.
        m_previousDataHome = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
    }
    void TearDown() override
    {
        // A variable that was not set before is removed, not set to an empty text, so later tests
        // in the same process see the environment as it was.
        if (m_previousDataHome)
            ::setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        RegistryTestFolder::TearDown();
    }

    // Reads the default value (the one with the empty name) of a key below the user's
    // Software\Classes. A failed read gives "<missing>", so a test can check for absence with the
    // same comparison as for a text.
    static std::u16string value(const std::u16string &key)
    {
        StrStoreW text(u"<missing>");
        if (!readRegistryString(u"", text, false, RegistryRoot::CurrentUser,
                                u"Software\\Classes\\" + key))
            return u"<missing>";
        return std::u16string(text.view());
    }
    // The assertion returns from this helper only; a test whose setup write fails is marked as
    // failed but still runs on.
    static void setValue(const std::u16string &key, const char16_t *text)
    {
        ASSERT_TRUE(writeRegistryString(u"", text, RegistryRoot::CurrentUser,
                                        u"Software\\Classes\\" + key));
    }
    static void setInstallRecord() { writeInstallRecord(u"/opt/tessaline/"); }
    // A file that cannot be opened gives an empty text, so the contains() checks that follow fail
    // plainly.
    static QString fileText(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Neither object is passed to the functions called by the tests; they are there to script
    // answers beforehand and to read back the dialogs shown and the programs started.
    ScriptedPresenter presenter;
    RecordingLauncher launcher;

private:
    std::optional<std::string> m_previousDataHome;
};

} // namespace

TEST_F(FileAssociations, AddWritesEveryVerbAndTheDesktopFiles)
{
    setInstallRecord();
    // One answer is enough for two dialogs: it goes to the opening question, and the closing
    // report needs none.
    presenter.answer(IDYES);
    EXPECT_TRUE(AddFileAssociations(nullptr, true, true));

    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_TRUE(presenter.dialogs[0].content.contains(QStringLiteral("'Add File Associations to "
                                                                     "the Registry'")));
    EXPECT_EQ(presenter.dialogs[1].title, QStringLiteral("Tessaline: Success"));
    EXPECT_EQ(presenter.dialogs[1].content,
              QStringLiteral("The Tessaline file associations were successfully added to the "
                             "registry."));

    // The two spaces before the switch are expected. The arguments begin with a space of their own
    // and are joined to the quoted program with another one: "/p q/t" and " -o ..." in the test
    // below give "/p q/t"  -o ....
    const std::u16string validate = u"\"/opt/tessaline/tessaline\"  -v \"%1\"";
    const std::u16string edit = u"\"/opt/tessaline/tessaline\"  -o \"%1\"";
    struct Case
    {
        std::u16string extension;
        std::u16string type;
        std::u16string description;
        bool validates;
    };
    // A sample of the extensions, chosen to cover shared types (.htm and .xhtml both lead to
    // htmlfile), extensions whose type has another name (.php3 and phpfile), and types that can be
    // edited but not validated, such as txtfile.
    const Case cases[] = {
        {u".htm", u"htmlfile", u"Hypertext Document", true},
        {u".xhtml", u"htmlfile", u"Hypertext Document", true},
        {u".css", u"cssfile", u"Cascading Style Sheet", true},
        {u".smil", u"smilfile", u"SMIL Document", true},
        {u".rt", u"rtfile", u"RealText Clip", true},
        {u".txt", u"txtfile", u"Text Document", false},
        {u".htaccess", u"htaccessfile", u"Web Server Config File", false},
        {u".php3", u"phpfile", u"PHP Hypertext Processor Document", true},
        {u".cfml", u"cfmlfile", u"Cold Fusion Document", false},
        {u".shtm", u"shtmlfile", u"Server Parsed Hypertext Document", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toQString(c.extension.c_str()).toStdString());
        EXPECT_EQ(value(c.extension), c.type);
        EXPECT_EQ(value(c.type), c.description);
        EXPECT_EQ(value(c.type + u"\\shell\\EditVyx"), u"&Edit with Tessaline Pro");
        EXPECT_EQ(value(c.type + u"\\shell\\EditVyx\\command"), edit);
        // Types that cannot be validated must have no validate command at all, not an empty one,
        // which is why the expected text is "<missing>".
        EXPECT_EQ(value(c.type + u"\\shell\\ValidateVyx\\command"),
                  c.validates ? validate : u"<missing>");
    }
    EXPECT_EQ(value(u"htmlfile\\shell\\ValidateVyx"), u"&Validate with Tessaline Pro");

    const QString entry = fileText(desktopEntryPath());
    EXPECT_TRUE(desktopEntryPath().startsWith(QString::fromStdString(path("data/applications/"))));
    // The line breaks on both sides make each check match a whole Exec line. The entry has three
    // of them: plain opening, editing with -o and validating with -v.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=/opt/tessaline/tessaline %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=/opt/tessaline/tessaline -o %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=/opt/tessaline/tessaline -v %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=text/html;application/xhtml+xml;")));
    const QString package = fileText(mimePackagePath());
    // .htaccess is a whole file name, so its pattern has no star, while .cfml is an ending and
    // becomes *.cfml.
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\".htaccess\"/>")));
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.cfml\"/>")));
    // The desktop's MIME cache is rebuilt by its tool, started with an argument list.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // The tool may not be installed on the machine running the tests; the start is checked only
    // where it can be found.
    if (!tool.isEmpty()) {
        // This has to be an assertion that stops the test, since the next lines read the first
        // element.
        ASSERT_FALSE(launcher.started.empty());
        EXPECT_EQ(launcher.started[0].first, tool);
        EXPECT_EQ(launcher.started[0].second,
                  QStringList{QString::fromStdString(path("data/mime"))});
    }
}

// The type an extension already names wins over the built-in one: .htm leads to MyPages here, so
// the verbs are written below MyPages and its description is left alone.
TEST_F(FileAssociations, KeepsAnExistingTypeAndItsDescription)
{
    setInstallRecord();
    setValue(u".htm", u"MyPages");
    setValue(u"MyPages", u"My own pages");
    presenter.answer(IDYES);
    EXPECT_TRUE(AddFileAssociations(nullptr, false, false));
    EXPECT_EQ(presenter.dialogs.size(), 1u); // no report asked for
    EXPECT_EQ(value(u".htm"), u"MyPages");
    EXPECT_EQ(value(u"MyPages"), u"My own pages");
    EXPECT_EQ(value(u"MyPages\\shell\\ValidateVyx\\command"),
              u"\"/opt/tessaline/tessaline\"  -v \"%1\"");
    // A type without a description gets one.
    setValue(u".css", u"StyleSheets");
    // The type passed in is cssfile, but .css already names StyleSheets, so the description and
    // the verb are expected there.
    EXPECT_TRUE(AddFileAssociation(u".css", u"&Edit with Tessaline Pro", u"\"/p q/t\"",
                                   u" -o \"%1\"", u"cssfile", u"EditVyx",
                                   u"Cascading Style Sheet"));
    EXPECT_EQ(value(u"StyleSheets"), u"Cascading Style Sheet");
    EXPECT_EQ(value(u"StyleSheets\\shell\\EditVyx\\command"), u"\"/p q/t\"  -o \"%1\"");
}

TEST_F(FileAssociations, AnsweringNoChangesNothing)
{
    presenter.answer(IDNO);
    // Declining is not a failure: the call returns true although nothing was written, and no
    // report follows the question even though one was asked for.
    EXPECT_TRUE(AddFileAssociations(nullptr, false, true));
    EXPECT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(value(u".htm"), u"<missing>");
    EXPECT_FALSE(QFile::exists(desktopEntryPath()));
    // With the second argument false, the question leaves out the words about doing it later.
    EXPECT_FALSE(presenter.dialogs[0].content.contains(QStringLiteral("do it later")));
}

// Without an installation record the verbs run this very program, never a folder.
TEST_F(FileAssociations, MissingRecordNamesTheRunningProgram)
{
    StrStoreW name;
    // This local hides the fixture's path() function for the rest of the test.
    StrStoreW path;
    EXPECT_TRUE(GetPathFromRegistry(nullptr, name, path, u"ValidatorEXE", 0));
    EXPECT_EQ(toQString(path), QCoreApplication::applicationFilePath());
    setInstallRecord();
    // With a last argument of 0 the text names a registry value: EditorEXE holds
    // "tessaline-editor", which is appended to the recorded folder and also returned in name.
    EXPECT_TRUE(GetPathFromRegistry(nullptr, name, path, u"EditorEXE", 0));
    EXPECT_EQ(path.view(), u"/opt/tessaline/tessaline-editor");
    EXPECT_EQ(name.view(), u"tessaline-editor");
    // With a last argument of 1 the text is itself the file name and no value is looked up. Only
    // the path is filled in; name keeps what the call before left in it.
    EXPECT_TRUE(GetPathFromRegistry(nullptr, name, path, u"other.bin", 1));
    EXPECT_EQ(path.view(), u"/opt/tessaline/other.bin");
    EXPECT_EQ(name.view(), u"tessaline-editor");
}

// The bad type name is written as two literals because \x takes in every hexadecimal digit after
// it and would otherwise swallow the f of "file".
TEST_F(FileAssociations, FailedGroupsAreCountedInTheReport)
{
    setInstallRecord();
    // A type name no key can carry makes the css group fail; a data folder that is a file makes
    // the desktop files fail.
    setValue(u".css", u"css\x01"
                      u"file");
    writeFile("data", "not a folder");
    presenter.answer(IDYES);
    EXPECT_TRUE(AddFileAssociations(nullptr, false, true));
    // The three dialogs are the question, the box for the css group and the report. The failed
    // desktop files get no box of their own but still count, which makes the 2 errors in the
    // report.
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[1].content,
              QStringLiteral("An error occurred attempting to add the associations for css "
                             "files."));
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("Error adding file associations."));
    EXPECT_TRUE(presenter.dialogs[2].content.endsWith(
        QStringLiteral("\n\nNOTE: 2 errors occurred so not all associations may have been added "
                       "successfully.")));
    // One failing group does not stop the others: the html verbs are there all the same.
    EXPECT_EQ(value(u"htmlfile\\shell\\EditVyx"), u"&Edit with Tessaline Pro");

    ::unlink(path("data").c_str());
    // With the blocking file gone the desktop files can be written, and only the css group still
    // fails. The count drops to 1 and the sentence changes to the singular.
    presenter.dialogs.clear();
    presenter.answer(IDYES);
    EXPECT_TRUE(AddFileAssociations(nullptr, false, true));
    EXPECT_TRUE(
        presenter.dialogs.back().content.endsWith(QStringLiteral("NOTE: 1 error occurred so "
                                                                 "not all associations "
                                                                 "may have been added "
                                                                 "successfully.")));
}

TEST_F(FileAssociations, EveryGroupFailingEndsWithTheFailureBox)
{
    // The user's registry file cannot be replaced: every write fails (and the program named is
    // the running one, as there is no installation record to read).
    ASSERT_EQ(::mkdir(path("registry.reg").c_str(), 0700), 0);
    presenter.answer(IDYES);
    EXPECT_FALSE(AddFileAssociations(nullptr, false, true));
    // One question, one error box for each of the 14 groups, and the closing failure box. Adding a
    // group to the associations changes this count.
    ASSERT_EQ(presenter.dialogs.size(), 1u + 14u + 1u);
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Error"));
    EXPECT_TRUE(presenter.dialogs.back().content.startsWith(
        QStringLiteral("The Tessaline file associations could not be added successfully")));
}

TEST_F(FileAssociations, RemoveTakesOffTheVerbsAndTheDesktopFiles)
{
    // Nothing added yet: every pair is tried and the status box says not all were removed.
    EXPECT_FALSE(RemoveFileAssociations(nullptr, true));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Status"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Not all associations removed."));

    setInstallRecord();
    presenter.answer(IDYES);
    ASSERT_TRUE(AddFileAssociations(nullptr, false, false));
    ASSERT_TRUE(QFile::exists(desktopEntryPath()));
    // Clears the question shown while adding, so that index 0 below is the box of the removal.
    presenter.dialogs.clear();
    EXPECT_TRUE(RemoveFileAssociations(nullptr, true));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Success"));
    // Both the verb's key and the command key below it have to be gone; a verb left without its
    // command would still be a leftover in the registry.
    EXPECT_EQ(value(u"htmlfile\\shell\\EditVyx"), u"<missing>");
    EXPECT_EQ(value(u"htmlfile\\shell\\ValidateVyx\\command"), u"<missing>");
    EXPECT_EQ(value(u".htm"), u"htmlfile"); // the type itself stays
    EXPECT_FALSE(QFile::exists(desktopEntryPath()));
    EXPECT_FALSE(QFile::exists(mimePackagePath()));

    // "-x" removes silently.
    presenter.dialogs.clear();
    (void)RemoveFileAssociations(nullptr, false);
    // Only the silence is checked here. The result is ignored, since the associations were already
    // removed and there is nothing left to take off.
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST(DesktopEntry, ExecQuotesThePathAsDesktopEntriesWant)
{
    struct Case
    {
        QString program;
        QString exec; // empty: refused
    };
    // The path passes through two layers of escaping. Inside the quotes a $ becomes \$ and a
    // backslash becomes \\; then the entry's own string rules double each backslash, giving \\$
    // and four backslashes. A percent sign is doubled because a single one starts a field code
    // such as %f. A space only calls for the quotes.
    const Case cases[] = {
        {QStringLiteral("/usr/bin/tessaline"), QStringLiteral("/usr/bin/tessaline")},
        {QStringLiteral("/opt/My Apps/t"), QStringLiteral("\"/opt/My Apps/t\"")},
        {QStringLiteral("/opt/a$b/100%/t"), QStringLiteral("\"/opt/a\\\\$b/100%%/t\"")},
        {QStringLiteral("/opt/back\\slash"), QStringLiteral("\"/opt/back\\\\\\\\slash\"")},
        {QStringLiteral("relative/t"), QString()},
        {QStringLiteral("/opt/line\nbreak"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        const QString entry = desktopEntryText(c.program);
        if (c.exec.isEmpty()) {
            // A relative path or one with a line break yields no entry at all, not one with a
            // damaged Exec line.
            EXPECT_TRUE(entry.isEmpty());
            continue;
        }
        EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + c.exec + QStringLiteral(" %f\n")))
            << entry.toStdString();
    }
}
