#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/startup/startup.h"
#include "app/volatileclass.h"
#include "foundation/commandarguments.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<QString> argumentsOf(const StrStoreW &command)
{
    std::vector<QString> arguments;
    for (const std::u16string &argument : splitCommandArguments(command.view()))
        arguments.push_back(QString::fromStdU16String(argument));
    return arguments;
}

} // namespace

// What a second start hands to the running editor: only file names are made
// absolute, never the arguments of a command word.
TEST(CommandLine, OnlyFileArgumentsAreMadeAbsolute)
{
    const QString here = QDir::currentPath();
    const struct
    {
        QString command;
        QString handed;
    } cases[] = {
        {"page.html sub/b.css", here + "/page.html " + here + "/sub/b.css"},
        {"\"my page.html\" /abs/x.html", "\"" + here + "/my page.html\" /abs/x.html"},
        {"https://example.org/ file:///tmp/a.html", "https://example.org/ file:///tmp/a.html"},
        {"HTTP://example.org/a FILE:/tmp/b.html", "HTTP://example.org/a FILE:/tmp/b.html"},
        {"-LinkCheckMessage 50", "-LinkCheckMessage 50"},
        {"-linkcheckmessage 101", "-linkcheckmessage 101"},
        {"-BringToFront", "-BringToFront"},
        {"-Quit now", "-Quit now"},
        {"-PAUSE 5", "-PAUSE 5"},
        {"-b3 list.txt extra", "-b3 " + here + "/list.txt extra"},
        {"-veofile opts.veo", "-veofile " + here + "/opts.veo"},
        {"-o a.html ../b.html", "-o " + here + "/a.html " + QDir::cleanPath(here + "/../b.html")},
        {"-v a.html", "-v " + here + "/a.html"},
        // A name that begins with "-" in a list of files is a file all the same.
        {"a.html -b.html", here + "/a.html " + here + "/-b.html"},
        {"-notes.html", here + "/-notes.html"},
        // The options of a "-b" command the window takes name files too, in any order.
        {"-b --report out/r.html site --functions a.cfg;/abs/b.cfg --allow-modify",
         "-b --report " + here + "/out/r.html " + here + "/site --functions " + here +
             "/a.cfg;/abs/b.cfg --allow-modify"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toQString(absolutizeCommandFiles(toStrStoreW(c.command))), c.handed)
            << c.command.toStdString();
}

// A file name with a double quote once became other names on the way to the editor ("a" and
// "b.html" for a"b.html); a newline split one in two.
TEST(CommandLine, EveryArgumentStaysTheOneNameItIs)
{
    const QString here = QDir::currentPath();
    const QStringList names = {QStringLiteral("docs/report\" \"other.html"),
                               QStringLiteral("q'\"x.html"), QStringLiteral("new\nline.html"),
                               QStringLiteral("\"quoted\".html"), QStringLiteral("-lead.html"),
                               QStringLiteral("tab\t.html"),
                               // A colon does not make a name an address the editor opens.
                               QStringLiteral("notes:draft.html"), QStringLiteral("a:b/c.html")};
    const StrStoreW command = buildCommandText(names);
    std::vector<QString> expected(names.begin(), names.end());
    EXPECT_EQ(argumentsOf(command), expected);
    for (QString &name : expected)
        name = here + u'/' + name;
    EXPECT_EQ(argumentsOf(absolutizeCommandFiles(command)), expected);
}

// The start's switches are whole arguments: one named inside a file name stays in it.
TEST(CommandLine, SwitchesAreTakenOnlyAsWholeArguments)
{
    const struct
    {
        QStringList arguments;
        std::vector<QString> left;
        uint32_t runState;
    } cases[] = {
        {{"-QuietStart", "page.html"}, {"page.html"}, volatileclass::kQuietRun},
        {{"my -minimize page.html"}, {"my -minimize page.html"}, 0},
        {{"-minimize", "-quietstart x.html"},
         {"-quietstart x.html"},
         volatileclass::kStartMinimized},
        {{"-b3", "site"}, {"-b3", "site"}, volatileclass::kQuietRun},
        {{"notes -b3 site.html"}, {"notes -b3 site.html"}, 0},
        {{"-inifile", "/etc/my \"opts\".ini", "a.html"}, {"a.html"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        prgclass root;
        prg->runtime->commandLine = buildCommandText(c.arguments);
        PreparseCommandLine();
        EXPECT_EQ(argumentsOf(prg->runtime->commandLine), c.left);
        EXPECT_EQ(prg->runtime->runState &
                      (volatileclass::kQuietRun | volatileclass::kStartMinimized),
                  c.runState);
    }
    prgclass root;
    prg->runtime->commandLine = buildCommandText({"-inifile", "/etc/my \"opts\".ini", "a.html"});
    PreparseCommandLine();
    EXPECT_EQ(toQString(prg->runtime->optionsFileName), QStringLiteral("/etc/my \"opts\".ini"));
}
