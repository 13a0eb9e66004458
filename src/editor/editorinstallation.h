#pragma once

#include "editor/editviewsetup.h"

#include <QString>

class ErrorStoreW;
class SciEditDocument;
class StrStoreW;

// Makes the editor control the program's for the life of the object: new edit documents are
// made on it and prepared with the context the main window fills in.
class EditorInstallation
{
public:
    EditorInstallation();
    ~EditorInstallation();
    EditorInstallation(const EditorInstallation &) = delete;
    EditorInstallation &operator=(const EditorInstallation &) = delete;

    // What the main window gives the documents and views it prepares; it fills it in and
    // empties it again before it goes.
    EditViewContext context;
};

// Loads the file (codePage -1: detected) into the document with the syntax scheme its
// extension names. False with the reason in error; notice tells about content the user should
// know of (NUL bytes, lines shown in pieces), empty otherwise. The document model's loading
// takes this place once it exists (TODO(#24)).
[[nodiscard]] bool openFileInDocument(const QString &path, int codePage, SciEditDocument &document,
                                      ErrorStoreW &error, StrStoreW &notice);
