#pragma once

#include <QString>

// The file associations as the Linux desktop sees them: a desktop entry for the program, whose
// actions edit (-o) and validate (-v) a file, and a shared-mime-info package that names the
// types of the associated extensions, in the user's data folder ($XDG_DATA_HOME). Files are
// written beside their targets and renamed into place.

// $XDG_DATA_HOME/applications/brindlecote-tessaline.desktop
QString desktopEntryPath();
// $XDG_DATA_HOME/mime/packages/brindlecote-tessaline.xml
QString mimePackagePath();

// The desktop entry for the program at an absolute path; empty when the path cannot be written
// into an entry (not absolute, or holding control characters).
QString desktopEntryText(const QString &program);
QString mimePackageText();

// Writes both files and asks the desktop's caches to update; false when a file could not be
// written (an older file then stays as it was).
[[nodiscard]] bool installDesktopIntegration(const QString &program);
// Deletes both files; true when neither exists afterwards.
[[nodiscard]] bool removeDesktopIntegration();
