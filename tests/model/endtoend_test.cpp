#include "model/fileinfoclass.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "model/msginfoclass.h"
#include "model/standinlibrary.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen
{
    int32_t type, line, column;
    std::string text;
};

std::vector<Seen> seen(const fileinfoclass &document)
{
    std::vector<Seen> out;
    for (uint32_t i = 0; i < document.messages->getInArray(); ++i) {
        const msginfoclass *m = document.messages->getAt(i);
        out.push_back({m->type, m->line, m->charPosition, utf16ToUtf8(m->text.view())});
    }
    return out;
}

std::string describe(const std::vector<Seen> &messages)
{
    std::string out;
    for (const Seen &m : messages)
        out += std::to_string(m.type) + " " + std::to_string(m.line) + ":" +
               std::to_string(m.column) + " " + m.text + "\n";
    return out;
}

bool has(const std::vector<Seen> &messages, int32_t type, int32_t line, int32_t column,
         const std::string &part)
{
    for (const Seen &m : messages)
        if (m.type == type && m.line == line && m.column == column &&
            m.text.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

// A document validated the way the editor does it: its lines go to a job of the real
// stand-in library, the result is bound to the document and its messages are read into
// records.
class EndToEnd : public testing::Test
{
protected:
    void validate(int32_t jobCode, const std::vector<std::u16string> &lines)
    {
        ASSERT_TRUE(library.loaded());
        document.editDocument->setLines(lines);
        const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
        ASSERT_GE(job, 0);
        ASSERT_GE(CheckedSetInteger(job, vyx::kJobCode, jobCode), 0);
        ASSERT_TRUE(sendDocumentLines(document.editDocument.get(), job, &document));
        ASSERT_GE(CheckedSetStringW(job, vyx::kJobName, u"page"), 0);
        ASSERT_GE(CheckedSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, true), 0);
        const int32_t result = CheckedRunJob(nullptr, -1, job, 0);
        CheckedFreeHandle(job, 0);
        ASSERT_GE(result, 0);
        document.setValidationHandle(result, 0);
        ASSERT_EQ(document.updateResults(fileinfoclass::kReadMessages), 0);
    }

    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    StandInLibrary library;
    fileinfoclass document{nullptr};
};

TEST_F(EndToEnd, BrokenPage)
{
    validate(static_cast<int32_t>(vyx::JobCode::ValidateHtml),
             {u"<!DOCTYPE html>", u"<html><head><title>t</title></head><body>",
              u"<div><p bogus=\"1\">caf\u00e9 &nosuch; \U0001F600</p>", u"</body></html>"});
    const std::vector<Seen> messages = seen(document);
    SCOPED_TRACE(describe(messages));
    // Columns count UTF-16 units from 1: "caf\u00e9 " is five of them.
    EXPECT_TRUE(has(messages, 2, 3, 1, "missing </div>"));
    EXPECT_TRUE(has(messages, 2, 3, 6, "proprietary attribute \"bogus\""));
    EXPECT_TRUE(has(messages, 2, 3, 24, "unknown entity \"&nosuch\""));
    // A message of the whole document has no line.
    EXPECT_TRUE(has(messages, 3, 0, 0, "HTML5"));
    EXPECT_EQ(document.getInteger(8), static_cast<int32_t>(messages.size()));
    int32_t errors = 0, warnings = 0;
    for (const Seen &m : messages) {
        errors += m.type == 1;
        warnings += m.type == 2;
    }
    EXPECT_EQ(document.getInteger(1), errors);
    EXPECT_EQ(document.getInteger(2), warnings);
    const IntStoreW &counters = *document.messages->getCounters();
    EXPECT_EQ(counters[21], errors);
    EXPECT_EQ(counters[22], warnings);
    EXPECT_EQ(counters[0], static_cast<int32_t>(messages.size()));
    for (uint32_t i = 0; i < document.messages->getInArray(); ++i)
        EXPECT_FALSE(document.messages->getAt(i)->typeName.isEmpty());
    // Every finding of the HTML engine is listed on Main by default, the unknown entity too.
    for (uint32_t i = 0; i < document.messages->getInArray(); ++i)
        EXPECT_TRUE(document.messages->getAt(i)->inMainList)
            << utf16ToUtf8(document.messages->getAt(i)->text.view());

    // Freed once, by the document, when it lets the result go.
    const int32_t handle = document.validationHandle();
    document.clearResults(1);
    EXPECT_EQ(document.validationHandle(), -1);
    EXPECT_LT(vyxFn.VyxGetIntegerEZ(handle, vyx::kResultMessageCount), 1);
}

TEST_F(EndToEnd, BrokenStyleSheet)
{
    validate(static_cast<int32_t>(vyx::JobCode::ValidateCss),
             {u"p { colr: red; }", u"", u"h1 { color: #12; margin: 10 }", u"a { color: blue"});
    const std::vector<Seen> messages = seen(document);
    SCOPED_TRACE(describe(messages));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(has(messages, 1, 1, 5, "\"colr\" is not a known CSS property"));
    EXPECT_TRUE(has(messages, 1, 3, 13, "\"#12\" is not a valid color"));
    EXPECT_TRUE(has(messages, 1, 3, 26, "needs a unit"));
    EXPECT_TRUE(has(messages, 1, 4, 3, "\"}\" is missing"));
    EXPECT_EQ(document.getInteger(8), 4);
    EXPECT_EQ(document.getInteger(1), 4);
    EXPECT_EQ(document.getInteger(2), 0);
    // A style sheet checked on its own: its messages are the document's, listed on Main, not
    // styles messages of a page (which the Main list leaves out by default).
    EXPECT_EQ(document.getInteger(12), 0);
    EXPECT_EQ(document.getInteger(8192), 4);
}
