#pragma once

#include <memory>

class ModalDialogWatch;
namespace testing {
class TestEventListener;
}

// Runs around every test of the program while it lives, so that a test meets what it would
// meet alone, whatever ran before it. After each test it ends a modal dialog left waiting and
// closes the windows left open, lets go of held keys and mouse buttons, gives focus back,
// writes the settings out, removes what the test left in the temporary folder (and says so);
// it fails a test that changed the environment, and puts it back. Each test keeps its settings
// in a folder of its own.
// Create it after the application object and before running the tests.
class TestGuard
{
public:
    TestGuard();
    ~TestGuard();
    TestGuard(const TestGuard &) = delete;
    TestGuard &operator=(const TestGuard &) = delete;

private:
    std::unique_ptr<ModalDialogWatch> m_dialogs; // with a QApplication only
    testing::TestEventListener *m_listener;      // owned by GoogleTest's listener list
};
