/*
 * Checks how target lists are read from a file, kept in order and saved, and how targets and
 * string lists are added to a list or a job. A test writes bytes into a TempFolder, reads them
 * through OpenList, which keeps the list, its options, the host and the errors together, and looks
 * at the result. Three forms are read: XML, tagged text blocks and the oldest one with a kind and
 * a colon on each line. Saving writes XML, so many tests save, read the saved file and save again,
 * then compare the bytes. RecordingHost takes the place of the user: it notes notices and
 * questions and gives answers set beforehand.
 */
#include "batchjob/batchhost.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistfile.h"
#include "batchjob/targetorder.h"
#include "batchjob/targettextpools.h"
#include "foundation/errorstorew.h"
#include "foundation/qvnodeclassw.h"
#include "model/fileinfoextraclass.h"
#include "model/httpsettings.h"
#include "model/internpool.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// Records what the reader and writer tell and ask; questions get a set answer.
class RecordingHost : public BatchHost
{
public:
    void notice(const BatchMessage &message) override
    {
        captions.push_back(message.caption);
        texts.push_back(message.text);
    }
    // Gives the set answer whatever default the caller passes, and notes the caption but not the
    // text.
    bool askYesNo(const BatchMessage &message, bool) override
    {
        captions.push_back(message.caption);
        return answer;
    }
    // 0 lets the adding go on; AddTargetFlags sets 1 to act as a cancel.
    int editTargetProperties(BatchWizTargetClass &) override { return properties; }
    void handOver(BatchWizardJobClass &job) override { job.messageCount = 0; }

    // Holds the captions of notices and questions in the order they came. texts below gets those
    // of notices alone, so an index in one need not fit the other.
    std::vector<std::u16string> captions;
    std::vector<std::u16string> texts;
    bool answer = true;
    int properties = 0;
};

StrStoreW pathOf(const std::string &path)
{
    return StrStoreW(utf8ToUtf16(path));
}

std::string readBytes(const std::string &path)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text(const StrStoreW &value)
{
    // Tests compare in UTF-8 so that a failed check prints readable text.
    return utf16ToUtf8(value.view());
}

// An open list as the program holds it. parse can be called again on the same object to see what a
// second file does to a list that is already open.
struct OpenList
{
    TargetList list;
    OpaqueOwner<batchwizclass2> options;
    RecordingHost host;
    ErrorStoreW errors;

    int parse(const std::string &path)
    {
        // Returns 0 or one of the kList codes. The errors are not emptied between calls, and a
        // store joins its texts, so after several failures error() can hold more than one message;
        // tests search in it rather than compare it.
        return parseTargetList(list, options, pathOf(path), &host, &errors);
    }
    std::string error() { return text(errors.getText()); }
};

const char *const kXmlExample = R"(<?xml version="1.0" encoding="UTF-8"?>
<vyxbatchwizardtargetlist version="8">
 <options htmlreportfilename="/data/reports/site.html" excludestrings="*/drafts/*" optionflags="131071"/>
 <target flags="1069547546" target="/data/site" dayslimit="2.5" fldepthlimit="2"/>
 <target flags="1069547668" target="http://example.com/index.html" fllimitto="http://example.com/">
  <fiec flags="0" url="http://example.com/index.html" username="bob"/>
 </target>
</vyxbatchwizardtargetlist>
)";

// The same kind of list as tagged blocks. It holds two lines with a meaning of their own:
// (default) stands for no extension list, and the request block has only what a default request
// for the address would have.
const char *const kTextExample = R"(<VYXBATCHWIZARDTARGETLIST>
VERSION=8
<OPTIONS>
HTMLREPORTFILENAME=/data/reports/site.html
EXCLUDEBEGINSTRINGS=*/drafts/*
</OPTIONS>
<TARGET>
FLAGS=1069547546
TARGET=/data/site
FLDEPTHLIMIT=2
</TARGET>
<TARGET>
FLAGS=1069547668
TARGET=http://example.com/
FLEXTENSIONS=(default)
FLEXTNOFOLLOW=exe,zip
<FIEC>
VERSION=1
FLAGS=0
URL=http://example.com/
</FIEC>
</TARGET>
</VYXBATCHWIZARDTARGETLIST>
)";

// Has an empty line, kinds padded with a space before the colon, and a line with a kind the reader
// does not know; the last one must be skipped without an error.
const char *const kOldestExample = "File: /data/site/index.html\n\nDir : /data/site/docs\n"
                                   "URL : http://example.com/\nComment: ignored\n";

// The copy of its element a target read from a list keeps; null when it keeps none.
const QvNodeClassW *keptElementOf(const Target &target)
{
    return target.displayData != nullptr ? target.displayData->keptElement : nullptr;
}

// Replaces each LF of text with lineEnd.
std::string withLineEnds(const std::string &text, const std::string &lineEnd)
{
    std::string out;
    // Only LF is replaced, so the text given must use LF alone; a CR in it would be copied through
    // and doubled.
    for (const char c : text)
        out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

} // namespace

TEST(TargetListFile, ReadsTheXmlForm)
{
    TempFolder folder;
    OpenList open;
    // An ASSERT, because the lines after it index the list and would read past its end after a
    // failed parse.
    ASSERT_EQ(open.parse(folder.write("site.lst", kXmlExample)), 0) << open.error();
    ASSERT_EQ(open.list.getInArray(), 2u);
    // List order puts addresses before folders, so the target written second in the file comes
    // first.
    const Target &url = *open.list[0];
    const Target &site = *open.list[1];
    EXPECT_EQ(text(url.text), "http://example.com/index.html");
    EXPECT_EQ(url.flags, 0x3fc00094u);
    ASSERT_NE(url.webRequest, nullptr);
    // The user name is read and kept although the request's flags are 0, which leaves the
    // credentials unused. A name alone must not turn them on.
    EXPECT_FALSE(url.usesCredentials());
    EXPECT_EQ(text(url.webRequest->credentials->userName), "bob");
    EXPECT_EQ(text(*url.limitTo), "http://example.com/");
    StrStoreW flags;
    url.getFlagsText(flags);
    EXPECT_EQ(text(flags), "UL");
    EXPECT_EQ(text(site.text), "/data/site");
    EXPECT_EQ(site.dayLimit, 2.5);
    EXPECT_EQ(site.depth, 2);
    // An attribute that is missing leaves a null pointer, not an empty list.
    EXPECT_EQ(site.followExtensions, nullptr);
    ASSERT_NE(open.options.get(), nullptr);
    EXPECT_EQ(text(open.options.get()->reportFile), "/data/reports/site.html");
    EXPECT_EQ(text(open.options.get()->excludeStrings), "*/drafts/*");
    EXPECT_EQ(open.options.get()->optionWord, 0x1ffffu);
    // Filling the list adds targets, yet a list just read counts as saved.
    EXPECT_TRUE(open.list.isUnchanged());
    EXPECT_TRUE(open.host.captions.empty()); // version 8: no notice
}

TEST(TargetListFile, ReadsTheTextForm)
{
    TempFolder folder;
    // The same list must read alike with the line ends of Unix, Windows and the old Mac.
    for (const char *lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        OpenList open;
        ASSERT_EQ(open.parse(folder.write("site.lst", withLineEnds(kTextExample, lineEnd))), 0)
            << open.error();
        ASSERT_EQ(open.list.getInArray(), 2u);
        Target &url = *open.list[0];
        EXPECT_EQ(text(url.text), "http://example.com/");
        EXPECT_EQ(url.webRequest, nullptr); // only the defaults: made when wanted
        // request() creates the missing default request and gives it the target's address.
        ASSERT_NE(url.request(), nullptr);
        EXPECT_EQ(text(url.request()->URL), "http://example.com/");
        EXPECT_EQ(url.followExtensions, nullptr);
        // The no-follow line fills the no-follow list, not the follow list.
        ASSERT_NE(url.noFollowExtensions, nullptr);
        EXPECT_EQ(text(*url.noFollowExtensions), "exe,zip");
        // The folder is at index 1 although the file names it first, as in the XML form.
        EXPECT_EQ(open.list[1]->depth, 2);
        EXPECT_EQ(text(open.options.get()->excludeStrings), "*/drafts/*");
    }
}

TEST(TargetListFile, ReadsTheOldestForm)
{
    TempFolder folder;
    for (const char *lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
        OpenList open;
        ASSERT_EQ(open.parse(folder.write("old.lst", withLineEnds(kOldestExample, lineEnd))), 0)
            << open.error();
        // Four lines have a colon, but the one with the unknown kind makes no target. The rest
        // come out as address, folder, file, the reverse of their order in the file.
        ASSERT_EQ(open.list.getInArray(), 3u);
        EXPECT_TRUE(open.list[0]->isUrl());
        EXPECT_TRUE(open.list[1]->isFolder());
        EXPECT_TRUE(open.list[2]->isFile());
        EXPECT_EQ(text(open.list[2]->text), "/data/site/index.html");
        // This form has no version, so there is the one notice about the old format and none about
        // a version number.
        ASSERT_EQ(open.host.captions.size(), 1u);
        EXPECT_EQ(open.host.captions[0], u"Tessaline: Old Format");
        // Empty list options, and no version notice.
        ASSERT_NE(open.options.get(), nullptr);
        EXPECT_TRUE(open.options.get()->reportFile.isEmpty());
    }
}

TEST(TargetListFile, VersionNotices)
{
    struct Case
    {
        std::string version;
        std::string options;
        // The expected captions in the order shown; an empty vector means that the reader must
        // stay silent.
        std::vector<std::u16string> captions;
    };
    // Version 6 gives the format notice, then one more for each of the two changed options the
    // list uses, here two. With version 7 the same exclude line gives no option notice, and
    // version 9 is announced as newer but still read. Version 8 is the one that saving writes, so
    // it says nothing.
    const Case cases[] = {
        {"6",
         "EXCLUDEBEGINSTRINGS=a\nCIBEGINSTRINGS=b\n",
         {u"Tessaline: Old Format Target List", u"Tessaline: Important Option Change",
          u"Tessaline: Important Option Change"}},
        {"6", "", {u"Tessaline: Old Format Target List"}},
        {"7", "EXCLUDEBEGINSTRINGS=a\n", {u"Tessaline: Old Format Target List"}},
        {"9", "EXCLUDEBEGINSTRINGS=a\n", {u"Tessaline: New Format Target List"}},
        {"8", "", {}},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        OpenList open;
        const std::string list = "<VYXBATCHWIZARDTARGETLIST>\nVERSION=" + c.version +
                                 "\n<OPTIONS>\n" + c.options +
                                 "</OPTIONS>\n</VYXBATCHWIZARDTARGETLIST>\n";
        ASSERT_EQ(open.parse(folder.write("v.lst", list)), 0) << open.error();
        EXPECT_EQ(open.host.captions, c.captions);
    }
}

TEST(TargetListFile, BadFilesGiveTheirCodeAndLeaveTheOpenList)
{
    TempFolder folder;
    // Ten thousand elements, none of them closed: the reader must give an error for this depth
    // instead of running out of stack.
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<a>";
    // A NUL and bytes that are no UTF-8 in the middle of the root element. (An odd length:
    // an even one with a NUL reads as UTF-16, and then as no list at all.)
    const char nulList[] = "<?xml version=\"1.0\"?>\n<vyxbatch\0wizard\xff\xfe/>\n";
    struct Case
    {
        std::string name;
        std::string bytes;
        int code;
        // For a block without its end this is the line where the block begins, not the last line
        // of the file.
        int line; // the line the error names; 0: not checked
    };
    const Case cases[] = {
        {"truncated.lst", std::string(kXmlExample).substr(0, 200), kListBadXml, 4},
        {"nested.lst", "<?xml version=\"1.0\"?>\n<vyxbatchwizardtargetlist>" + nested, kListBadXml,
         2},
        {"noroot.lst", "<?xml version=\"1.0\"?>\n<other/>\n", kListBadXml, 0},
        {"nul.lst", std::string(nulList, sizeof nulList - 1), kListBadXml, 0},
        {"oldest.lst", "File: /a.html\r\n\r\nno separator here\n", kListLineWithoutColon, 3},
        {"noend.lst", "<VYXBATCHWIZARDTARGETLIST>\nVERSION=8\n", kListTextUnended, 2},
        {"block.lst", "<VYXBATCHWIZARDTARGETLIST>\r\n<TARGET>\r\nTARGET=/x\r\n", kListBlockUnended,
         2},
        {"options.lst", "<VYXBATCHWIZARDTARGETLIST>\n\n<OPTIONS>\nCIBEGINSTRINGS=a\n",
         kListBlockUnended, 3},
        {"fiec.lst", "<VYXBATCHWIZARDTARGETLIST>\n<TARGET>\nFLAGS=4\n<FIEC>\nURL=x\n",
         kListBadRequestBlock, 4},
        {"plain.lst", "just some text\n", kListNotAList, 0},
        {"empty.lst", "", kListNotAList, 0},
        {"noxmldecl.lst", "<vyxbatchwizardtargetlist version=\"8\"/>\n", kListNotAList, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenList open;
        // A good list is opened first, so that there is something a failed read could damage.
        ASSERT_EQ(open.parse(folder.write("good.lst", kXmlExample)), 0);
        open.list[0]->setValue(&open.list, 5, Target::kValueDepth); // an unsaved edit
        // Parses into the same list. The reader must finish with the new file before it touches
        // the open one, or the edit made above would be lost.
        EXPECT_EQ(open.parse(folder.write(c.name, c.bytes)), c.code);
        EXPECT_NE(open.error().find(folder.file(c.name)), std::string::npos) << open.error();
        if (c.line > 0) {
            const std::string named = ", line " + std::to_string(c.line) + ":";
            EXPECT_NE(open.error().find(named), std::string::npos) << open.error();
        }
        EXPECT_EQ(open.list.getInArray(), 2u);
        EXPECT_EQ(open.list[0]->depth, 5);
        // The mark must survive too, or the program would let the edit go without asking to save.
        EXPECT_FALSE(open.list.isUnchanged());
    }
}

TEST(TargetListFile, NamesThatAreNoFile)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.file("dir.lst"));
    // Opening a pipe for reading waits for a writer, and none ever comes here, so a reader that
    // did not check the kind of file first would hang the test.
    ASSERT_EQ(mkfifo(folder.file("fifo.lst").c_str(), 0600), 0);
    // The link exists but what it leads to does not, so looking at the link alone would find a
    // file.
    std::filesystem::create_symlink(folder.file("missing"), folder.file("dangling.lst"));
    for (const char *name : {"dir.lst", "fifo.lst", "dangling.lst", "absent.lst"}) {
        SCOPED_TRACE(name);
        OpenList open;
        // No name here reaches the parsing: a folder, a pipe, a broken link and a missing name
        // share one code, and the error names the path.
        EXPECT_EQ(open.parse(folder.file(name)), kListUnreadable);
        EXPECT_NE(open.error().find(folder.file(name)), std::string::npos) << open.error();
    }
    // The open command says so and keeps the list.
    OpenList open;
    StrStoreW path = pathOf(folder.file("fifo.lst"));
    // The path is passed as a variable because the command empties it on failure, so that the
    // program does not go on with the name of a list it never opened.
    EXPECT_EQ(openTargetList(open.list, open.options, path, &open.host), kListUnreadable);
    EXPECT_TRUE(path.isEmpty());
    ASSERT_EQ(open.host.captions.size(), 1u);
    EXPECT_EQ(open.host.captions[0], u"Tessaline: Cannot Open Target List");
    StrStoreW missing = pathOf(folder.file("dangling.lst"));
    // For a name that leads to nothing the command returns 1, where the pipe above gave
    // kListUnreadable.
    EXPECT_EQ(openTargetList(open.list, open.options, missing, &open.host), 1);
    // Saving over a pipe is refused rather than blocking.
    ErrorStoreW errors;
    EXPECT_EQ(saveTargetListAsXml(open.list, nullptr, pathOf(folder.file("fifo.lst")), &errors),
              -2);
}

// A 300 MB page given as a list was parsed for a minute before it was refused, and a list had
// no size limit.
TEST(TargetListFile, AFileIsRefusedByItsOpeningBytesOrItsSize)
{
    TempFolder folder;
    std::string filler;
    // Runs to at least 1024 bytes past the part of the file that is looked at first, so what
    // follows the filler in the cases below lies outside that part.
    while (filler.size() < kListSniffBytes + 1024)
        filler += "<p>a paragraph of a page, not a list</p>\n";
    // The comment stands between the declaration and the root element, as in a list edited by
    // hand; the check of the opening bytes has to look past it.
    std::string xmlList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
                          "<vyxbatchwizardtargetlist version=\"8\">\n";
    std::string oldestList;
    // The XML size ends the loop, so both lists get the same number of targets. The oldest form
    // needs fewer bytes for each of them and comes out smaller.
    for (int i = 0; xmlList.size() < kListSniffBytes + 1024; ++i) {
        xmlList +=
            " <target flags=\"1069547537\" target=\"/s/p" + std::to_string(i) + ".html\"/>\n";
        oldestList += "File: /s/p" + std::to_string(i) + ".html\n";
    }
    xmlList += "</vyxbatchwizardtargetlist>\n";
    struct Case
    {
        const char *name;
        std::string bytes;
        int code;
        const char *reason;
    };
    // page.html ends with a line that would be right in the oldest form, and late.lst ends with a
    // whole list, but neither counts because the opening bytes already decide. big.lst is longer
    // than those bytes and must still be read to its end.
    const Case cases[] = {
        {"page.html", "<!DOCTYPE html>\n" + filler + "File: /s/a.html\n", kListNotAList,
         "not a target list"},
        {"page.xhtml", "<?xml version=\"1.0\"?>\n<html>\n" + filler + "</html>\n", kListNotAList,
         "not a target list"},
        {"late.lst", filler + "<VYXBATCHWIZARDTARGETLIST>\n</VYXBATCHWIZARDTARGETLIST>\n",
         kListNotAList, "not a target list"},
        {"big.lst", xmlList, 0, ""},
        {"bigoldest.lst", oldestList, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenList open;
        EXPECT_EQ(open.parse(folder.write(c.name, c.bytes)), c.code);
        // For the lists that are read the reason is empty, and an empty string is found in any
        // text, so the check passes without an error message.
        EXPECT_NE(open.error().find(c.reason), std::string::npos) << open.error();
        if (c.code == 0) {
            // The lists were built with more than 1000 targets; a smaller count would mean that
            // the reading stopped early.
            EXPECT_GT(open.list.getInArray(), 1000u);
        }
    }
    OpenList open;
    folder.write("huge.lst", "");
    // Sets the length one byte over the limit without writing the content, so the test stays
    // quick. The size alone must lead to the refusal.
    ASSERT_EQ(::truncate(folder.file("huge.lst").c_str(), kMaxListFileBytes + 1), 0);
    EXPECT_EQ(open.parse(folder.file("huge.lst")), kListTooLarge);
    EXPECT_NE(open.error().find("a target list may have 64 MB at most"), std::string::npos)
        << open.error();
    // A list of more targets than a list may hold is refused before any target is made.
    std::string many;
    // The loop includes kMaxListTargets itself and so writes one target too many: 200001 where
    // 200000 are allowed.
    for (uint32_t i = 0; i <= kMaxListTargets; ++i)
        many += "File: /" + std::to_string(i) + "\n";
    EXPECT_EQ(open.parse(folder.write("many.lst", many)), kListTooLarge);
    EXPECT_NE(
        open.error().find("the list names 200001 targets; a target list may hold 200000 at most"),
        std::string::npos)
        << open.error();
    // Neither refusal left a target behind, nor did the second take the first 200000 and stop.
    EXPECT_EQ(open.list.getInArray(), 0u);
}

TEST(TargetListFile, SavesWhatItReadsAndKeepsTheUnknown)
{
    TempFolder folder;
    const std::string withUnknown =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vyxbatchwizardtargetlist version=\"8\">\n"
        " <options cistrings=\"a*\" future=\"1\"/>\n"
        " <target flags=\"1069547537\" target=\"/s/a.html\" errors=\"3\" colour=\"red\">\n"
        "  <note>kept</note>\n </target>\n</vyxbatchwizardtargetlist>\n";
    OpenList open;
    ASSERT_EQ(open.parse(folder.write("in.lst", withUnknown)), 0) << open.error();
    // Written straight into the field, which marks nothing. The setValue call below, given the
    // list, marks it as changed, so the save has a mark to clear.
    open.list[0]->dayLimit = 2.5;
    open.list[0]->setValue(&open.list, 3, Target::kValueDepth);
    ASSERT_EQ(saveTargetListAsXml(open.list, open.options.get(), pathOf(folder.file("out.lst")),
                                  &open.errors),
              0);
    EXPECT_TRUE(open.list.isUnchanged());
    const std::string saved = readBytes(folder.file("out.lst"));
    // Three sorts of content must come through: attributes and a child the program does not know,
    // the old error count, and the two settings changed after reading. These must go into the kept
    // element without pushing out the unknown parts.
    for (const char *kept : {"future=\"1\"", "colour=\"red\"", "errors=\"3\"", "<note>kept</note>",
                             "dayslimit=\"2.5\"", "fldepthlimit=\"3\"", "version=\"8\""})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    // The input has neither of these attributes, and settings at their defaults are not written,
    // so saving must not add them.
    EXPECT_EQ(saved.find("optionflags"), std::string::npos);
    EXPECT_EQ(saved.find("flextensions"), std::string::npos);
    // rfind from position 0 can match only at the very start, so nothing, not even a byte order
    // mark, may come before the declaration.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

TEST(TargetListFile, HugeAttribute)
{
    TempFolder folder;
    // 50 MB in one attribute is below the 64 MB allowed for the file. The size of a single value
    // must not be a reason to refuse a list.
    const std::string huge(50 * 1024 * 1024, 'x');
    OpenList open;
    ASSERT_EQ(
        open.parse(folder.write("huge.lst", "<?xml version=\"1.0\"?>\n<vyxbatchwizardtargetlist>\n"
                                            "<target flags=\"1\" target=\"/" +
                                                huge + "\"/>\n</vyxbatchwizardtargetlist>\n")),
        0)
        << open.error();
    ASSERT_EQ(open.list.getInArray(), 1u);
    // The slash in front of the long run makes the one extra character.
    EXPECT_EQ(open.list[0]->text.getLength(), huge.size() + 1);
}

TEST(TargetListFile, ThousandTargetsRoundTripByteForByte)
{
    TempFolder folder;
    TargetList list;
    auto options = std::make_unique<batchwizclass2>();
    // Goes through the numbers of the string options and gives each its own text, so two options
    // swapped in writing or reading would show.
    for (int n = batchwizclass2::kReportFile; n <= batchwizclass2::kProcessOnlyStrings; ++n)
        options->setString(n, (u"option " + utf8ToUtf16(std::to_string(n))).c_str());
    options->userFunctionsFiles.setString(u"/f/one.vyx;/f/two.vyx");
    options->optionWord = 0x1ffff;
    for (int i = 0; i < 1000; ++i) {
        const std::u16string number = utf8ToUtf16(std::to_string(i));
        const uint32_t kinds[] = {Job::kAddFile, Job::kAddFolderWithSubfolders, Job::kAddUrl};
        // i % 3 chooses the kind and the text together. The address has the characters <, &, > and
        // a quotation mark, which must be escaped in an attribute and come back as they were.
        const std::u16string texts[] = {u"/site/p" + number + u".html", u"/site/d" + number,
                                        u"http://example.com/" + number + u"?a=<&>\""};
        Target *target = nullptr;
        // addTarget puts the target at its place in list order and hands it back through the last
        // argument, so the loop can go on to change it without searching the list.
        ASSERT_EQ(Job::addTarget(nullptr, &list, texts[i % 3].c_str(),
                                 kinds[i % 3] | Job::kAddNoListView, nullptr, &target),
                  Job::kAdded);
        // Every fourth target has no day limit, and saving leaves that attribute out. Many of the
        // others, such as 1 / 7.0, have no exact decimal form, so the number must be written in a
        // way that gives the same text after being read and saved again.
        target->dayLimit = i % 4 == 0 ? 0.0 : i / 7.0;
        // Gives -2 to 2. setValue raises -2 to -1, so two of five targets have no depth of their
        // own.
        target->setValue(nullptr, i % 5 - 2, Target::kValueDepth);
        target->flags |= (i % 2 ? Target::kFollowLinks : 0) | (i % 3 ? Target::kNeverValidate : 0);
        // Ends in a letter outside ASCII, which must survive the way from UTF-16 to UTF-8 and
        // back.
        target->setString(u"http://limit/\u00e9", Target::kStringLimitTo);
        // These numbers (1, 7, 13 and so on) leave 1 when divided by 3, so the three lists go to
        // folders.
        if (i % 6 == 1) {
            target->followExtensions = followExtensionsPool().intern(u"html,php");
            target->noFollowExtensions = noFollowExtensionsPool().intern(u"zip");
            target->mediaTypes = mediaTypesPool().intern(u"text/html");
        }
        if (target->isUrl()) {
            target->setString(u"Agent \"x\"", Target::kStringUserAgent);
            target->setString(u"de, en", Target::kStringAcceptLanguage);
            target->setString(u"user", Target::kStringUserName);
            target->setString(u"pa&ss", Target::kStringPassword);
            // Without this the name and password would be saved but marked as unused, as with the
            // user in the XML example.
            target->setValue(nullptr, 1, Target::kValueCredentials);
            target->webRequest->formData = new StrStoreW(u"q=1&r=\u00fc");
        }
    }
    const std::string first = folder.file("first.lst");
    ASSERT_EQ(saveTargetListAsXml(list, options.get(), pathOf(first), nullptr), 0);
    struct stat info
    {
    };
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    // Owner read and write alone. The bits are checked on a file that the save itself created, so
    // they do not come from an earlier file of that name.
    EXPECT_EQ(info.st_mode & 0777, 0600u); // the list keeps passwords

    OpenList open;
    ASSERT_EQ(open.parse(first), 0) << open.error();
    EXPECT_EQ(open.list.getInArray(), 1000u);
    const std::string second = folder.file("second.lst");
    ASSERT_EQ(saveTargetListAsXml(open.list, open.options.get(), pathOf(second), nullptr), 0);
    // The second file is written from what was read, so a setting lost, rounded or put in another
    // order on either way shows up here. Comparing two saved files does not show a setting that
    // both saves leave out.
    EXPECT_EQ(readBytes(first), readBytes(second));
}

// Each target kept a copy of the element it was read from, which cost more than the target
// itself; a copy is kept only where saving the target alone would not write the element again
// as it is, and a list round-trips byte for byte either way.
TEST(TargetListFile, AnElementIsKeptOnlyWhenSavingTheTargetWouldNotWriteItAsItIs)
{
    struct Case
    {
        const char *name;
        std::string element;
        // Whether the target must keep a copy of its element. False means that the target's own
        // fields are enough to write the same bytes again.
        bool kept;
    };
    const std::string url = "http://example.com/a.html";
    const std::string request = "  <fiec flags=\"0\" url=\"" + url + "\" />\n";
    // The rows with false follow the writer's layout exactly: one space before the element, flags
    // first and target second, and a space before the closing slash. A different order of
    // attributes, a value that is normally left out, or a request on the same line already needs a
    // copy. So does an address without its request, because saving the target alone would add one.
    const Case cases[] = {
        {"file as written", " <target flags=\"1069547537\" target=\"/s/a.html\" />\n", false},
        {"all settings as written",
         " <target flags=\"1069547665\" target=\"/s/d\" dayslimit=\"2.5\" fllimitto=\"/s/\" "
         "flextensions=\"html\" flextnofollow=\"zip\" flmimetypes=\"text/html\" "
         "fldepthlimit=\"2\" />\n",
         false},
        {"address with its request as written",
         " <target flags=\"1069547540\" target=\"" + url + "\">\n" + request + " </target>\n",
         false},
        {"unknown attribute",
         " <target flags=\"1069547537\" target=\"/s/a.html\" colour=\"red\" />\n", true},
        {"counts of an earlier version",
         " <target errors=\"3\" warnings=\"1\" flags=\"1069547537\" target=\"/s/a.html\" />\n",
         true},
        {"another attribute order", " <target target=\"/s/a.html\" flags=\"1069547537\" />\n",
         true},
        {"a setting saving leaves out",
         " <target flags=\"1069547537\" target=\"/s/a.html\" dayslimit=\"0\" />\n", true},
        {"unknown child",
         " <target flags=\"1069547537\" target=\"/s/a.html\">\n  <note>kept</note>\n </target>\n",
         true},
        {"unknown request attribute",
         " <target flags=\"1069547540\" target=\"" + url + "\">\n  <fiec flags=\"0\" url=\"" + url +
             "\" proxy=\"p\" />\n </target>\n",
         true},
        {"request on the target's line",
         " <target flags=\"1069547540\" target=\"" + url + "\"><fiec flags=\"0\" url=\"" + url +
             "\" /></target>\n",
         true},
        {"address without its request", " <target flags=\"1069547540\" target=\"" + url + "\" />\n",
         true},
    };
    // The empty options element is laid out as saving writes it, so the whole file can be compared
    // and not just the target.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vyxbatchwizardtargetlist version=\"8\">\n"
        " <options />\n";
    const std::string tail = "</vyxbatchwizardtargetlist>\n";
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = head + c.element + tail;
        OpenList open;
        ASSERT_EQ(open.parse(folder.write("in.lst", input)), 0) << open.error();
        ASSERT_EQ(open.list.getInArray(), 1u);
        // Both directions matter: a copy too many costs memory, and a copy too few loses what the
        // program does not know.
        EXPECT_EQ(keptElementOf(*open.list[0]) != nullptr, c.kept);
        ASSERT_EQ(saveTargetListAsXml(open.list, open.options.get(), pathOf(folder.file("out.lst")),
                                      nullptr),
                  0);
        const std::string saved = readBytes(folder.file("out.lst"));
        if (!c.kept) {
            // Without a copy the target is written from its fields, and the result must be the
            // input byte for byte.
            EXPECT_EQ(saved, input);
        }
        // What a copy keeps is written again, and a saved list reads and saves as it is.
        for (const char *unknown :
             {"colour=\"red\"", "errors=\"3\"", "<note>kept</note>", "proxy=\"p\""}) {
            // The text must be in the output exactly when it was in the input, so this also finds
            // content that slipped in from somewhere else.
            EXPECT_EQ(saved.find(unknown) != std::string::npos,
                      input.find(unknown) != std::string::npos)
                << unknown << "\n"
                << saved;
        }
        // A kept element may change its layout on the first save, so the input is no measure for
        // it. The saved form is: reading and saving that again must change nothing.
        OpenList again;
        ASSERT_EQ(again.parse(folder.file("out.lst")), 0) << again.error();
        ASSERT_EQ(saveTargetListAsXml(again.list, again.options.get(),
                                      pathOf(folder.file("again.lst")), nullptr),
                  0);
        EXPECT_EQ(readBytes(folder.file("again.lst")), saved);
    }

    // A long list with a few such elements among many written ones keeps copies of those
    // few only, and once saved (in list order) reads and saves as it is.
    std::string list = head;
    for (int i = 0; i < 300; ++i) {
        const std::string number = std::to_string(i);
        // Matches 7, 57, 107, 157, 207 and 257, which makes the 6 copies expected below. The other
        // 294 are addresses in the writer's own layout, and their requests hold only defaults.
        list += i % 50 == 7 ? " <target flags=\"1069547537\" target=\"/s/" + number +
                                  ".html\" colour=\"red\" />\n"
                            : " <target flags=\"1069547540\" target=\"http://example.com/" +
                                  number + "\">\n  <fiec flags=\"0\" url=\"http://example.com/" +
                                  number + "\" />\n </target>\n";
    }
    list += tail;
    auto keptCopies = [](const TargetList &targets) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < targets.getInArray(); ++i)
            count += keptElementOf(*targets[i]) != nullptr ? 1 : 0;
        return count;
    };
    OpenList open;
    ASSERT_EQ(open.parse(folder.write("long.lst", list)), 0) << open.error();
    ASSERT_EQ(open.list.getInArray(), 300u);
    EXPECT_EQ(keptCopies(open.list), 6u);
    const std::string first = folder.file("long-out.lst");
    // No options are given for either save, so the two files differ only if the targets do. The
    // first save also brings the targets into list order, which is why the input is not compared.
    ASSERT_EQ(saveTargetListAsXml(open.list, nullptr, pathOf(first), nullptr), 0);
    OpenList reread;
    ASSERT_EQ(reread.parse(first), 0) << reread.error();
    // Still six: saving a kept element must not turn it into one that can do without its copy, nor
    // make its neighbours need one.
    EXPECT_EQ(keptCopies(reread.list), 6u);
    const std::string second = folder.file("long-again.lst");
    ASSERT_EQ(saveTargetListAsXml(reread.list, nullptr, pathOf(second), nullptr), 0);
    EXPECT_EQ(readBytes(second), readBytes(first));
}

// Most addresses of a long list have a request with nothing but the defaults, which cost more
// than the target itself: such a target holds none until it is wanted, and behaves and saves
// as if it held one.
TEST(TargetListFile, AnAddressWithOnlyTheDefaultRequestHoldsNoneUntilItIsWanted)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vyxbatchwizardtargetlist version=\"8\">\n"
        " <options />\n";
    const std::string tail = "</vyxbatchwizardtargetlist>\n";
    // The request text must begin with a space, since it follows the flags attribute directly. The
    // layout is the writer's, so a target gets a request here because of its values and not
    // because its element was kept.
    auto address = [](const std::string &url, const std::string &request) {
        return " <target flags=\"1069547540\" target=\"" + url + "\">\n  <fiec flags=\"0\"" +
               request + " />\n </target>\n";
    };
    // In list order: plain, an agent of its own, another address, credentials.
    const std::string input =
        head + address("http://a.example/", " url=\"http://a.example/\"") +
        address("http://b.example/", " agent=\"Bot\" url=\"http://b.example/\"") +
        address("http://c.example/", " url=\"http://other.example/\"") +
        address("http://d.example/", " url=\"http://d.example/\" username=\"u\"") + tail;
    TempFolder folder;
    OpenList open;
    ASSERT_EQ(open.parse(folder.write("in.lst", input)), 0) << open.error();
    ASSERT_EQ(open.list.getInArray(), 4u);
    // Refers to the target inside the list, so it stays valid as long as open is not parsed into
    // again.
    Target &plain = *open.list[0];
    EXPECT_EQ(plain.webRequest, nullptr);
    // One differing value is enough to hold a request: an agent, an address other than the
    // target's, or a user name.
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_NE(open.list[i]->webRequest, nullptr) << i;

    // Saved, the list is what was read.
    ASSERT_EQ(
        saveTargetListAsXml(open.list, open.options.get(), pathOf(folder.file("out.lst")), nullptr),
        0);
    // The first target holds no request, so its fiec element must be written from the defaults and
    // the target's text.
    EXPECT_EQ(readBytes(folder.file("out.lst")), input);

    // Its texts and its order are those of the default request.
    StrStoreW agent;
    // Reading a text must answer from the defaults. The checks on webRequest further down would
    // fail if it had created a request.
    plain.getStringAux(agent, Target::kTextUserAgent);
    EXPECT_EQ(agent.view(), programUserAgent()->view());
    open.list[1]->getStringAux(agent, Target::kTextUserAgent);
    EXPECT_EQ(text(agent), "Bot");
    TargetList made;
    Target *explicitRequest = nullptr;
    ASSERT_EQ(Job::addTarget(nullptr, &made, u"http://a.example/",
                             Job::kAddUrl | Job::kAddNoListView, nullptr, &explicitRequest),
              Job::kAdded);
    ASSERT_NE(explicitRequest->webRequest, nullptr);
    // One target has a request with the defaults and the other has none, yet they must rank as
    // equal from both sides. Otherwise the same address could stand twice in a list without being
    // seen as a repeat.
    EXPECT_EQ(compareTargetsForList(&plain, explicitRequest), 0);
    EXPECT_EQ(compareTargetsForList(explicitRequest, &plain), 0);
    // Turning off what is already off is no change, so it must not create a request either.
    plain.setValue(nullptr, 0, Target::kValueCredentials);
    EXPECT_EQ(plain.webRequest, nullptr);

    // A run's copy has its own, for the address.
    std::unique_ptr<Target> copy(Target::clone(&plain, Target::kCloneForJob));
    // The copy gets a request filled with the target's address, while the source it was made from
    // still goes without.
    ASSERT_NE(copy->webRequest, nullptr);
    EXPECT_EQ(text(copy->webRequest->URL), "http://a.example/");
    EXPECT_EQ(plain.webRequest, nullptr);

    // A change makes it, and the save writes the change.
    plain.setString(u"Bot 2", Target::kStringUserAgent);
    ASSERT_NE(plain.webRequest, nullptr);
    ASSERT_EQ(
        saveTargetListAsXml(open.list, open.options.get(), pathOf(folder.file("out.lst")), nullptr),
        0);
    // The new request carries the address as well as the agent: a request made late must not be
    // written with an empty address.
    EXPECT_NE(readBytes(folder.file("out.lst")).find("agent=\"Bot 2\" url=\"http://a.example/\""),
              std::string::npos);
}

// The text of a large list goes back to the system as it is read: every form still reads each
// target whole, and a kept element still saves as it was read.
TEST(TargetListFile, ALargeListReadsWhole)
{
    constexpr int kCount = 60000; // several times the text the reader gives back at once
    auto name = [](int i) {
        // The remainder by 40 spreads the pages over many folders. The names are in no sorted
        // order in the file, so the reader has to sort them.
        return "/srv/site/section" + std::to_string(i % 40) + "/p" + std::to_string(i) + ".html";
    };
    auto url = [](int i) {
        return "http://example.com/s" + std::to_string(i % 40) + "/p" + std::to_string(i);
    };
    auto isUrl = [](int i) { return i % 3 == 2; };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<vyxbatchwizardtargetlist version=\"8\">\n <options />\n";
    std::string textForm = "<VYXBATCHWIZARDTARGETLIST>\nVERSION=8\n";
    std::string oldest;
    for (int i = 0; i < kCount; ++i) {
        const std::string target = isUrl(i) ? url(i) : name(i);
        // A few elements far apart get an attribute the program does not know: numbers 5, 1002,
        // 1999 and so on. Their copies must outlive the text they were read from, which the reader
        // has long given back by then.
        const std::string unusual = i % 997 == 5 ? " colour=\"c" + std::to_string(i) + "\"" : "";
        if (isUrl(i)) {
            xml += " <target flags=\"1069547540\" target=\"" + target + "\"" + unusual +
                   ">\n  <fiec flags=\"0\" url=\"" + target + "\" />\n </target>\n";
            textForm += "<TARGET>\nFLAGS=1069547540\nTARGET=" + target +
                        "\n<FIEC>\nVERSION=1\nFLAGS=0\nURL=" + target + "\n</FIEC>\n</TARGET>\n";
            oldest += "URL : " + target + "\n";
        } else {
            xml += " <target flags=\"1069547537\" target=\"" + target + "\"" + unusual + " />\n";
            textForm += "<TARGET>\nFLAGS=1069547537\nTARGET=" + target + "\n</TARGET>\n";
            oldest += "File: " + target + "\n";
        }
    }
    xml += "</vyxbatchwizardtargetlist>\n";
    textForm += "</VYXBATCHWIZARDTARGETLIST>\n";

    std::vector<std::string> expected;
    for (int i = 0; i < kCount; ++i)
        expected.push_back(isUrl(i) ? url(i) : name(i));
    // List order ranks by kind and folder and is not the plain order of the texts, so both sides
    // are sorted the same way before they are compared.
    std::sort(expected.begin(), expected.end());
    TempFolder folder;
    const struct
    {
        const char *name;
        // A reference, so these large texts are not copied, and its address tells below which case
        // is the XML one.
        const std::string &bytes;
    } cases[] = {{"xml.lst", xml}, {"text.lst", textForm}, {"oldest.lst", oldest}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenList open;
        ASSERT_EQ(open.parse(folder.write(c.name, c.bytes)), 0) << open.error();
        ASSERT_EQ(open.list.getInArray(), static_cast<uint32_t>(kCount));
        std::vector<std::string> read;
        for (uint32_t i = 0; i < open.list.getInArray(); ++i)
            read.push_back(text(open.list[i]->text));
        std::sort(read.begin(), read.end());
        // Compared as a truth value, because EXPECT_EQ would print parts of two vectors of 60000
        // names on a failure.
        EXPECT_TRUE(read == expected);
        // Only the XML form has elements to keep, so the rest of the loop is for that case.
        if (&c.bytes != &xml)
            continue;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < open.list.getInArray(); ++i)
            kept += keptElementOf(*open.list[i]) != nullptr ? 1 : 0;
        // Rounds up: (60000 - 5 + 996) / 997 is 60991 / 997, which gives 61, for the numbers 5,
        // 1002 and on to 59825.
        EXPECT_EQ(kept, static_cast<uint32_t>((kCount - 5 + 996) / 997));
        // Saved in list order, the list reads back and saves as it is.
        const std::string saved = folder.file("saved.lst");
        ASSERT_EQ(saveTargetListAsXml(open.list, open.options.get(), pathOf(saved), nullptr), 0);
        const std::string bytes = readBytes(saved);
        for (int i = 5; i < kCount; i += 997) {
            // The closing quotation mark is part of the search, so c5 is not found in a longer
            // number that starts with 5.
            EXPECT_NE(bytes.find(" colour=\"c" + std::to_string(i) + "\""), std::string::npos) << i;
        }
        OpenList again;
        ASSERT_EQ(again.parse(saved), 0) << again.error();
        ASSERT_EQ(saveTargetListAsXml(again.list, again.options.get(),
                                      pathOf(folder.file("again.lst")), nullptr),
                  0);
        EXPECT_EQ(readBytes(folder.file("again.lst")), bytes);
    }
}

TEST(TargetListFile, SaveAsksBeforeOverwritingAnotherFile)
{
    TempFolder folder;
    const std::string other = folder.write("other.lst", "keep me");
    TargetList list;
    RecordingHost host;
    // Left at false to the end of the test, so a later save that asked would not go through.
    host.answer = false;
    // The answer No gives 1, and the file must be untouched, which means that it is not opened for
    // writing before the question.
    EXPECT_EQ(
        saveTargetList(list, nullptr, pathOf(other), StrStoreW(u"/current.lst"), &host, nullptr),
        1);
    EXPECT_EQ(readBytes(other), "keep me");
    EXPECT_EQ(host.captions, std::vector<std::u16string>{u"Tessaline: File Already Exists"});
    // The file being saved is the open list's own, so there is no question. A 0 in spite of the
    // set answer No proves it.
    EXPECT_EQ(saveTargetList(list, nullptr, pathOf(other), pathOf(other), &host, nullptr), 0);
    // An empty path is refused with -1 and no file is written.
    EXPECT_EQ(saveTargetList(list, nullptr, StrStoreW(), StrStoreW(), &host, nullptr), -1);
}

TEST(BatchWizardJobClass, AddTargetFlags)
{
    TargetList list;
    RecordingHost host;
    Target *added = nullptr;
    // A missing list gives -1 and a missing text -2. The cast is needed because addTarget also
    // takes a request pointer, and a bare nullptr would fit both.
    EXPECT_EQ(Job::addTarget(nullptr, nullptr, u"/a", Job::kAddFile, &host), -1);
    EXPECT_EQ(Job::addTarget(nullptr, &list, static_cast<const char16_t *>(nullptr), Job::kAddFile,
                             &host),
              -2);
    EXPECT_EQ(Job::addTarget(nullptr, &list, u"/s/a.html", Job::kAddFile | Job::kAddNoListView,
                             &host, &added),
              Job::kAdded);
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(list.isUnchanged());
    // The same text and kind as before is found in the list and not added. The box flag turns this
    // into a message to the host.
    EXPECT_EQ(Job::addTarget(nullptr, &list, u"/s/a.html",
                             Job::kAddFile | Job::kAddDuplicateBox | Job::kAddNoListView, &host,
                             &added),
              Job::kDuplicate);
    // The pointer still held the first target from the call above. It must be cleared, or a caller
    // would take the old target for a new one.
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(host.texts.back(), u"Can't add the target \"/s/a.html\" because it already exists.");
    // Without the check the repeat goes in, so the list now has the same file twice.
    EXPECT_EQ(Job::addTarget(nullptr, &list, u"/s/a.html",
                             Job::kAddFile | Job::kAddNoDuplicateCheck | Job::kAddNoListView,
                             &host),
              Job::kAdded);
    EXPECT_EQ(list.getInArray(), 2u);
    // A folder gets I from the wizard default (no program: the default options).
    EXPECT_EQ(Job::addTarget(nullptr, &list, u"/s",
                             Job::kAddFolder | Job::kAddAutoSubfolders | Job::kAddNoListView, &host,
                             &added),
              Job::kAdded);
    // The subfolder setting came from the default options, since the call itself did not name it.
    // Following links stays off.
    EXPECT_TRUE(added->flags & Target::kSubfolders);
    EXPECT_FALSE(added->flags & Target::kFollowLinks);
    // A web request is asked about first; a cancel drops it.
    host.properties = 1;
    auto *request = new fileinfoextraclass();
    request->URL.setString(u"http://example.com/");
    EXPECT_EQ(Job::addTarget(nullptr, &list, request,
                             Job::kAddWebRequest | Job::kAddAskProperties | Job::kAddNoListView,
                             &host),
              Job::kCancelled);
    // Two files and a folder; the cancelled request has added nothing.
    EXPECT_EQ(list.getInArray(), 3u);
    // Inserted in list order: addresses, folders, files.
    EXPECT_EQ(Job::addTarget(nullptr, &list, u"http://example.com/",
                             Job::kAddUrl | Job::kAddNoListView, &host),
              Job::kAdded);
    // The address was added last and yet is first: a target goes in at its place in list order,
    // not at the end.
    EXPECT_TRUE(list[0]->isUrl());
    EXPECT_TRUE(list[1]->isFolder());
}

TEST(BatchWizardJobClass, JobStringLists)
{
    Job job;
    // Parts are split at semicolons and trimmed, and empty ones are dropped: the five parts here
    // leave a* and b.
    job.setJobStringList(Job::kExcludeList, u" a* ;; b ;");
    ASSERT_EQ(job.excludeStrings.getInArray(), 2u);
    EXPECT_EQ(job.excludeStrings.entry(0)->text().view(), u"a*");
    EXPECT_EQ(job.excludeStrings.entry(1)->text().view(), u"b");
    job.setJobStringList(Job::kExcludeList, u"c");
    EXPECT_EQ(job.excludeStrings.getInArray(), 3u); // appended

    // An empty list matches no target at all, while a lone star matches any text.
    job.setJobStringList(Job::kCaseInsensitiveList, u"");
    EXPECT_FALSE(job.matchesTargetStrings(u"http://EXAMPLE.com/"));
    job.setJobStringList(Job::kCaseInsensitiveList, u"*");
    EXPECT_TRUE(job.matchesTargetStrings(u"anything"));
    // This list is replaced, not appended to as the exclude list is. If the star from before were
    // still there, the count would be 3 and the other host below would match.
    job.setJobStringList(Job::kCaseInsensitiveList, u"http://example.com/*;; /Site/*");
    EXPECT_EQ(job.ciTargetStrings.getInArray(), 2u);
    EXPECT_EQ(job.ciTargetStrings[1]->view(), u" /Site/*"); // not trimmed
    EXPECT_TRUE(job.matchesTargetStrings(u"HTTP://EXAMPLE.COM/page.html"));
    // The scheme agrees but the host does not; a pattern has to fit from its start, not just
    // somewhere in the text.
    EXPECT_FALSE(job.matchesTargetStrings(u"http://other.com/"));
    EXPECT_FALSE(job.reportFlags & Job::kNoTargetCaseInsensitive);
}

TEST(HeadlessHost, LogsNoticesAndTakesDefaultAnswers)
{
    TempFolder folder;
    std::vector<std::u16string> lines;
    // The function keeps a reference to lines, which is declared first and so outlives the host.
    HeadlessHost host([&lines](const std::u16string &line) { lines.push_back(line); });
    TargetList list;
    OpaqueOwner<batchwizclass2> options;
    // The error store may be null; the notice about the old format still goes to the host, which
    // makes one log line of it.
    ASSERT_EQ(parseTargetList(list, options, pathOf(folder.write("old.lst", kOldestExample)), &host,
                              nullptr),
              0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].rfind(u"Tessaline: Old Format: Old file format detected. This target list", 0),
        0u);
    // A notice can have several lines for a message box; in the log it must stay on one.
    EXPECT_EQ(lines[0].find(u'\n'), std::u16string::npos);

    const std::string other = folder.write("other.lst", "keep me");
    // With no current list the existing file counts as another one, so the save asks. Nobody can
    // answer, the default No is taken, and the file stays as it was.
    EXPECT_EQ(saveTargetList(list, nullptr, pathOf(other), StrStoreW(), &host, nullptr), 1);
    EXPECT_EQ(readBytes(other), "keep me");
    // The question is logged with the answer that was taken, so a log shows why nothing was saved.
    EXPECT_NE(lines.back().find(u"Overwrite? [No]"), std::u16string::npos);
}

// A list in random order with repeated targets: read into list order in one pass, the forms
// that keep repeats keep them in the file's order (so a save and a reload keep it too), and
// the oldest form keeps only the first, as adding by hand does.
TEST(TargetListFile, ARandomOrderListIsReadIntoListOrderKeepingRepeatsInFileOrder)
{
    TempFolder folder;
    // Page numbers in a scrambled order; every fifth page is named three times.
    std::vector<int> pages;
    for (int i = 0; i < 200; ++i)
        pages.push_back((i * 73) % 200);
    struct Entry
    {
        int page;
        int errors; // tells repeats apart: the entry's place in the file
    };
    std::vector<Entry> entries;
    // The 40 pages divisible by 5 get three entries and the other 160 get one, which makes 280
    // entries for 200 pages.
    for (int page : pages)
        for (int copy = 0; copy < (page % 5 == 0 ? 3 : 1); ++copy)
            entries.push_back({page, static_cast<int>(entries.size())});
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<vyxbatchwizardtargetlist version=\"8\">\n";
    std::string textForm = "<VYXBATCHWIZARDTARGETLIST>\nVERSION=8\n";
    std::string oldest;
    for (const Entry &e : entries) {
        const std::string name = "/s/p" + std::to_string(e.page) + ".html";
        // The error count serves as a label: it has no part in the order of the targets, so it can
        // show which of several equal ones came first in the file.
        xml += " <target flags=\"1069547537\" errors=\"" + std::to_string(e.errors) +
               "\" target=\"" + name + "\"/>\n";
        textForm += "<TARGET>\nTARGET=" + name +
                    "\nFLAGS=1069547537\nERRORS=" + std::to_string(e.errors) + "\n</TARGET>\n";
        oldest += "File: " + name + "\n";
    }
    xml += "</vyxbatchwizardtargetlist>\n";
    textForm += "</VYXBATCHWIZARDTARGETLIST>\n";

    // tagged: the entries' places survived (a save keeps counts only of a checked target,
    // but the XML form's elements whole).
    auto check = [&](const TargetList &list, bool keepsRepeats, bool tagged) {
        // The oldest form drops repeats, so it must end up with 200 targets where the others have
        // 280.
        ASSERT_EQ(list.getInArray(), keepsRepeats ? entries.size() : pages.size());
        // Written as i + 1 < count because the count is unsigned: count - 1 would wrap round to a
        // huge number for an empty list.
        for (uint32_t i = 0; i + 1 < list.getInArray(); ++i) {
            const int order = compareTargetsForList(list[i], list[i + 1]);
            ASSERT_LE(order, 0) << "at " << i;
            // Repeats follow the file: the earlier entry first.
            if (order == 0 && keepsRepeats && tagged) {
                // Strictly less, so equal targets must stand in file order. A sort that does not
                // keep the order of equal ones would fail here.
                EXPECT_LT(list[i]->errors, list[i + 1]->errors) << text(list[i]->text);
            }
            if (!keepsRepeats) {
                // The order is not above 0 by now, so a value other than 0 means that each target
                // comes strictly before the next and no repeat is left.
                EXPECT_NE(order, 0) << text(list[i]->text);
            }
        }
    };
    struct Case
    {
        const char *name;
        const std::string &bytes;
        bool keepsRepeats;
    };
    const Case cases[] = {
        {"xml.lst", xml, true}, {"text.lst", textForm, true}, {"oldest.lst", oldest, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenList open;
        ASSERT_EQ(open.parse(folder.write(c.name, c.bytes)), 0) << open.error();
        // On the first read both newer forms bring their error counts along, so the labels can be
        // checked wherever repeats are kept.
        check(open.list, c.keepsRepeats, c.keepsRepeats);
        // Saved and read again, the list is the same.
        const std::string saved = folder.file(std::string("saved-") + c.name);
        ASSERT_EQ(saveTargetListAsXml(open.list, open.options.get(), pathOf(saved), nullptr), 0);
        OpenList again;
        ASSERT_EQ(again.parse(saved), 0) << again.error();
        // The saved file is XML for all three cases, and repeats are still kept. For the text form
        // the labels are gone by then, so only the order and the number of targets are checked.
        check(again.list, c.keepsRepeats, &c.bytes == &xml);
    }
}
