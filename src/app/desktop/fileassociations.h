#pragma once

#include "foundation/strstorew.h"

class QWidget;

// The shell file types of the current user: the verbs "ValidateVyx" and "EditVyx" on the web
// document extensions, kept under HKEY_CURRENT_USER "Software\Classes" of the registry and
// made real for the desktop by a desktop entry and a MIME package (desktopintegration.h).

// Where the installation record says the program files are. Mode 0: the file named by the
// value valueName ("ValidatorEXE" or "EditorEXE") in the install folder; mode 1: valueName is
// the file name itself. A missing record names the running program. False, with a box, only
// when the product key cannot be opened.
bool GetPathFromRegistry(QWidget *ownerWindow, StrStoreW &name, StrStoreW &path,
                         const char16_t *valueName, int mode);

// Asks, then adds every association; mentionLater adds the hint about the menu, report shows
// the outcome. True when the user declined or the associations were added.
bool AddFileAssociations(QWidget *ownerWindow, bool mentionLater, bool report);
// One verb on one extension; the extension's own type name is kept when it has one.
bool AddFileAssociation(const char16_t *extension, const char16_t *caption,
                        const char16_t *program, const char16_t *arguments,
                        const char16_t *defaultTypeName, const char16_t *verb,
                        const char16_t *description);

// Removes every association (report: show the outcome); false when not all could be removed.
bool RemoveFileAssociations(QWidget *ownerWindow, bool report);
// Removes the verb (and secondVerb when not null) from the extension's type.
bool RemoveFileAssociation(const char16_t *extension, const char16_t *verb,
                           const char16_t *secondVerb);
