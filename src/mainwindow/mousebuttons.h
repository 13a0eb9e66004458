#pragma once

#include <cstdint>

// Where the focus is when the mouse's back or forward button is released.
enum class FocusArea : uint8_t {
    Editors, // the editor page or the results pages
    Shell1,
    Shell2,
    Other,
};

// What the back and forward buttons do.
enum class MouseButtonCommand : uint8_t {
    None, // the release goes on as usual
    PreviousDocument,
    NextDocument,
    PreviousMessage,
    NextMessage,
    Shell1FolderUp,
    Shell2FolderUp,
    BrowserBack,
    BrowserForward,
};

struct MouseButtonFacts
{
    FocusArea area = FocusArea::Other;
    bool back = true; // the first extra button; false: the second (forward)
    bool ctrl = false;
    bool shellTreeMade[2] = {false, false}; // the shell panels' folder trees exist
    bool browserMade = false;
    bool browserShown = false; // the browser panel is switched on
};

// In the editors and results, back goes to the next message and forward to the previous one;
// with Ctrl they step through the documents. A shell panel goes up one folder on back; forward there, and anything else, reaches the
// browser when it exists and is switched on.
MouseButtonCommand mouseButtonCommand(const MouseButtonFacts &facts);
