/*
 * Checks how documents and help pages are turned into addresses and handed to the desktop. A
 * recording launcher keeps the addresses and a scripted presenter keeps the error boxes, so
 * nothing is really opened. OpenDocument is checked for clean-up, failure and refused schemes.
 * OpenHelpPage is checked for its three routes: a page in the documentation folder, the loaded
 * library, or the online address through the launcher.
 */
#include "app/desktop/shellopen.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "appfakes/recordinglauncher.h"
#include "appfakes/scriptedpresenter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(OpenDocument, HandsTheAddressToTheDesktop)
{
    RecordingLauncher launcher;
    ScriptedPresenter presenter;
    struct Case
    {
        const char16_t *text;
        uint32_t flags;
        QString expected;
    };
    const QString here = QDir::currentPath();
    // Outer blanks are trimmed and an inner one becomes %20. In a local path # and % are encoded
    // as %23 and %25, so they stay part of the file name and do not start a fragment or an escape.
    // An absolute path is taken as a file even without the flag, and a relative one is resolved
    // against the current folder.
    const Case cases[] = {
        {u"/tmp/x.htm", kOpenLocalFile, QStringLiteral("file:///tmp/x.htm")},
        {u"FILE:///tmp/x.htm", kOpenLocalFile, QStringLiteral("file:///tmp/x.htm")},
        {u"  https://example.com/a b?q=1  ", 0, QStringLiteral("https://example.com/a%20b?q=1")},
        {u"/tmp/a#1 100%.htm", kOpenLocalFile, QStringLiteral("file:///tmp/a%231%20100%25.htm")},
        {u"/tmp/plain.txt", 0, QStringLiteral("file:///tmp/plain.txt")},
        {u"docs/x.htm", 0,
         QUrl::fromLocalFile(here + QStringLiteral("/docs/x.htm")).toString(QUrl::FullyEncoded)},
        {u"mailto:someone@example.com", 0, QStringLiteral("mailto:someone@example.com")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toQString(c.text).toStdString());
        // Emptied for each case, so that exactly one address is expected and index 0 belongs to
        // this case.
        launcher.opened.clear();
        EXPECT_TRUE(OpenDocument(nullptr, c.text, c.flags));
        ASSERT_EQ(launcher.opened.size(), 1u);
        EXPECT_EQ(launcher.opened[0].toString(QUrl::FullyEncoded).toStdString(),
                  c.expected.toStdString());
    }
    EXPECT_TRUE(presenter.plainBoxes.empty());
}

TEST(OpenDocument, FailureShowsThePlainBoxWithTheCallersText)
{
    RecordingLauncher launcher;
    ScriptedPresenter presenter;
    // A null or empty text returns false quietly; the box is kept for texts that were really
    // tried.
    EXPECT_FALSE(OpenDocument(nullptr, nullptr, 0));
    EXPECT_FALSE(OpenDocument(nullptr, u"", kOpenLocalFile));
    EXPECT_TRUE(presenter.plainBoxes.empty());

    // Makes the launcher report failure. The box then quotes the text as the caller gave it, with
    // its leading blank, and not the trimmed address.
    launcher.succeed = false;
    EXPECT_FALSE(OpenDocument(nullptr, u" /tmp/x.htm", kOpenLocalFile));
    ASSERT_EQ(presenter.plainBoxes.size(), 1u);
    const PlainBoxRequest &box = presenter.plainBoxes[0];
    EXPECT_EQ(box.ownerWindow, nullptr);
    EXPECT_EQ(box.caption, QStringLiteral("Error: Could Not Open Document"));
    EXPECT_EQ(box.type, MB_SETFOREGROUND | MB_ICONERROR);
    EXPECT_TRUE(box.text.startsWith(
        QStringLiteral("The operating system was unable to open the document \" /tmp/x.htm\". "
                       "If this document is a URL or HTML document, then you may need")));
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("with the file extension of the document.")));
}

// Addresses that would run code or reach odd handlers are never handed on.
TEST(OpenDocument, RefusesOtherSchemes)
{
    RecordingLauncher launcher;
    ScriptedPresenter presenter;
    for (const char16_t *text : {u"javascript:alert(1)", u"vbscript:x", u"data:text/html,<b>",
                                 u"smb://host/share", u"   "}) {
        SCOPED_TRACE(toQString(text).toStdString());
        EXPECT_FALSE(OpenDocument(nullptr, text, 0));
    }
    EXPECT_TRUE(launcher.opened.empty());
    // One box for each of the five texts. The one made of blanks counts too, unlike the empty
    // text, which fails without a box.
    EXPECT_EQ(presenter.plainBoxes.size(), 5u);
}

namespace {

// The library's entries are plain function pointers with no room for a context, so the recorder
// has to write to a global. Tests that use it clear it first.
std::vector<std::u16string> g_libraryCalls;

// Records the text, the flags and the code in one line. The flags are written as a single digit,
// which is right only for 0 to 9.
int32_t recordingHelp(intptr_t, int32_t code, const char16_t *text, int32_t flags)
{
    g_libraryCalls.push_back(std::u16string(text) + u" " + static_cast<char16_t>(u'0' + flags) +
                             u" " + (code == 35001 ? u"35001" : u"?"));
    return 0;
}

// Records nothing, so a help call that came here instead of to the text entry would be missing
// from the list.
int32_t recordingNumberHelp(intptr_t, int32_t, intptr_t, int32_t)
{
    return 0;
}

} // namespace

TEST(OpenHelpPage, BuildsTheOnlineAddress)
{
    RecordingLauncher launcher;
    // A negative number and an empty or null topic each return 0 and open nothing.
    EXPECT_EQ(OpenHelpPage(-1, u"table"), 0);
    EXPECT_EQ(OpenHelpPage(3, u""), 0);
    EXPECT_EQ(OpenHelpPage(3, nullptr), 0);
    EXPECT_TRUE(launcher.opened.empty());

    // The topic is encoded as a form value: the blank becomes + and the & becomes %26, as a bare &
    // would end the h parameter early.
    EXPECT_EQ(OpenHelpPage(3, u"table cell&x"), 1);
    OpenAskQuestionPage();
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_EQ(launcher.opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.brindlecote.example/help.php?m=3&h=table+cell%26x"
                             "&v=15.0401+Pro"));
    EXPECT_EQ(launcher.opened[1].toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.brindlecote.example/kelvarn/webemailform.php"
                             "?s=Ask+a+Question&v=15.0401+Pro"));
}

TEST(OpenHelpPage, GoesThroughTheLibraryWhileItIsLoaded)
{
    RecordingLauncher launcher;
    g_libraryCalls.clear();
    // The function table is shared by the whole program, so it is saved and put back before the
    // results are checked. Otherwise later tests would call these recorders.
    const ValidatorFunctions saved = vyxFn;
    vyxFn.VyxDisplayHelpW = recordingHelp;
    vyxFn.VyxDisplayHelp = recordingNumberHelp; // the entry that says the library is loaded
    // The result is 1 although the recorder returns 0, so it does not come from the library's
    // answer.
    EXPECT_EQ(OpenHelpPage(0, u"a"), 1);
    OpenAskQuestionPage();
    vyxFn = saved;
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_EQ(g_libraryCalls,
              (std::vector<std::u16string>{
                  u"https://www.brindlecote.example/help.php?m=0&h=a&v=15.0401+Pro 0 35001",
                  u"https://www.brindlecote.example/kelvarn/webemailform.php?s=Ask+a+Question"
                  u"&v=15.0401+Pro 0 35001"}));
}

TEST(OpenHelpPage, PrefersTheDocumentationFoldersPage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty file is enough, as only its presence matters. Its name is the topic "tables" with
    // .html added.
    QFile page(folder.filePath(QStringLiteral("tables.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    prgclass program;
    assignQString(program.runtime->documentationFolder, folder.path());
    RecordingLauncher launcher;
    EXPECT_EQ(OpenHelpPage(1, u"tables"), 1);
    // Not a plain file name: never looked for in the folder.
    EXPECT_EQ(OpenHelpPage(1, u"../tables"), 1);
    // A topic without a page in the folder falls back to the online address.
    EXPECT_EQ(OpenHelpPage(1, u"nothere"), 1);
    ASSERT_EQ(launcher.opened.size(), 3u);
    EXPECT_EQ(launcher.opened[0],
              QUrl::fromLocalFile(folder.filePath(QStringLiteral("tables.html"))));
    EXPECT_EQ(launcher.opened[1].host(), QStringLiteral("www.brindlecote.example"));
    EXPECT_EQ(launcher.opened[2].host(), QStringLiteral("www.brindlecote.example"));
}
