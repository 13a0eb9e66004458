#pragma once

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchruncontrol.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "model/standinlibrary.h"
#include "platform/utf.h"
#include "support/tempfolder.h"
#include "testpages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Runs of the batch engine in this process: the stand-in library, settings at their defaults,
// the log collected.

using Job = BatchWizardJobClass;
using Target = BatchWizTargetClass;

// Only a hang runs this long: the largest runs take over a minute on a loaded two-core machine
// under the sanitizers.
inline constexpr auto kDeadline = std::chrono::seconds(300);

// A written file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collects the log lines of a run; any thread.
class LogLines
{
public:
    void add(const std::u16string &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(utf16ToUtf8(line));
        m_changed.notify_all();
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Waits for a line that holds text; false when the deadline passed.
    bool waitFor(const std::string &text)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string &line) { return line.find(text) != std::string::npos; });
        });
    }
    size_t count(const std::string &text) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // Index of the first line holding text after from; -1 when none.
    int indexOf(const std::string &text, int from = 0) const
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = static_cast<size_t>(from); i < m_lines.size(); ++i)
            if (m_lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// A program with the stand-in library and a configuration handle, settings at their
// defaults, the report in a scratch folder.
class BatchRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.loaded());
        m_config = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
        ASSERT_GE(m_config, 0);
        m_program.runtime->configHandle = m_config;
        m_program.batchWizard->htmlReportFile.setString(utf8ToUtf16(m_folder.file("report.html")).c_str());
        m_program.batchWizard->Flags40 &= ~0x200u;   // verbose off
        m_program.batchWizard->Flags40 &= ~0x10000u; // the report is never shown
    }
    void TearDown() override
    {
        m_program.runtime->configHandle = -1;
        vyxFn.VyxFreeHandle(m_config, 0);
    }

    Target *addFolder(Job::TargetList &list, const std::string &path)
    {
        Target *folder = nullptr;
        Job::addTarget(nullptr, &list, utf8ToUtf16(path).c_str(),
                       Job::kAddFolder | Job::kAddNoListView | 0x80, nullptr, &folder);
        folder->flags |= Target::kSubfolders;
        return folder;
    }
    Target *addFile(Job::TargetList &list, const std::string &path)
    {
        Target *file = nullptr;
        Job::addTarget(nullptr, &list, utf8ToUtf16(path).c_str(),
                       Job::kAddFile | Job::kAddNoListView | Job::kAddNoDuplicateCheck | 0x80,
                       nullptr, &file);
        return file;
    }
    BatchRunSummary run(Job::TargetList &list, int workers, LogLines &log,
                        std::function<void(const std::shared_ptr<Job> &)> inspect = {})
    {
        HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
        BatchRunControl control(host);
        control.onJobCreated = [&](const std::shared_ptr<Job> &job) { m_lastJob = job; };
        BatchRunControl::Request request;
        request.windowTargets = &list;
        request.workers = workers;
        EXPECT_TRUE(control.start(std::move(request)));
        EXPECT_TRUE(control.waitForEnd(kDeadline));
        control.join();
        host.finishLog();
        if (inspect)
            inspect(m_lastJob);
        m_lastJob.reset();
        EXPECT_FALSE(control.isRunning());
        EXPECT_EQ(control.job(), nullptr);
        return control.lastSummary();
    }

    StandInLibrary m_library;
    prgclass m_program;
    TempFolder m_folder;
    int32_t m_config = -1;
    std::shared_ptr<Job> m_lastJob;
};
