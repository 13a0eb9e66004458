/*
 * Picks one command from the given facts alone, without state or side effects.
 */
#include "mainwindow/mousebuttons.h"

MouseButtonCommand mouseButtonCommand(const MouseButtonFacts &facts)
{
    using C = MouseButtonCommand;
    switch (facts.area) {
    case FocusArea::Editors:
        if (facts.ctrl)
            return facts.back ? C::PreviousDocument : C::NextDocument;
        return facts.back ? C::NextMessage : C::PreviousMessage;
    case FocusArea::Shell1:
        // A shell panel without its folder tree breaks out as well, so its back button can still
        // reach the browser.
        if (facts.back && facts.shellTreeMade[0])
            return C::Shell1FolderUp;
        break;
    case FocusArea::Shell2:
        if (facts.back && facts.shellTreeMade[1])
            return C::Shell2FolderUp;
        break;
    case FocusArea::Other:
        break;
    }
    if (facts.browserMade && facts.browserShown)
        return facts.back ? C::BrowserBack : C::BrowserForward;
    return C::None;
}
