/*
 * Checks the messages that the HTML, CSS and JavaScript checkers give for small documents: their
 * number, type, position, text and category. Most tests pass a document to checkDocument and
 * inspect the messages it returns. Those that need options, counts or the outline run a Job, read
 * the result handle and free it. Line and column positions are worked out by hand from the
 * literals, so editing a document moves the expected numbers. Table-driven tests name each case
 * with SCOPED_TRACE and add the described messages to a failure.
 */
#include "vyxlibrary.h"

#include <algorithm>
#include <string>

namespace {

// Job codes: each selects the checker for a language when passed to Job or checkDocument.
constexpr int32_t kHtml = 6;
constexpr int32_t kCss = 10;
constexpr int32_t kJavaScript = 14;

const char16_t *const kPage =
    u"<!DOCTYPE html>\n"
    u"<html><head><title>t</title></head><body>\n"
    u"<foo>x</foo>\n"
    u"<p>a &bogus; b</p>\n"
    u"</body></html>";

// Tidy's numbers for the two problems of kPage.
constexpr int32_t kUnknownElement = 650;
constexpr int32_t kUnknownEntity = 651;

TEST(HtmlValidation, MessagesCarryTypeLineColumnAndCounts)
{
    Job job(kHtml);
    job.setDocument(kPage);
    int32_t result = job.run();
    ASSERT_GE(result, 0) << u8(job.errorText().c_str());
    std::vector<ReadMessage> messages = readMessages(result);
    SCOPED_TRACE(describe(messages));
    // These assertions come first because the loop below only checks messages that it meets. With
    // neither message present it would pass without testing anything.
    ASSERT_TRUE(hasMessage(messages, kUnknownElement, 3));
    ASSERT_TRUE(hasMessage(messages, kUnknownEntity, 4));
    for (const ReadMessage &message : messages) {
        if (message.id == kUnknownElement) {
            EXPECT_EQ(message.type, 1);
            EXPECT_EQ(message.column, 1);
            EXPECT_EQ(message.text, u"<foo> is not recognized!");
            // The messages about elements are those of the main list: no category.
            EXPECT_EQ(message.category, u"");
        }
        if (message.id == kUnknownEntity) {
            EXPECT_EQ(message.type, 2);
            EXPECT_EQ(message.column, 6);
        }
    }
    // The message type is used directly as the index: 1 for errors, 2 for warnings, 3 for
    // messages, 4 for comments. A type above 4 would need a longer array.
    int32_t byType[5] = {};
    for (const ReadMessage &message : messages)
        ++byType[message.type];
    VyxLibrary &lib = vyxLib();
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultErrors), byType[1]);
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultWarnings), byType[2]);
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultMessages), byType[3]);
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultComments), byType[4]);
    // Out-of-range message indexes fail cleanly.
    EXPECT_LT(lib.VyxGetInteger2EZ(result, vyx::kMsgType, 0), 0);
    // Message indexes start at 1. Index 0 above and one past the last message here both have to
    // fail, with a negative number for integers and null for strings.
    EXPECT_EQ(lib.VyxGetString2W(result, vyx::kResultMessageText,
                                 static_cast<int32_t>(messages.size()) + 1),
              nullptr);
    // The structure outline and the tag counts.
    EXPECT_GT(lib.VyxGetIntegerEZ(result, vyx::kResultOutlineLines), 4);
    EXPECT_EQ(std::u16string(lib.VyxGetString2W(result, vyx::kResultOutlineLine, 0)), u"html");
    EXPECT_EQ(lib.VyxGetInteger2EZ(result, vyx::kOutlineSourceLine, 0), 2);
    int32_t rows = lib.VyxGetIntegerEZ(result, vyx::kResultTagCountRows);
    EXPECT_GT(rows, 3);
    // The messages as XML for the clipboard.
    EXPECT_NE(lib.VyxGetString2W(result, vyx::kResultXmlLine, 0), nullptr);
    // The editor moves a message's line when its bookmark moved.
    EXPECT_EQ(lib.VyxSetInteger2(result, vyx::kMsgLine, 1, 42), 0);
    // Reading the value back shows that the write to the first message was stored in the result
    // and not merely accepted.
    EXPECT_EQ(lib.VyxGetInteger2EZ(result, vyx::kMsgLine, 1), 42);
    EXPECT_EQ(lib.VyxFreeHandle(result, 0), 0);
}

TEST(HtmlValidation, StructureAndLinksAreReadAfterTheJobIsGone)
{
    // The outline, tag counts and links are built when first read, from the text the result
    // keeps: the job handle may be freed first, as callers do.
    VyxLibrary &lib = vyxLib();
    // Declared outside the block so that it outlives the Job. What follows is read only after the
    // Job has gone out of scope.
    int32_t result = -1;
    {
        Job job(kHtml);
        job.setDocument(u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
                        u"<h1>Head</h1><p><a href=\"https://example.org/x\">x</a></p>\n"
                        u"</body></html>");
        result = job.run();
        ASSERT_GE(result, 0);
    }
    ASSERT_GT(lib.VyxGetIntegerEZ(result, vyx::kResultOutlineLines), 4);
    EXPECT_EQ(std::u16string(lib.VyxGetString2W(result, vyx::kResultOutlineLine, 0)), u"html");
    int32_t rows = lib.VyxGetIntegerEZ(result, vyx::kResultTagCountRows);
    bool counted = false;
    // The position of a tag's row is not assumed, so the rows are searched by name. The page has
    // one link, so the row for a must show exactly one start tag.
    for (int32_t row = 0; row < rows; ++row) {
        if (std::u16string(lib.VyxGetString2W(result, vyx::kResultTagName, row)) == u"a")
            counted = lib.VyxGetInteger2EZ(result, vyx::kTagCountStart, row) == 1;
    }
    EXPECT_TRUE(counted);
    // Three dependent steps: the name gives the index of the array, the index gives its length,
    // and both lead to element 0. The first two are asserted because a negative index or an empty
    // array would make the next read meaningless.
    int32_t links = lib.VyxGetInteger4EZW(result, vyx::kNamedIndex, u"links");
    ASSERT_GE(links, 0);
    ASSERT_EQ(lib.VyxGetInteger2EZ(result, vyx::kArrayLength, links), 1);
    EXPECT_EQ(u8(lib.VyxGetString4W(result, vyx::kNamedElementText, links, 0)),
              "https://example.org/x");
    lib.VyxFreeHandle(result, 0);
}

TEST(HtmlValidation, ColumnsCountUtf16UnitsAndTabsAsOne)
{
    // Tab, a letter outside the BMP (two units), then the unknown element.
    std::vector<ReadMessage> messages = checkDocument(
        kHtml, u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n\t\xE4\U0001F600<foo>x</foo>\n</body></html>");
    SCOPED_TRACE(describe(messages));
    bool found = false;
    for (const ReadMessage &message : messages) {
        if (message.id == kUnknownElement && message.line == 3) {
            // The tab is column 1, the \xE4 is column 2 and the surrogate pair takes columns 3 and
            // 4, so the element starts at 5. Counting code points instead would give 4, and
            // expanding the tab would give more.
            EXPECT_EQ(message.column, 5);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// The engine compared every attribute of a tag with every other: a tag of 100,000 attributes
// took half a minute. Those past the limit are left out of its check, and nothing else moves.
TEST(HtmlValidation, ATagsAttributesPastTheLimitAreNamedInOneMessage)
{
    constexpr int32_t kTooManyAttributes = 10010;
    // Builds distinct, valid attributes numbered from up to but not including to, for example
    // data-a0="v". Being distinct, they cause no repeated-attribute message of their own.
    const auto attributes = [](int from, int to) {
        std::u16string out;
        for (int i = from; i < to; ++i)
            out += u" data-a" + utf8ToUtf16(std::to_string(i)) + u"=\"v\"";
        return out;
    };
    // Line 3: a repeated attribute among the first thousand, then 200 more, a letter outside
    // the BMP and a line break among them; the unknown elements after the tag keep their
    // places. Line 6: exactly a thousand attributes, all checked.
    const std::u16string text =
        u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
        u"<p class=\"a\" class=\"b\"" + attributes(0, 1100) + u" title=\"\U0001F600\"\n" +
        attributes(1100, 1102) + u">\xE4<foo>x</foo></p>\n<bar>y</bar>\n<div" +
        attributes(0, 1000) + u">z</div>\n</body></html>";
    std::vector<ReadMessage> messages = checkDocument(kHtml, text);
    // The description is cut to 4000 characters so that a failure does not flood the log. Starting
    // at 0, substr also accepts a shorter text.
    SCOPED_TRACE(describe(messages).substr(0, 4000));
    int crowded = 0;
    for (const ReadMessage &message : messages) {
        if (message.id == kTooManyAttributes) {
            ++crowded;
            EXPECT_EQ(message.line, 3);
            EXPECT_EQ(message.column, 1);
            EXPECT_EQ(message.text, u"This tag has 1105 attributes; the HTML checker looked at "
                                    u"the first 1000 only.");
        }
        if (message.id == kUnknownElement && message.line == 4) {
            // Each attribute in this range takes 15 units, so two take 30. The closing bracket is
            // then column 31, the \xE4 is 32 and <foo> is 33, which is the size plus 3. A checker
            // that lost track of the omitted attributes would be off here.
            EXPECT_EQ(message.column, static_cast<int32_t>(attributes(1100, 1102).size()) + 3);
        }
        EXPECT_NE(message.line, 6) << utf16ToUtf8(message.text);
    }
    EXPECT_EQ(crowded, 1);
    EXPECT_TRUE(hasMessage(messages, kUnknownElement, 4));
    EXPECT_TRUE(hasMessage(messages, kUnknownElement, 5));
    // The repeated class is among the first attributes of the tag, so it must still be found
    // although the tag as a whole is over the limit.
    const bool repeated = std::any_of(messages.begin(), messages.end(), [](const ReadMessage &m) {
        return m.line == 3 && m.text.find(u"repeated attribute") != std::u16string::npos;
    });
    EXPECT_TRUE(repeated);
}

TEST(HtmlValidation, UserChoicesFilterAndRetypeMessages)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    ASSERT_GE(config, 0);

    // Each case changes one setting, either on the configuration or on the job, and says which of
    // the two faults of kPage should remain. setUp is a plain function pointer, so its lambdas
    // cannot capture and have to reach the library through vyxLib(). elementType is 0 where no
    // element message is expected, and is then not compared.
    struct Case
    {
        const char *name;
        void (*setUp)(int32_t config, int32_t job);
        bool unknownElement;
        bool unknownEntity;
        int32_t elementType;
    };
    const Case cases[] = {
        {"defaults", [](int32_t, int32_t) {}, true, true, 1},
        {"errors only", [](int32_t, int32_t job) {
             // Level 1 keeps only errors: <foo> is of type 1 and stays, while the entity is of
             // type 2 and drops out.
             vyxLib().VyxSetInteger(job, vyx::kJobFilterLevel, 1);
         }, true, false, 1},
        {"disabled by id", [](int32_t config, int32_t) {
             vyxLib().VyxSetInteger2(config, vyx::kCfgMessageEnabled, kUnknownElement, 0);
         }, false, true, 0},
        {"disabled by text", [](int32_t config, int32_t) {
             // The text is given in capitals although the message reads "<foo> is not
             // recognized!", so the match has to ignore case.
             vyxLib().VyxSetInteger4W(config, vyx::kCfgTextEnabled,
                                      u"<FOO> IS NOT RECOGNIZED!", 0);
         }, false, true, 0},
        {"retyped as warning", [](int32_t config, int32_t) {
             vyxLib().VyxSetInteger2(config, vyx::kCfgMessageTypeOverride, kUnknownElement, 2);
         }, true, true, 2},
        {"engine messages off", [](int32_t config, int32_t) {
             vyxLib().VyxSetFlag(config, vyx::kCfgFlagsTidyMessages, 0x1, 0);
         }, false, false, 0},
        {"beginner mode", [](int32_t, int32_t job) {
             vyxLib().VyxSetFlag(job, vyx::kJobOptions, vyx::kOptBeginnerMode, 1);
         }, true, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one configuration handle. Without this reset, a message disabled by one
        // case would still be missing in the next.
        ASSERT_NE(lib.VyxHTMLConfiguration(0, config, vyx::kCfgOpReset), 0);
        Job job(kHtml);
        job.setDocument(kPage);
        c.setUp(config, job.handle());
        int32_t result = job.run(config);
        ASSERT_GE(result, 0);
        std::vector<ReadMessage> messages = readMessages(result);
        // The messages have already been copied into the vector, so the result can go before they
        // are checked.
        lib.VyxFreeHandle(result, 0);
        SCOPED_TRACE(describe(messages));
        EXPECT_EQ(hasMessage(messages, kUnknownElement), c.unknownElement);
        EXPECT_EQ(hasMessage(messages, kUnknownEntity), c.unknownEntity);
        for (const ReadMessage &message : messages) {
            if (message.id == kUnknownElement) {
                EXPECT_EQ(message.type, c.elementType);
            }
        }
    }
    lib.VyxFreeHandle(config, 0);
}

// A page with the same unknown element on as many lines, to be checked with similar messages
// combined.
void combineSimilarOver(Job &job, int repeats)
{
    std::u16string page = u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
    for (int i = 0; i < repeats; ++i)
        page += u"<p><foo>x</foo></p>\n";
    page += u"</body></html>";
    job.setDocument(page);
    vyxLib().VyxSetFlag(job.handle(), vyx::kJobOptions2, vyx::kOpt2CombineSimilar, 0x800);
}

TEST(HtmlValidation, CombinesSimilarMessagesWhenAsked)
{
    Job job(kHtml);
    combineSimilarOver(job, 5);
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    std::vector<ReadMessage> messages = readMessages(result);
    int seen = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].id == kUnknownElement) {
            ++seen;
            EXPECT_EQ(vyxLib().VyxGetInteger2EZ(result, vyx::kMsgRepeats,
                                                static_cast<int32_t>(i + 1)),
                      4);
            // The one message says where each repeat stands: none is lost.
            EXPECT_EQ(messages[i].line, 3);
            EXPECT_EQ(messages[i].text,
                      u"<foo> is not recognized! (also at 4:4, 5:4, 6:4, 7:4)");
        }
    }
    EXPECT_EQ(seen, 1);
    // The counts are occurrences: a combined message stands for each of its repeats.
    int32_t occurrences[5] = {0, 0, 0, 0, 0};
    // Rebuilds the totals from the rows: each error or warning counts once for itself plus once
    // per repeat, so the combined <foo> row adds 1 + 4 = 5. Types other than 1 and 2 are skipped,
    // as only those two totals are compared.
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].type >= 1 && messages[i].type <= 2)
            occurrences[messages[i].type] +=
                1 +
                vyxLib().VyxGetInteger2EZ(result, vyx::kMsgRepeats, static_cast<int32_t>(i + 1));
    EXPECT_EQ(vyxLib().VyxGetIntegerEZ(result, vyx::kResultErrors), occurrences[1]);
    EXPECT_EQ(vyxLib().VyxGetIntegerEZ(result, vyx::kResultWarnings), occurrences[2]);
    EXPECT_GE(occurrences[1] + occurrences[2], 5);
    vyxLib().VyxFreeHandle(result, 0);
}

// Thousands of repeats make one row of bounded length: the first fifty places, then "...".
TEST(HtmlValidation, CombinedMessageListsAtMostFiftyPlaces)
{
    Job job(kHtml);
    combineSimilarOver(job, 2000);
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    std::vector<ReadMessage> messages = readMessages(result);
    int seen = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].id != kUnknownElement)
            continue;
        ++seen;
        EXPECT_EQ(vyxLib().VyxGetInteger2EZ(result, vyx::kMsgRepeats,
                                            static_cast<int32_t>(i + 1)),
                  1999);
        const std::u16string &text = messages[i].text;
        EXPECT_NE(text.find(u"(also at 4:4, 5:4, "), std::u16string::npos);
        EXPECT_NE(text.find(u", 53:4, ...)"), std::u16string::npos) << utf16ToUtf8(text);
        EXPECT_EQ(text.find(u"54:4"), std::u16string::npos);
    }
    EXPECT_EQ(seen, 1);
    vyxLib().VyxFreeHandle(result, 0);
}

// One small page per kind of fault: each finding of the HTML engine reaches the main list
// (no category), with the engine's text, on the faulty line; style faults inside a page are
// styles messages. A clean page gets no error or warning.
TEST(HtmlValidation, EachKindOfFaultIsReportedOnItsLine)
{
    // The markup in line3 is placed on the third line of a page that is otherwise complete.
    // Columns count from the start of that markup: in the duplicate id case the first paragraph is
    // 15 characters long, so the second starts at 16. Inside a style attribute the column is that
    // of the faulty part, so with <p style=" taking 10 characters the property name is at 11.
    struct Case
    {
        const char *name;
        const char16_t *line3;
        int32_t id; // 0: a clean page
        int32_t column;
        const char16_t *text;
        const char16_t *category;
    };
    const Case cases[] = {
        {"unknown entity", u"<p>a &foo; b</p>", kUnknownEntity, 6,
         u"unescaped & or unknown entity \"&foo\"", u""},
        {"misspelt entity", u"<p>a &copyy; b</p>", kUnknownEntity, 6,
         u"unescaped & or unknown entity \"&copyy\"", u""},
        {"bad hexadecimal reference", u"<p>a &#xZZ; b</p>", kUnknownEntity, 6,
         u"unescaped & or unknown entity \"&#x\"", u""},
        {"entity without semicolon", u"<p>a &bogus b</p>", kUnknownEntity, 6,
         u"unescaped & or unknown entity \"&bogus\"", u""},
        {"missing alt", u"<p><img src=\"a.png\"></p>", 597, 4,
         u"<img> lacks \"alt\" attribute", u""},
        {"misnested", u"<p><b><i>x</b></i></p>", 614, 7, u"replacing unexpected b with </b>",
         u""},
        {"duplicate id", u"<p id=\"d\">a</p><p id=\"d\">b</p>", 546, 16,
         u"<p> anchor \"d\" already defined", u""},
        {"stray end tag", u"<p>x</span></p>", 563, 5, u"discarding unexpected </span>", u""},
        {"unclosed element", u"<div><span>x</div>", 599, 6, u"missing </span> before </div>",
         u""},
        {"unknown attribute", u"<p foo=\"x\">y</p>", 621, 1,
         u"<p> proprietary attribute \"foo\"", u""},
        {"unknown element", u"<foo>x</foo>", kUnknownElement, 1, u"<foo> is not recognized!",
         u""},
        {"unknown property", u"<p style=\"colr: red\">x</p>", 20006, 11,
         u"\"colr\" is not a known CSS property.", u"CSS"},
        {"length without unit", u"<p style=\"width: 10\">x</p>", 20013, 18,
         u"The length \"10\" for \"width\" needs a unit such as \"px\" or \"em\".", u"CSS"},
        {"bad colour", u"<p style=\"color: #12\">x</p>", 20014, 18,
         u"\"#12\" is not a valid color for \"color\".", u"CSS"},
        {"bad keyword", u"<p style=\"display: blok\">x</p>", 20007, 20,
         u"\"blok\" is not a valid value for \"display\".", u"CSS"},
        {"clean", u"<p>a &amp; &copy; &#x41; &nbsp;<img src=\"a.png\" alt=\"\"></p>", 0, 0,
         nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReadMessage> messages = checkDocument(
            kHtml, std::u16string(u"<!DOCTYPE html>\n<html lang=\"en\"><head><meta "
                                  u"charset=\"utf-8\"><title>t</title></head><body>\n") +
                       c.line3 + u"\n</body></html>\n");
        SCOPED_TRACE(describe(messages));
        // The clean page may still get notes, whose types are above 2, but no error or warning.
        if (c.id == 0) {
            for (const ReadMessage &message : messages)
                EXPECT_GT(message.type, 2);
            continue;
        }
        const ReadMessage *found = nullptr;
        for (const ReadMessage &message : messages) {
            // The first message with the right number is the one compared. Others may follow it,
            // so the test does not limit how many messages a fault causes.
            if (message.id == c.id && !found)
                found = &message;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text, c.text);
        EXPECT_EQ(found->line, 3);
        EXPECT_EQ(found->column, c.column);
        EXPECT_EQ(found->category, c.category);
    }
}

TEST(HtmlValidation, StyleSheetsInsideMarkupAreChecked)
{
    std::vector<ReadMessage> messages = checkDocument(
        kHtml, u"<!DOCTYPE html>\n<html><head><title>t</title>\n<style>\np { colr: red; }\n"
               u"</style></head><body>\n<p style=\"width: 10\">x</p>\n</body></html>");
    SCOPED_TRACE(describe(messages));
    EXPECT_TRUE(hasMessage(messages, 20006, 4)); // unknown property, in the style element
    EXPECT_TRUE(hasMessage(messages, 20013, 6)); // length without unit, in the attribute
    for (const ReadMessage &message : messages) {
        if (message.category == u"CSS") {
            EXPECT_EQ(message.flags & 0x1, 0x1); // grouped with the styles messages
        }
    }
}

// One style sheet and the message expected from it. With an id of 0 the sheet must give no message
// whatever, and line and column are not used.
struct CssCase
{
    const char *name;
    const char16_t *sheet;
    int32_t id; // 0: no message expected
    int32_t line;
    int32_t column;
};

TEST(CssValidation, FindsSyntaxPropertyAndValueProblems)
{
    // The column shows which part is blamed. A block left open is reported at its brace (1:3), not
    // where the sheet ends. In the missing semicolon case it is the start of the second
    // declaration: background begins at column 16. An empty value is reported at its property
    // name, column 5.
    const CssCase cases[] = {
        {"clean", u"body { color: red; margin: 0 auto; }\n@media screen { p { width: 50%; } }", 0, 0, 0},
        {"unknown property", u"p {\n  colour: red;\n}", 20006, 2, 3},
        {"bad colour", u"p { color: #12; }", 20014, 1, 12},
        {"length without unit", u"p { width: 12; }", 20013, 1, 12},
        {"bad keyword", u"p { display: blok; }", 20007, 1, 14},
        {"missing colon", u"p { color red; }", 20005, 1, 5},
        {"unclosed block", u"p { color: red;\nh1 { }", 20003, 1, 3},
        {"stray brace", u"p { }\n}", 20004, 2, 1},
        {"unterminated comment", u"p { } /* open", 20001, 1, 7},
        {"unterminated string", u"p { content: \"abc\n}", 20002, 1, 14},
        {"unknown at-rule", u"@foo bar;", 20010, 1, 1},
        {"missing semicolon", u"p { color: red background: blue }", 20015, 1, 16},
        {"empty value", u"p { color: ; }", 20008, 1, 5},
        {"vendor property", u"p { -webkit-box-shadow: none; }", 20009, 1, 5},
        {"custom property", u":root { --main: 12 whatever; }", 0, 0, 0},
        {"unbalanced parenthesis", u"p { width: calc(1px + 2px; }", 20011, 1, 12},
    };
    for (const CssCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReadMessage> messages = checkDocument(kCss, c.sheet);
        SCOPED_TRACE(describe(messages));
        if (c.id == 0) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        bool found = false;
        for (const ReadMessage &message : messages) {
            // Only the first message with the expected number is compared, then the search stops.
            // The sheet may give further messages without failing the case.
            if (message.id == c.id) {
                EXPECT_EQ(message.line, c.line);
                EXPECT_EQ(message.column, c.column);
                // A style sheet's own messages are plain ones: no styles category.
                EXPECT_EQ(message.category, u"");
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(CssValidation, MalformedSelectorsAreErrors)
{
    constexpr int32_t kBadSelector = 20017;
    // The column points at the character where the selector stops making sense. In a + + b it is
    // the second plus, at 5; in a[href=] the closing bracket, at 8, where a value was due. For
    // parts left open it goes back to the start: a[href is reported at its bracket, column 2.
    struct SelectorCase
    {
        const char16_t *selector;
        int32_t column; // of the message, 0 when the selector is well formed
    };
    const SelectorCase cases[] = {
        {u"div..item", 4},
        {u"ul li::", 6},
        {u"a:", 2},
        {u"p.", 2},
        {u"#1a", 1},
        {u"ul >", 4},
        {u"> a", 1},
        {u"a + + b", 5},
        {u"a,,b", 3},
        {u"a, b,", 5},
        {u"[=x]", 1},
        {u"a[href", 2},
        {u"a[href=]", 8},
        {u"p:not()", 7},
        {u"p:not(.a", 3},
        {u"div$", 4},
        {u".a*", 3},
        {u"p 12", 3},
        {u"div.item", 0},
        {u"ul li::before", 0},
        {u"a:hover, a:focus-visible", 0},
        {u"ul > li + li ~ li", 0},
        {u"*|* svg|a |b", 0},
        {u"a[href^=\"http\"][lang|=en i] [data-x]", 0},
        {u":is(h1, h2) > a:not(.b, [hidden])", 0},
        {u"figure:has(> img)", 0},
        {u"p:nth-child(2n+1 of .x)::first-line", 0},
        {u"::-webkit-scrollbar, :-moz-focusring", 0},
        {u"* html #main.page", 0},
    };
    for (const SelectorCase &c : cases) {
        SCOPED_TRACE(u8(c.selector));
        // The selector opens the sheet, so a column in the selector is also the column in the
        // sheet. The block after it is valid and can add no message of its own.
        std::vector<ReadMessage> messages =
            checkDocument(kCss, std::u16string(c.selector) + u" { color: red; }");
        SCOPED_TRACE(describe(messages));
        if (c.column == 0) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // Exactly one message is required, so a bad selector must not set off others. The size is
        // asserted because element 0 is read next.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, kBadSelector);
        EXPECT_EQ(messages[0].type, 1);
        EXPECT_EQ(messages[0].column, c.column);
    }
    // Nested rules may begin with a combinator; keyframes take their own selectors.
    EXPECT_TRUE(checkDocument(kCss, u".card { color: red; & .title { color: blue; }\n"
                                    u"> p { margin: 0; } p { margin: 1px; } }")
                    .empty());
    EXPECT_TRUE(checkDocument(kCss, u"@keyframes pulse { from { opacity: 0; } 50%, 75% { "
                                    u"opacity: 1; } to { opacity: 0; } }")
                    .empty());
    // Only from, to and percentages pass as keyframe selectors in the sheet above, so a word such
    // as middle must be reported as a bad selector.
    std::vector<ReadMessage> messages =
        checkDocument(kCss, u"@keyframes pulse { middle { opacity: 0; } }");
    EXPECT_TRUE(hasMessage(messages, kBadSelector, 1)) << describe(messages);
    // The same inside a page, and in rules of an at-rule.
    messages = checkDocument(kHtml, u"<!DOCTYPE html>\n<html><head><title>t</title><style>\n"
                                    u"@media screen { div..item { color: red; } }\n"
                                    u"</style></head><body><p>x</p></body></html>");
    EXPECT_TRUE(hasMessage(messages, kBadSelector, 3)) << describe(messages);
    // Old pages hide their style sheet from old browsers in "<!--" and "-->": neither is a
    // selector, even right after a rule.
    messages = checkDocument(kHtml, u"<!DOCTYPE html>\n<html><head><title>t</title><style>\n"
                                    u"<!--\np { color: red; }\n-->\n"
                                    u"</style></head><body><p>x</p></body></html>");
    for (const ReadMessage &message : messages)
        EXPECT_GT(message.type, 2) << describe(messages); // notes only, no error or warning
    // The same markers directly in a style sheet job, where the closing one may come after a rule
    // or even without an opening one.
    EXPECT_TRUE(checkDocument(kCss, u"<!-- p { color: red; } --> a { color: blue; } -->").empty());
}

TEST(JavaScriptValidation, ReportsTheFirstSyntaxError)
{
    EXPECT_TRUE(checkDocument(kJavaScript, u"var a = 1;\nfunction f(x) { return x * 2; }\n").empty());
    std::vector<ReadMessage> messages =
        checkDocument(kJavaScript, u"var a = 1;\nvar b = (2 + ;\nvar c = 3;");
    SCOPED_TRACE(describe(messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, 1);
    EXPECT_EQ(messages[0].line, 2);
    EXPECT_EQ(messages[0].id, 30001);
    // Syntax the engine does not know is not called an error.
    messages = checkDocument(kJavaScript, u"const f = (x) => x * 2;\n");
    SCOPED_TRACE(describe(messages));
    // The loop accepts an empty list as well as notes or warnings about the arrow function. Only a
    // message of type 1 fails the test.
    for (const ReadMessage &message : messages) {
        EXPECT_NE(message.type, 1);
    }
}

// Regression: script errors and misspellings gave no message in a fresh set-up, whatever the
// mode. Every check runs from the start; the mode only chooses the kinds of message shown.
TEST(JavaScriptValidation, AFreshConfigurationChecksScriptsInEveryMode)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    EXPECT_NE(lib.VyxGetFlag(config, vyx::kCfgFlagsRepeatedWords, 0x1), 0) << "spelling";
    const std::u16string page =
        u"<!DOCTYPE html>\n<html><head><title>t</title>\n<script>\nvar x = ;\n</script>"
        u"</head><body><p>x</p></body></html>";
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Job job(kHtml);
        job.setDocument(page);
        lib.VyxSetInteger(job.handle(), vyx::kJobFilterLevel, mode);
        int32_t result = job.run(config);
        ASSERT_GE(result, 0);
        std::vector<ReadMessage> messages = readMessages(result);
        lib.VyxFreeHandle(result, 0);
        EXPECT_TRUE(hasMessage(messages, 30001, 4)) << describe(messages);
    }
    lib.VyxFreeHandle(config, 0);
}

TEST(JavaScriptValidation, ScriptsInsideMarkupWhenSwitchedOn)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    // Sets the script flag explicitly, so this test holds whatever the default of a new
    // configuration is.
    lib.VyxSetFlag(config, vyx::kCfgFlagsJsLint, 0x1, 1);
    std::vector<ReadMessage> messages = checkDocument(
        kHtml, u"<!DOCTYPE html>\n<html><head><title>t</title>\n<script>\nvar x = ;\n</script>"
               u"</head><body><p>x</p></body></html>",
        config);
    SCOPED_TRACE(describe(messages));
    EXPECT_TRUE(hasMessage(messages, 30001, 4));
    lib.VyxFreeHandle(config, 0);
}

TEST(Jobs, FailuresAreClearAndExplained)
{
    // Each case must fail with its own negative status. The file column chooses the input: a path
    // that does not exist, or a short document in memory. The last case uses code 5, which needs a
    // file, and gives it only a document.
    struct Case
    {
        const char *name;
        int32_t code;
        bool file;
        int32_t expected;
    };
    const Case cases[] = {
        {"no job code", 0, false, -2},
        {"unknown job code", 99, false, -2},
        {"missing file", 6, true, -4},
        {"convert without a file", 5, false, -6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Job job(c.code);
        if (c.file)
            job.setFile("/nonexistent/folder/page.html");
        else
            job.setDocument(u"<p>x</p>");
        EXPECT_EQ(job.run(), c.expected);
        // No result handle exists after such a failure, so the explanation has to come from the
        // job itself.
        EXPECT_FALSE(job.errorText().empty());
    }
    // Calls the library directly, without a Job, and expects a negative status here too.
    EXPECT_LT(vyxLib().VyxRunJob(0, -1, -1, 0), 0);
}

} // namespace
