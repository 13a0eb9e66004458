#pragma once

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "results/resulttabs.h"
#include "validator/vyx_api.h"

#include <QAbstractItemModel>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The pane as the results tabs see it: the active sheet, the caret line, and what the tabs
// wrote into captions and images.
class FakeResultsPane : public ResultTabsHost
{
public:
    ResultsSheet activeSheet() override { return active; }
    bool isStructurePanelVisible() override { return structurePanelVisible; }
    void setSheetCaption(ResultsSheet sheet, const QString &caption) override
    {
        captions[sheet] = caption.toStdString();
    }
    void setSheetImage(ResultsSheet sheet, int image) override { images[sheet] = image; }
    int32_t caretLine() override { return caret; }
    void showValidationSummary() override { calls.push_back("showValidationSummary"); }
    void messageItemSelected(ResultsSheet sheet) override
    {
        calls.push_back("messageItemSelected " + std::to_string(sheetIndex(sheet)));
    }
    void updateLinkCheckButtons() override { calls.push_back("updateLinkCheckButtons"); }
    void validateRequested() override { calls.push_back("validateRequested"); }

    ResultsSheet active = ResultsSheet::Main;
    bool structurePanelVisible = false;
    int32_t caret = 1;
    std::map<ResultsSheet, std::string> captions;
    std::map<ResultsSheet, int> images;
    std::vector<std::string> calls;
};

// The results services of the model's calls: recorded, and those the tabs answer passed on.
class ForwardingResults : public RecordingResults
{
public:
    explicit ForwardingResults(ResultTabs &tabs) : m_tabs(tabs) {}
    bool clearResultViews(fileinfoclass *document) override
    {
        RecordingResults::clearResultViews(document);
        return m_tabs.clearResultViews(document);
    }
    void setMessageBookmarks(fileinfoclass *document) override
    {
        RecordingResults::setMessageBookmarks(document);
        m_tabs.setMessageBookmarks(document);
    }

private:
    ResultTabs &m_tabs;
};

// A program with the fake validator, one document and the results tabs.
class ResultTabsTest : public testing::Test
{
protected:
    using Message = FakeValidatorState::Message;

    ResultTabsTest()
    {
        static const char16_t *const kTypes[] = {u"Error", u"Warning", u"Message", u"Comment"};
        for (int32_t type = 1; type <= 4; ++type)
            fake().nameTables[{vyx::kTableMessageTypeNames, type}] = kTypes[type - 1];
        document.editDocument->setLines({u"<p>one", u"two", u"three", u"four", u"five"});
        // Rows in message order unless a test sorts; grouped messages only in their tree.
        document.messagesSort = 0;
        program.interfaceSettings->Flags2V45 &= ~0x10u;
    }

    FakeValidatorState &fake() { return library.state(); }
    // A result of the messages bound to the document.
    int32_t bind(fileinfoclass &target, const std::vector<Message> &messages)
    {
        const int32_t handle = fake().newHandle();
        for (const Message &m : messages)
            fake().addMessage(handle, m);
        target.setValidationHandle(handle, 0);
        return handle;
    }
    int32_t bind(const std::vector<Message> &messages) { return bind(document, messages); }

    // Column texts of a model, rows joined by '|', cells by ','.
    static std::string rowsOf(const QAbstractItemModel &model, int column)
    {
        std::string out;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (row > 0)
                out += '|';
            out += model.index(row, column).data().toString().toStdString();
        }
        return out;
    }

    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingCommandQueue queue;
    FakeValidatorLibrary library;
    prgclass program;
    FakeResultsPane pane;
    ResultTabs tabs{pane, nullptr};
    ForwardingResults results{tabs};
    // Last, so it goes first: its results leave the tabs while they exist.
    fileinfoclass document{nullptr};
};
