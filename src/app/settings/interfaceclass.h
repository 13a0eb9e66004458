#pragma once

#include "foundation/strstoreexw.h"
#include "foundation/strstorew.h"
#include "foundation/stringarraystorew.h"

#include <cstdint>

class QvRegistryExW;
class volatileclass;

// The screen the default window bounds are computed for.
struct ScreenGeometry
{
    int width = 0; // whole screen, pixels
    int height = 0;
    int workAreaWidth = 0; // without panels and docks
    int workAreaHeight = 0;
};

// The persistent interface settings: window geometry, split positions, the
// interface flag words, histories, file-open filters, notice flags and editor
// parse limits. Field names are the registry value names.
class interfaceclass
{
public:
    // The product key and the subkeys of the lists, relative to it.
    static constexpr const char16_t *kProductKey = u"Software\\Brindlecote\\Tessaline v4";
    static constexpr const char16_t *kFileFiltersKey =
        u"Software\\Brindlecote\\Tessaline v4\\Editor\\Shell\\FileFilters";

    // Builds the defaults for the primary screen, then merges the file-open
    // filters with the stored ones (a failed save asks the program to quit).
    interfaceclass(QvRegistryExW *registry, volatileclass *runtime);
    // For tests: the defaults for the given screen; no registry access.
    explicit interfaceclass(const ScreenGeometry &screen);
    interfaceclass(const interfaceclass &) = delete;
    interfaceclass &operator=(const interfaceclass &) = delete;

    QvRegistryExW *registry() const { return m_registry; }
    volatileclass *runtime() const { return m_runtime; }
    bool isAutoUpdateEnabled() const { return (Flags5 & 0x400000) != 0; }

    // Puts the sixteen default filters at the front of the list, each taking over
    // the text of a stored filter with the same name, and rebuilds the dialog filter.
    void mergeFileFilters();
    // "Name (patterns)|patterns|..." from the filters, and the default index.
    void buildOpenDialogFilter();

    int32_t MainFormLeft = 10;
    int32_t MainFormTop = 10;
    int32_t MainFormHeight = 580;
    int32_t MainFormWidth = 780;
    int32_t HorzSplit2Position = 140;  // raised to 10 when read smaller
    int32_t HorzSplit2Position2 = 140; // raised to 10 when read smaller
    int32_t HorzSplit1Position = 150;
    int32_t VertSplit1Position = 225;
    float EditorSplitPosition = 0.5f;
    uint32_t Flags40 = 0x2dc2018f;
    uint32_t Flags2V45 = 0x3ab70000;
    uint32_t Flags3 = 0x35ffcbf1;
    // 0x8: a web fetch's progress window closes once the fetch succeeded, so that opening
    // documents from the web leaves no windows behind (a failed fetch keeps its window).
    uint32_t Flags4 = 0x3effff08;
    uint32_t Flags5 = 0x7fffff00;
    uint32_t TextInserterFlags = 4093;
    // Both -1 until the drop window was first placed (over the main window).
    int32_t DragDropWindowTop = -1;
    int32_t DragDropWindowLeft = -1;

    StringArrayStoreW recentFiles;                // "Editor\Reopen", 15
    StringArrayStoreW openFromWebAddresses;       // "Editor\OpenFromWeb", 30
    StringArrayStoreW openFromWebUserAgents;      // "Editor\OpenFromWebAgents", 30
    StringArrayStoreW openFromWebAcceptLanguages; // "Editor\OpenFromWebAcceptLanguages", 30
    StringArrayStoreW openFromWebUserNames;       // "Editor\OpenFromWebUsernames", 20
    StringArrayStoreW openFromWebPasswords;       // 20; kept in the secret store, never the hive
    StringArrayStoreW openFromWebPostData;        // "Editor\OpenFromWebPOSTData", 30
    StringArrayStoreW recentFolders;              // "Editor\ReopenFolders", 15
    StringArrayStoreW openInWebBrowser;           // "Editor\OpenInWebBrowser", 20
    StringArrayStoreW fileFilters;                // "Editor\Shell\FileFilters", 20

    StrStoreW SelectedFolder; // the user's home folder until one is chosen
    StrStoreW SelectedFolder2;
    StrStoreExW BatchWizardFormPosition;
    StrStoreExW BatchWizardPropertiesFormPosition;
    StrStoreExW BatchWizardOptionsFormPosition;
    StrStoreExW ShellList1ColumnWidths;
    StrStoreExW ShellList2ColumnWidths;
    float ScratchPadSplitPosition = 0.5f;
    float StructureSplitPosition = 0.4f;
    int32_t ShellListFileFilter = 0;
    int32_t ShellListFileFilter2 = 0;
    int32_t OpenedFilesSortBy = 3;
    int32_t defaultFilterIndex = 1; // 1-based, among the dialog filter's entries
    StrStoreW openDialogFilter;     // "Name (patterns)|patterns|..."
    StrStoreW LastOpenFileFolder;
    StrStoreW LastSaveFileFolder;
    StrStoreW ResultsWindowFontName;
    uint32_t TipFlags = 0x3fffffff; // one bit per one-time notice; cleared: not shown again
    int32_t TipCurrentIndex = -1;
    StrStoreExW TipFormPosition; // placement of the tips window
    int32_t QuickUpdateCheckLastDate_proV150 = 0;
    int32_t QuickUpdateCheckDays = 7; // raised to 0 when read negative
    StrStoreW QuickUpdateCheckLastMessage_proV150;
    // Base address of the update server ("https://host[:port]"); empty: no update checks.
    StrStoreW UpdateServer;
    StrStoreW UpdateServerCAFile; // certificates trusted for it; empty: the system's
    // Ed25519 public keys (base64 of the 32 raw bytes, separated by blanks, commas or
    // semicolons) whose signatures a downloaded update must carry; empty: none is installed.
    StrStoreW UpdateSigningKeys;
    // The maker's web site for help, question and Links pages; empty: the built-in address.
    StrStoreW MakerWebSite;
    StrStoreExW OpenFromWebProgressFormPosition;
    StrStoreExW OpenFromWebFormPosition;
    StrStoreExW PrintPreviewFormPosition;
    StrStoreExW EditorOptionsFormPosition;
    StrStoreExW EditorSearchDlgOptions;
    uint32_t EditorMaxLineLengthToParse = 2000; // raised to 256 when read smaller
    uint32_t EditorPreciseScrollbarsMaxSize = 200000;
    // Largest document Open From The Web receives, in megabytes; 0: no limit.
    uint32_t OpenFromWebMaxSizeMB = 128;

private:
    void setDefaults(const ScreenGeometry &screen);

    QvRegistryExW *m_registry = nullptr; // not owned; the program's shared object, may be null
    volatileclass *m_runtime = nullptr;  // not owned
};

// The primary screen, or an empty geometry when there is none.
ScreenGeometry primaryScreenGeometry();
