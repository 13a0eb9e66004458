#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/wizardoptions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string optionText(const batchwizclass &options, const batchwizclass2 *list,
                          uint32_t selector)
{
    return std::u16string(getOptionString(options, list, selector).view());
}

void expectNoText(const batchwizclass &options, const batchwizclass2 *list, uint32_t selector)
{
    try {
        getOptionString(options, list, selector);
        ADD_FAILURE() << "selector " << selector;
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"2011092700: retval is NULL");
    }
}

std::u16string written(const QvNodeClassW &root)
{
    QvNodeTextLines lines;
    root.writeNodeTree(lines, 0, 0, 65001);
    return lines.joined();
}

} // namespace

TEST(WizardOptions, ListValuesOverrideWhenNotEmpty)
{
    batchwizclass options;
    options.setString(u"/wide/report.html", batchwizclass::kSetHtmlReportFile);
    options.setString(u"/wide/style.css", batchwizclass::kSetReportStyleSheet);
    batchwizclass2 list;

    EXPECT_EQ(optionText(options, &list, kOptionReportFile | kOptionListOverride),
              u"/wide/report.html");
    list.setString(batchwizclass2::kReportFile, u"/list/report.html");
    EXPECT_EQ(optionText(options, &list, kOptionReportFile | kOptionListOverride),
              u"/list/report.html");
    EXPECT_EQ(optionText(options, &list, kOptionReportFile), u"/wide/report.html");
    EXPECT_EQ(optionText(options, nullptr, kOptionReportFile | kOptionListOverride),
              u"/wide/report.html");
    EXPECT_EQ(optionText(options, &list, kOptionStyleSheetFile | kOptionListOverride),
              u"/wide/style.css");
    EXPECT_EQ(optionText(options, &list, kOptionListReportFile), u"/list/report.html");
}

TEST(WizardOptions, ListSelectorsNeedListOptions)
{
    batchwizclass options;
    batchwizclass2 list;
    list.setString(batchwizclass2::kProcessOnlyStrings, u"*.html");
    const uint32_t listSelectors[] = {kOptionListReportFile,
                                      kOptionListStyleSheetFile,
                                      kOptionListExcludeStrings,
                                      kOptionListFooterFile,
                                      kOptionListCaseInsensitiveStrings,
                                      kOptionListExcludeLinkStrings,
                                      kOptionListCheckOnlyLinkStrings,
                                      kOptionListProcessOnlyStrings};
    for (uint32_t selector : listSelectors) {
        expectNoText(options, nullptr, selector);
        EXPECT_NO_THROW(getOptionString(options, &list, selector)) << selector;
    }
    EXPECT_EQ(optionText(options, &list, kOptionListProcessOnlyStrings), u"*.html");
    for (uint32_t unknown : {0x0u, 0x2u, 0x8000u, 0x3u | 0x4u})
        expectNoText(options, &list, unknown);
}

TEST(WizardOptions, SetOptionStringAppliesEveryBit)
{
    batchwizclass options;
    batchwizclass2 list;
    setOptionString(options, &list, u"/r.html", kSetReportFile | kSetListReportFile);
    EXPECT_EQ(options.htmlReportFile.view(), u"/r.html");
    EXPECT_EQ(list.reportFile.view(), u"/r.html");
    setOptionString(options, nullptr, u"a;b", kSetCaseInsensitiveStrings | kSetListExcludeStrings);
    EXPECT_EQ(options.defaultTargetStrings.view(), u"a;b");
    EXPECT_TRUE(list.excludeStrings.isEmpty());
    setOptionString(options, nullptr, u"/s.css", kSetReportStyleSheet);
    EXPECT_EQ(optionText(options, nullptr, kOptionReportStyleSheet), u"/s.css");
    setOptionString(options, nullptr, u"/no/such/report.html", kSetLastReportFile);
    EXPECT_FALSE(options.lastReportExists);
    setOptionString(options, nullptr, u"/tmp", kSetLastReportFile);
    EXPECT_TRUE(options.lastReportExists);
}

TEST(WizardOptions, UserFunctionsFilesFollowTheList)
{
    batchwizclass options;
    options.userFunctionsFiles.setString(u"/wide.vyx");
    batchwizclass2 list;
    EXPECT_EQ(userFunctionsFilesFor(options, nullptr).view(), u"/wide.vyx");
    EXPECT_EQ(userFunctionsFilesFor(options, &list).view(), u""); // even when empty
}

TEST(WizardOptions, ToolDescriptionsAndAssign)
{
    batchwizclass options;
    const std::u16string names[] = {u"Error",       u"Validate",     u"Uppercase", u"Lowercase",
                                    u"Remove tags", u"Convert file", u"Template",  u"Link check",
                                    u"Spell check", u"Quote",        u"HTML Tidy", u"HTML Tidy",
                                    u"Error"};
    for (int tool = 0; tool <= 12; ++tool) {
        options.tool = tool;
        StrStoreW out;
        options.getToolDescription(out);
        EXPECT_EQ(out.view(), names[tool]) << tool;
    }

    batchwizclass copy;
    options.tool = 7;
    options.Flags2 = 0x1234;
    options.setString(u"/last.html", batchwizclass::kSetLastReportFile);
    options.userFunctionsFiles.setString(u"/f.vyx");
    prepareForJob(options, kPrepareReportBuffer, -1);
    copy.assign(options);
    EXPECT_EQ(copy.tool, 7);
    EXPECT_EQ(copy.Flags2, 0x1234u);
    EXPECT_TRUE(copy.lastReportFile.isEmpty());
    EXPECT_TRUE(copy.userFunctionsFiles.isEmpty());
    EXPECT_EQ(copy.reportBuffer, nullptr);
    ASSERT_NE(options.reportBuffer, nullptr);
}

TEST(WizardOptions, SubtypeIndexWithoutLibrary)
{
    batchwizclass options;
    options.subtypeIndex = 5;
    prepareForJob(options, kPrepareSubtypeIndex, -1);
    EXPECT_EQ(options.subtypeIndex, -1);
}

TEST(batchwizclass2, TextsAndTheirNumbers)
{
    batchwizclass2 list;
    for (int n = 1; n <= 8; ++n) {
        const std::u16string value = u"text" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        list.setString(n, value.c_str());
        EXPECT_EQ(list.getString(n).view(), value);
    }
    list.setString(9, u"ignored");
    list.setString(1, nullptr);
    EXPECT_EQ(list.getString(1).view(), u"text1");
    for (int n : {0, 9, -1}) {
        try {
            list.getString(n);
            ADD_FAILURE() << n;
        } catch (const Exception &caught) {
            EXPECT_EQ(caught.message(), u"batchwizclass2::getString(): bad stringtoget");
        }
    }
}

TEST(batchwizclass2, ChangedTextMarksTheOpenListChanged)
{
    prgclass program;
    auto &targets = program.runtime->currentTargetList.make();
    batchwizclass2 list;
    list.setString(batchwizclass2::kExcludeStrings, u"a*");
    targets.setUnchanged(true);
    list.setString(batchwizclass2::kExcludeStrings, u"a*");
    EXPECT_TRUE(targets.isUnchanged());
    list.setString(batchwizclass2::kExcludeStrings, u"b*");
    EXPECT_FALSE(targets.isUnchanged());
}

TEST(batchwizclass2, OptionsElementKeepsWhatItDoesNotKnow)
{
    QvNodeClassW read;
    ASSERT_EQ(read.loadNodeTreeFromText(
                  u"<options htmlreportfilename=\"/r.html\" future=\"yes\" cistrings=\"x*\" "
                  u"functionsfilename=\"/f.vyx\" optionflags=\"131071\"/>",
                  QvNodeClassW::kReadDocumentStart | QvNodeClassW::kReadToEnd),
              2);
    const QvNodeClassW *element = read.findChildTag(u"options", QvNodeClassW::kExact);
    ASSERT_NE(element, nullptr);
    batchwizclass2 list;
    list.loadFromNode(*element);
    EXPECT_EQ(list.reportFile.view(), u"/r.html");
    EXPECT_EQ(list.caseInsensitiveStrings.view(), u"x*");
    EXPECT_EQ(list.userFunctionsFiles.view(), u"/f.vyx");
    EXPECT_EQ(list.optionWord, 0x1ffffu);

    batchwizclass2 copy;
    copy.assign(list);
    copy.setString(batchwizclass2::kReportFile, u"");
    copy.setString(batchwizclass2::kExcludeStrings, u"tmp*");
    QvNodeClassW root;
    root.addAttribute(u"vyxbatchwizardtargetlist", QvNodeClassW::kNameWide, nullptr,
                      QvNodeClassW::kAttrNoValue);
    copy.saveToNode(root);
    const std::u16string text = written(root);
    EXPECT_NE(text.find(u"future=\"yes\""), std::u16string::npos)
        << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"excludestrings=\"tmp*\""), std::u16string::npos);
    EXPECT_NE(text.find(u"optionflags=\"131071\""), std::u16string::npos);
    EXPECT_EQ(text.find(u"htmlreportfilename"), std::u16string::npos);

    batchwizclass2 plain;
    QvNodeClassW root2;
    root2.addAttribute(u"vyxbatchwizardtargetlist", QvNodeClassW::kNameWide, nullptr,
                       QvNodeClassW::kAttrNoValue);
    plain.saveToNode(root2);
    EXPECT_EQ(written(root2).find(u"optionflags"), std::u16string::npos);
}
