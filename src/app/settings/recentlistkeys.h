#pragma once

// Where the recent lists are kept: the editor's files and folders, and the Batch Wizard's
// target lists. The window reads them at start; the shutdown writes them.
inline constexpr const char16_t *kRecentFilesKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\Reopen";
inline constexpr const char16_t *kRecentFoldersKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\ReopenFolders";
inline constexpr const char16_t *kRecentListsKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\BatchWizard\\Reopen";
// Entries kept of each list.
inline constexpr int kRecentListEntries = 15;
