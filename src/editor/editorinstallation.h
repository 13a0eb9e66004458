#pragma once

#include "app/services/editorviewservices.h"
#include "editor/editviewsetup.h"

// Makes the editor control the program's for the life of the object: new edit documents are
// made on it, and the plain main window shows them in editor views.
class EditorInstallation : public EditorViewServices
{
public:
    EditorInstallation();
    ~EditorInstallation() override;
    EditorInstallation(const EditorInstallation &) = delete;
    EditorInstallation &operator=(const EditorInstallation &) = delete;

    // What the main window gives the documents and views it prepares; it fills it in.
    EditViewContext context;

    QWidget *createView(QWidget *parent) override;
    [[nodiscard]] bool openFile(QWidget *view, const StrStoreW &path, StrStoreW &error,
                                StrStoreW &notice) override;

private:
    ScopedServiceRegistration<EditorViewServices> m_registration{this};
};
