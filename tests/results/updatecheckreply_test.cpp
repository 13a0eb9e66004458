/*
 * Feeds made-up server replies to the update check code and compares what comes out: the request's
 * flag word and address, the split lines, the boxes, the opened pages and the announced update.
 * Reply tests hand their lines to processUpdateCheckReply, which works through them in order and
 * calls a RecordingHost in place of a user interface. The host keeps a copy of what it was shown
 * and plays back scripted answers, so one test can follow a whole reply. The quick reply is a
 * different format, a single string with markers before a separator, and is parsed without a host.
 */
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "platform/utf.h"
#include "results/updatecheckreply.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string text(const StrStoreW &value)
{
    return utf16ToUtf8(value.view());
}

// Records what a reply does; questions take the scripted answers (Yes without one).
class RecordingHost : public UpdateReplyHost
{
public:
    struct Shown
    {
        Box kind;
        std::string text;
        std::string footer;
        std::string instruction;
        std::string expanded;
        uint32_t flags;
    };

    // The extras belong to the reply being processed and come back by reference for its next box.
    // That is why the copy is taken first and the one-shot parts are emptied afterwards: the other
    // way round, a footer meant for this box would be recorded as empty.
    int showBox(Box kind, const StrStoreW &value, QvTDInfo &extras) override
    {
        boxes.push_back({kind, text(value), extras.footerText ? text(*extras.footerText) : "",
                         text(extras.instruction),
                         extras.expandedText ? text(*extras.expandedText) : "", extras.flags});
        // What the message box does with the extras for the next box only.
        if (extras.flags & QvTDInfo::kOneShotFooter) {
            extras.footer().setString(u"");
            extras.flags &= ~QvTDInfo::kOneShotFooter;
        }
        if (extras.flags & QvTDInfo::kOneShotInstruction) {
            extras.instruction.setString(u"");
            extras.flags &= ~QvTDInfo::kOneShotInstruction;
        }
        if (extras.flags & QvTDInfo::kOneShotExpandedText) {
            extras.expanded().setString(u"");
            extras.flags &= ~QvTDInfo::kOneShotExpandedText;
        }
        // Information and error boxes return before the answers are touched, so a test scripts one
        // answer per question and need not count the other boxes.
        if (kind != Box::Question)
            return IDOK;
        if (answers.empty())
            return IDYES;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void openAddress(const StrStoreW &address) override { opened.push_back(text(address)); }
    void showStatus(const StrStoreW &value, uint32_t flags) override
    {
        statuses.push_back(text(value) + "|" + std::to_string(flags));
    }
    // Counts the replies that got as far as being processed; an empty reply must leave it at 0.
    void replyStarted() override { ++starts; }

    std::vector<Shown> boxes;
    std::vector<std::string> opened;
    std::vector<std::string> statuses;
    std::deque<int> answers;
    int starts = 0;
};

// Each literal stands for one line that is already split off, so tests using this skip
// updateReplyLines and its line break rules.
std::vector<std::u16string> lines(std::initializer_list<const char *> texts)
{
    std::vector<std::u16string> all;
    for (const char *line : texts)
        all.push_back(utf8ToUtf16(line));
    return all;
}

} // namespace

TEST(UpdateCheckRequest, FlagWordByOrigin)
{
    struct Case
    {
        const char *origin;
        uint32_t flags;
        UpdateCheckSender sender;
        bool autoUpdate;
        uint32_t word;
    };
    // The toolbar row is the plain word, 0xa80. Against it the Help menu adds 4, the About box 8,
    // kQueued 0x40 and kQueuedAsk 0x60. The forced row with automatic updates on gives 0xa80 +
    // 0x43 + 0x10000 = 0x10ac3, and the quick reply gives 0xa80 + 0x8000 + 0x10000 = 0x18a80.
    const Case cases[] = {
        {"Help menu", 0, UpdateCheckSender::HelpMenu, false, 0xa84},
        {"toolbar", 0, UpdateCheckSender::None, false, 0xa80},
        {"About box", 0, UpdateCheckSender::AboutBox, false, 0xa88},
        {"-CheckForUpdates", UpdateCheckFlags::kQueuedAsk, UpdateCheckSender::None, false, 0xae0},
        {"-CheckForUpdates2", UpdateCheckFlags::kQueued, UpdateCheckSender::None, false, 0xac0},
        {"-CheckForUpdates3", UpdateCheckFlags::kQueuedForced, UpdateCheckSender::None, true,
         0x10ac3},
        {"quick reply", UpdateCheckFlags::kQuiet, UpdateCheckSender::None, true, 0x18a80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(updateCheckFlagWord(c.flags, c.sender, c.autoUpdate), c.word);
    }
}

TEST(UpdateCheckRequest, AddressKeysInOrder)
{
    // The server address may end in a slash or not; the path follows after exactly one. In the
    // configuration version a space becomes + and & becomes %26, since a bare & would start a new
    // key. The flag word is written in decimal, so 0xac3 appears as 2755.
    EXPECT_EQ(text(updateCheckUrl(StrStoreW(u"https://updates.example.test/"),
                                  StrStoreW(u"cfg 1.2&x"), 0xac3)),
              "https://updates.example.test/php/updatecheck.php3?version=15.0401&configversion="
              "cfg+1.2%26x&flags=2755&force=1");
    // The top bit is set here, so the word has to be printed as unsigned: 0x80010a80 is
    // 2147551872, where a signed number would come out negative. An empty configuration version
    // keeps its key with nothing after the equals sign.
    EXPECT_EQ(text(updateCheckUrl(StrStoreW(u"https://127.0.0.1:4433"), StrStoreW(u""),
                                  0x80010a80)),
              "https://127.0.0.1:4433/php/updatecheck.php3?version=15.0401&configversion=&flags="
              "2147551872&force=0");
}

TEST(UpdateCheckReply, BoxesAndQuestions)
{
    RecordingHost host;
    host.answers = {IDNO, IDYES};
    std::optional<AnnouncedUpdate> update;
    // A GOTOURL line depends on the question before it. The first question gets No, so the news
    // page is skipped; the second gets Yes, so the download page opens. Keys match in any letter
    // case. The unknown line and the key without an equals sign show nothing, which leaves four
    // boxes from eight lines.
    processUpdateCheckReply(host, nullptr,
                            lines({"DISPLAYINFOMESSAGE=Version 15.05 is out.",
                                   "displayerrormessage=Your licence <b>expired</b>.",
                                   "DISPLAYQUESTIONMESSAGE=Open the news?",
                                   "GOTOURL=https://www.brindlecote.com/news",
                                   "DisplayQuestionMessage=Open the download page?",
                                   "GOTOURL=https://www.brindlecote.com/download", "unknown line",
                                   "DISPLAYINFOMESSAGE"}),
                            0xa80, update);
    EXPECT_EQ(host.starts, 1);
    ASSERT_EQ(host.boxes.size(), 4u);
    EXPECT_EQ(host.boxes[0].kind, UpdateReplyHost::Box::Information);
    EXPECT_EQ(host.boxes[0].text, "Version 15.05 is out.");
    EXPECT_EQ(host.boxes[1].kind, UpdateReplyHost::Box::Error);
    EXPECT_EQ(host.boxes[1].text, "Your licence <b>expired</b>.");
    EXPECT_EQ(host.boxes[1].flags & QvTDInfo::kLiveLinks, 0u) << "server texts are plain text";
    EXPECT_EQ(host.boxes[2].kind, UpdateReplyHost::Box::Question);
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://www.brindlecote.com/download"});
    EXPECT_FALSE(update.has_value());
}

TEST(UpdateCheckReply, ExtrasDressTheBoxes)
{
    RecordingHost host;
    std::optional<AnnouncedUpdate> update;
    // The doubled backslash puts a backslash and an n into the line, as a server would send them,
    // and the reply code turns the pair into a real line break. The lines are order dependent: an
    // extra applies to boxes after it, the ONCE forms to the next box only, and QVTDINFORESET
    // drops what was set so far.
    processUpdateCheckReply(
        host, nullptr,
        lines({"QVTDINFOSETFOOTERINFOONCE=First line\\nsecond line", "DISPLAYINFOMESSAGE=one",
               "DISPLAYINFOMESSAGE=two", "QVTDINFOSETFOOTERWARNING=Always\\nhere",
               "QVTDINFOSETINSTRUCTIONONCE=Only once", "QVTDINFOSETEXPANDEDTEXTONCE=More\\ntext",
               "DISPLAYINFOMESSAGE=three", "DISPLAYINFOMESSAGE=four", "QVTDINFORESET=TRUE",
               "QVTDINFOSETFOOTERINFOONCE=See https://www.brindlecote.com/news today",
               "DISPLAYINFOMESSAGE=five", "QVTDINFOSETDISPFLAGS=1", "DISPLAYINFOMESSAGE=six"}),
        0xa80, update);
    ASSERT_EQ(host.boxes.size(), 6u);
    EXPECT_EQ(host.boxes[0].footer, "First line\nsecond line");
    EXPECT_EQ(host.boxes[1].footer, "");
    EXPECT_EQ(host.boxes[2].footer, "Always\nhere");
    EXPECT_EQ(host.boxes[2].instruction, "Only once");
    EXPECT_EQ(host.boxes[2].expanded, "More\ntext");
    // The footer set without ONCE is still there for the fourth box, while the instruction and
    // expanded text set with ONCE were used up by the third.
    EXPECT_EQ(host.boxes[3].footer, "Always\nhere");
    EXPECT_EQ(host.boxes[3].instruction, "");
    EXPECT_EQ(host.boxes[3].expanded, "");
    // The maker's address becomes a link; other servers' texts never do.
    EXPECT_NE(host.boxes[4].footer.find("<a href="), std::string::npos);
    EXPECT_NE(host.boxes[4].flags & QvTDInfo::kLiveLinks, 0u);
    // The server set display flags itself just before this box, and that does not turn links on.
    EXPECT_EQ(host.boxes[5].flags & QvTDInfo::kLiveLinks, 0u);
}

TEST(UpdateCheckReply, AddressesOtherThanWebPagesAreIgnored)
{
    RecordingHost host;
    std::optional<AnnouncedUpdate> update;
    // Only the last of the five addresses is a web page. Its scheme is in capitals, so the
    // comparison must ignore case, and the address is passed on as written.
    processUpdateCheckReply(host, nullptr,
                            lines({"GOTOURL=file:///etc/passwd", "GOTOURL=javascript:alert(1)",
                                   "GOTOURL=/usr/bin/xterm", "GOTOURL=ftp://example.test/",
                                   "GOTOURL=HTTP://example.test/ok"}),
                            0xa80, update);
    EXPECT_EQ(host.opened, std::vector<std::string>{"HTTP://example.test/ok"});
}

TEST(UpdateCheckReply, AnnouncedUpdateOnlyWhenAutomaticUpdatesMayRun)
{
    const std::vector<std::u16string> reply =
        lines({"AU_DNLOADURL=https://www.brindlecote.com/setup.exe", "au_version=150501",
               "AU_DESC=Faster checks"});
    RecordingHost host;
    std::optional<AnnouncedUpdate> update;
    // The same reply is processed twice and only the flag word differs. Without 0x10000 the AU_
    // lines are ignored; with it they fill the update.
    processUpdateCheckReply(host, nullptr, reply, 0xa80, update);
    EXPECT_FALSE(update.has_value());

    processUpdateCheckReply(host, nullptr, reply, 0x10a80, update);
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(text(update->downloadUrl), "https://www.brindlecote.com/setup.exe");
    EXPECT_EQ(update->version, 150501);
    EXPECT_EQ(text(update->description), "Faster checks");

    // The update from the previous call is passed in again, so its https address and 150501 must
    // not survive. A version that does not start with a digit reads as 0.
    processUpdateCheckReply(host, nullptr,
                            lines({"AU_DNLOADURL=http://www.brindlecote.com/setup.exe",
                                   "AU_VERSION=v15"}),
                            0x10a80, update);
    EXPECT_EQ(text(update->downloadUrl), "") << "only an https address is kept";
    EXPECT_EQ(update->version, 0);
}

// A hostile reply could otherwise queue thousands of modal boxes.
TEST(UpdateCheckReply, BoxesPerReplyAreLimited)
{
    // The address comes after all 5000 box lines. It must still open, so reaching the limit
    // suppresses further boxes but does not end the reply.
    std::vector<std::u16string> reply(5000, u"DISPLAYINFOMESSAGE=again");
    reply.push_back(u"GOTOURL=https://example.test/");
    RecordingHost host;
    std::optional<AnnouncedUpdate> update;
    processUpdateCheckReply(host, nullptr, reply, 0xa80, update);
    EXPECT_EQ(host.boxes.size(), static_cast<size_t>(kMaxReplyBoxes));
    EXPECT_EQ(host.opened.size(), 1u);
}

TEST(UpdateCheckReply, LinesFromTheBytes)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // A carriage return and a line feed in either order make one break, while two equal ones make
    // two, so "a\n\nb\n" has an empty line in the middle. A break at the very end adds no line.
    // Each bad byte becomes one replacement character, and a zero byte is kept as text because the
    // length is passed separately.
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\n\rc\rd\ne", {u"a", u"b", u"c", u"d", u"e"}},
        {"a\n\nb\n", {u"a", u"", u"b"}},
        {"bad \xff\xfe bytes", {u"bad \ufffd\ufffd bytes"}},
        {std::string("nul\0inside", 10), {std::u16string(u"nul\0inside", 10)}},
        {"Zo\xc3\xab", {u"Zo\u00eb"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(updateReplyLines(c.bytes.data(), static_cast<int64_t>(c.bytes.size())),
                  c.lines);
    }
    // The size limit sits in the processing and not in the splitting: ten megabytes arrive as one
    // line, and the box then shows the first 4000 characters of the value.
    const std::string huge = "DISPLAYINFOMESSAGE=" + std::string(10 * 1024 * 1024, 'x');
    const std::vector<std::u16string> one = updateReplyLines(huge.data(), huge.size());
    ASSERT_EQ(one.size(), 1u);
    RecordingHost host;
    std::optional<AnnouncedUpdate> update;
    processUpdateCheckReply(host, nullptr, one, 0xa80, update);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text.size(), 4000u);
}

TEST(UpdateCheckReply, EmptyReplyChangesNothing)
{
    RecordingHost host;
    std::optional<AnnouncedUpdate> update;
    // Automatic updates are allowed by this word, so it is the lack of lines that keeps everything
    // untouched.
    processUpdateCheckReply(host, nullptr, {}, 0x10a80, update);
    EXPECT_EQ(host.starts, 0);
    EXPECT_FALSE(update.has_value());
}

TEST(QuickUpdateReply, MarkersBeforeTheFirstSeparator)
{
    struct Case
    {
        std::u16string reply;
        bool hasNotice;
        std::string notice;
        uint32_t flags;
        bool freeUpdate;
    };
    // The text is cut at the first "::". In ":MSGBOX:::Version" that pair begins with the marker's
    // own closing colon, so the marker is incomplete and the leftover colon goes into the notice.
    // A plain notice has flags 0x68; the two markers of the first row raise them to 0xf8. Markers
    // are case sensitive, unlike the reply keys above, and without a separator there is no notice
    // at all.
    const Case cases[] = {
        {u":MSGBOX: :BEEP: ::Version 15.05 is out", true, "Version 15.05 is out", 0xf8, false},
        {u":MSGBOX:::Version", true, ":Version", 0x68, false}, // the marker runs into "::"
        {u":FREEUPDATEAVAIL: ::Free update", true, "Free update", 0x68, true},
        {u"::Plain notice", true, "Plain notice", 0x68, false},
        {u":msgbox: ::lower case", true, "lower case", 0x68, false},
        {u"No separator here", false, "", 0, false},
        {u"", false, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.reply));
        const QuickUpdateReply reply = parseQuickUpdateReply(StrStoreW(c.reply));
        EXPECT_EQ(reply.hasNotice, c.hasNotice);
        EXPECT_EQ(text(reply.notice), c.notice);
        EXPECT_EQ(reply.statusFlags, c.flags);
        EXPECT_EQ(reply.freeUpdate, c.freeUpdate);
    }
}
