#pragma once

#include "app/services/serviceregistration.h"

class QWidget;
class StrStoreW;

// What the plain main window needs of the editor control until the editor's own main window
// takes its place: a view for its centre, and files opened into it. The editor library
// registers it at start-up (editorViewServices()); without it the window shows no text.
class EditorViewServices
{
public:
    virtual ~EditorViewServices() = default;

    // A new, empty view; owned by parent.
    virtual QWidget *createView(QWidget *parent) = 0;
    // Loads the file into a new document shown in the view. False with the reason in error;
    // notice tells about a file opened with something the user should know.
    [[nodiscard]] virtual bool openFile(QWidget *view, const StrStoreW &path, StrStoreW &error,
                                        StrStoreW &notice) = 0;
};

inline EditorViewServices *editorViewServices()
{
    return ServiceRegistration<EditorViewServices>::get();
}
