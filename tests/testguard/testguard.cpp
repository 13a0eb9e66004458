/*
 * Keeps one test's leftovers from reaching the next. TestGuard adds a listener to googletest that
 * notes the environment, the temporary folder's entries and the focused widget when a test starts,
 * and puts them back when it ends. Unanswered dialogs, unwritten settings and a changed
 * environment fail the test that caused them, while leftover temporary files are only removed and
 * reported. The application object has to exist before the guard is made, since the window
 * handling depends on it.
 */
#include "testguard/testguard.h"

#include "platform/registryhive.h"
#include "testguard/heldinput.h"
#include "testguard/modaldialogwatch.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using Environment = std::map<std::string, std::string>;

Environment currentEnvironment()
{
    Environment variables;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // Splits at the first equals sign, so a value may hold more of them: A=b=c gives A the
        // value b=c.
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// Set once for the rest of the process, as when the program runs, by the program (the engine's
// sandbox) or by the graphics library the engine loads: no test's leftover.
const std::set<std::string> kProcessWideVariables = {"QTWEBENGINE_DISABLE_SANDBOX",
                                                     "force_s3tc_enable"};

// The names whose values differ, set back to what they were.
std::string restoreEnvironment(const Environment &before)
{
    // Works from a copy, because setenv and unsetenv alter environ during the walk. With A=1 B=2
    // before and A=3 C=4 now, the first loop resets A and unsets C, the second brings B back, and
    // the result is " A C B".
    std::string changed;
    const Environment now = currentEnvironment();
    for (const auto &[name, value] : now) {
        if (kProcessWideVariables.count(name) != 0)
            continue;
        const auto kept = before.find(name);
        if (kept != before.end() && kept->second == value)
            continue;
        changed += " " + name;
        if (kept == before.end())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), kept->second.c_str(), 1);
    }
    for (const auto &[name, value] : before) {
        if (now.count(name) == 0) {
            changed += " " + name;
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    return changed;
}

std::set<std::string> entriesOf(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    std::error_code error;
    // The error_code overloads do not throw: a folder that cannot be opened gives an empty set,
    // and a failed step ends the walk with the names read so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

class TestStateGuard : public testing::EmptyTestEventListener
{
public:
    TestStateGuard()
    {
        const char *registry = std::getenv("TESSALINE_REGISTRY_DIR");
        m_registryBase = registry != nullptr ? registry : "";
        // Resolved once, so a test that changes TMPDIR does not move the folder being compared.
        m_temporaryFolder = std::filesystem::temp_directory_path();
    }

    void OnTestStart(const testing::TestInfo &) override
    {
        // Settings a test writes stay with it; the next one starts as on a fresh machine.
        if (!m_registryBase.empty()) {
            // A base of /x/registry gives /x/registry-each/1 for the first test. The count is
            // never reset, so a repeated test gets a new folder as well.
            const std::string folder = m_registryBase + "-each/" + std::to_string(++m_tests);
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            ::setenv("TESSALINE_REGISTRY_DIR", folder.c_str(), 1);
        }
        // Taken after the registry variable is set, so that the guard's own change is not blamed
        // on the test.
        m_environment = currentEnvironment();
        m_temporaryEntries = entriesOf(m_temporaryFolder);
        if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
            m_focus = QApplication::focusWidget();
    }

    // googletest calls end events in reverse order of appending, so failures added here are
    // recorded before its default printer reports the test's result.
    void OnTestEnd(const testing::TestInfo &) override
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
            putBackWindows();
        std::u16string unsaved;
        if (!RegistryHive::flushAllShared(unsaved))
            ADD_FAILURE() << "The settings could not be written after the test";
        const std::string changed = restoreEnvironment(m_environment);
        if (!changed.empty())
            ADD_FAILURE() << "The test changed the environment and left it so:" << changed;
        // The snapshot just restored holds the per-test folder, so the base has to be put back
        // separately.
        if (!m_registryBase.empty())
            ::setenv("TESSALINE_REGISTRY_DIR", m_registryBase.c_str(), 1);
        // Comes last, so that files left by closing the windows or writing the settings are
        // removed too.
        removeNewTemporaryEntries();
    }

private:
    void putBackWindows()
    {
        // Comes before the closing loop, which would otherwise close these dialogs without a
        // failure.
        ModalDialogWatch::endWaitingDialogs();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->close();
        releaseHeldInput();
        // The QPointer reads null if the test deleted the widget.
        if (m_focus && m_focus->isVisible() && QApplication::focusWidget() != m_focus) {
            m_focus->activateWindow();
            m_focus->setFocus();
        }
    }

    void removeNewTemporaryEntries()
    {
        std::string left;
        for (const std::string &name : entriesOf(m_temporaryFolder)) {
            // Compared by name at the top level only: an entry that was there before stays, even
            // if the test changed its contents.
            if (m_temporaryEntries.count(name) != 0)
                continue;
            left += " " + name;
            std::error_code ignored;
            // An entry that cannot be removed is in the next test's starting list, so that test is
            // not charged with it.
            std::filesystem::remove_all(m_temporaryFolder / name, ignored);
        }
        // Said, not failed: programs the tests start and kill on purpose leave their files.
        if (!left.empty())
            std::printf("[ removed  ] left in the temporary folder %s:%s\n",
                        m_temporaryFolder.c_str(), left.c_str());
    }

    std::string m_registryBase;
    std::filesystem::path m_temporaryFolder;
    int m_tests = 0;
    Environment m_environment;
    std::set<std::string> m_temporaryEntries;
    QPointer<QWidget> m_focus;
};

} // namespace

TestGuard::TestGuard() : m_listener(new TestStateGuard)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        m_dialogs = std::make_unique<ModalDialogWatch>();
    testing::UnitTest::GetInstance()->listeners().Append(m_listener); // transfers ownership
}

TestGuard::~TestGuard()
{
    // Release() hands ownership back from googletest; deleting the listener while it was still
    // registered would leave googletest a dangling pointer.
    delete testing::UnitTest::GetInstance()->listeners().Release(m_listener);
}
