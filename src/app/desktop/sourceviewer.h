#pragma once

#include <cstdint>
#include <string_view>

class QvRegistryExW;
class QWidget;

// The browser's "View Source" program: the default value of a machine key that names the
// editor (or the validating program), with the value found before kept in
// "VyxOldDefaultValue" for the restore. Kept in the machine root of the registry; no browser on
// Linux reads it.

inline constexpr std::u16string_view kEditorNameKey =
    u"SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
inline constexpr std::u16string_view kViewSourceKey =
    u"SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor";
inline constexpr std::u16string_view kWow64Key = u"SOFTWARE\\Wow6432Node";

// RestoreIESourceViewer modes.
inline constexpr int kRestoreSilently = 1;

// Asks whether the editor or the validating program should show the source, then registers it.
void MakeIESourceViewer(QWidget *ownerForm);
// Puts the backed-up program back (mode 1: no question, no reports). Always 1.
int RestoreIESourceViewer(QWidget *ownerWindow, int mode);
// One view of the registration; clears noFailureBoxYet when it shows its box and ANDs its
// success into success.
void RestoreIESourceViewerKey(QWidget *ownerWindow, QvRegistryExW &registry,
                              std::u16string_view editorNameKey, std::u16string_view viewSourceKey,
                              int mode, bool &noFailureBoxYet, bool &success, bool secondView);
