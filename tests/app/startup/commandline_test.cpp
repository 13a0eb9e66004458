#include "app/qstringadapter.h"
#include "app/startup/startup.h"

#include <QDir>

#include <gtest/gtest.h>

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
        {"-LinkCheckMessage 50", "-LinkCheckMessage 50"},
        {"-linkcheckmessage 101", "-linkcheckmessage 101"},
        {"-BringToFront", "-BringToFront"},
        {"-Quit now", "-Quit now"},
        {"-PAUSE 5", "-PAUSE 5"},
        {"-b3 list.txt extra", "-b3 " + here + "/list.txt extra"},
        {"-veofile opts.veo", "-veofile " + here + "/opts.veo"},
        {"-o a.html ../b.html", "-o " + here + "/a.html " + QDir::cleanPath(here + "/../b.html")},
        {"-v a.html", "-v " + here + "/a.html"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toQString(absolutizeCommandFiles(toStrStoreW(c.command))), c.handed)
            << c.command.toStdString();
}
