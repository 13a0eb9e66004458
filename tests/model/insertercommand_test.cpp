#include "appfakes/recordinglauncher.h"
#include "model/insertercommand.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Command
{
    Command(const char16_t *program, const char16_t *params, int32_t flags = 0)
    {
        extra.shellexecute = program ? new StrStoreW(program) : nullptr;
        extra.shellparams = params ? new StrStoreW(params) : nullptr;
        extra.shellflags = flags;
    }
    ticlass::tiextraclass extra;
};

} // namespace

TEST(InserterCommand, ValuesStayWholeArguments)
{
    const StrStoreW document(u"/home/me/My Site/a \"b\" & c;rm -rf ~.html");
    const StrStoreW selection(u"$(touch x) `y` 'z'");
    const InserterPlaceholder documentValue{&document, u"used %1 but no current document"};
    const InserterPlaceholder selectionValue{&selection, u"used %2 but no selection"};
    struct Case
    {
        const char16_t *params;
        QStringList arguments;
    };
    const Case cases[] = {
        {u"%1", {QString::fromStdU16String(document.view().data())}},
        {u"--file=%1 -s %2",
         {"--file=" + QString::fromStdU16String(document.view().data()), "-s",
          QString::fromStdU16String(selection.view().data())}},
        {u"\"two words\" 100%% %3 %", {"two words", "100%", "%3", "%"}},
        {u"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.params));
        Command command(u"prog", c.params);
        InserterLaunch launch;
        StrStoreW problem;
        EXPECT_TRUE(
            buildInserterLaunch(command.extra, documentValue, selectionValue, launch, problem));
        EXPECT_EQ(launch.target, "prog");
        EXPECT_EQ(launch.arguments, c.arguments);
        EXPECT_TRUE(problem.isEmpty());
    }
}

TEST(InserterCommand, ReportsMissingValuesAndFiles)
{
    TempFolder folder;
    const StrStoreW existing(utf8ToUtf16(folder.write("page.html", "x")));
    const StrStoreW missing(utf8ToUtf16(folder.path() + "/" + std::string(80, 'm') + ".html"));
    const InserterPlaceholder noDocument{nullptr, u"used %1 but no current document"};
    const InserterPlaceholder noSelection{nullptr, u"used %2 but no selection"};
    struct Case
    {
        const char16_t *params;
        InserterPlaceholder document;
        InserterPlaceholder selection;
        std::string problem;
    };
    const std::string shortened = "file does not exist: ..." + std::string(52, 'm') + ".html";
    const Case cases[] = {
        {u"%1", noDocument, noSelection, "used %1 but no current document"},
        {u"%1 %2", noDocument, noSelection, "used %2 but no selection"}, // the last one wins
        {u"%1", {&existing, u""}, noSelection, ""},
        {u"%1", {&missing, u""}, noSelection, shortened},
        {u"%1 %2", {&missing, u""}, {&existing, u""}, shortened},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.params));
        Command command(u"prog", c.params, ticlass::tiextraclass::kPathsMustExist);
        InserterLaunch launch;
        StrStoreW problem;
        EXPECT_EQ(buildInserterLaunch(command.extra, c.document, c.selection, launch, problem),
                  c.problem.empty());
        EXPECT_EQ(utf16ToUtf8(problem.view()), c.problem);
    }
}

TEST(InserterCommand, StartsProgramsOpensDocumentsAndAddresses)
{
    TempFolder folder;
    const std::string page = folder.write("page.html", "x");
    RecordingLauncher launcher;
    EXPECT_TRUE(startInserterLaunch({"xdg-open", {"/w/a b.html"}}));
    EXPECT_TRUE(startInserterLaunch({"https://example.org/?q=1", {}}));
    EXPECT_TRUE(startInserterLaunch({QString::fromStdString(page), {}}));
    EXPECT_FALSE(startInserterLaunch({"", {}}));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, "xdg-open");
    EXPECT_EQ(launcher.started[0].second, QStringList{"/w/a b.html"});
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_EQ(launcher.opened[0], QUrl("https://example.org/?q=1"));
    EXPECT_EQ(launcher.opened[1], QUrl::fromLocalFile(QString::fromStdString(page)));
}
