/*
 * Moves the program's settings between the registry and the live objects reached through prg.
 * Tables of rows tie a value name to a kind and a field, and readAll and writeAll walk them; the
 * editor font, the wizard-wide texts and the working directory need extra steps and have code of
 * their own. Loading goes key by key, and its order matters: folders are derived first because
 * later defaults are built from them. Loading and saving carry on after a failed value and gather
 * the outcome in one ok. Both use the registry object kept in prg->globalConfig, which is reset
 * before each run.
 */
#include "app/settings/settingsregistry.h"

#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/prgclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/programfolders.h"
#include "app/ui/taskmessagebox.h"
#include "app/settings/toolsclass.h"
#include "app/volatileclass.h"
#include "foundation/qvregistryexw.h"

#include <iterator>
#include <memory>
#include <string_view>

namespace {

// Each key below is spelled out in full, not built from this one, so a change of the product path
// has to be made in all of them and in recentlistkeys.h, or the settings end up split between two
// places.
constexpr std::u16string_view kProduct = u"Software\\Brindlecote\\Tessaline v4";
constexpr std::u16string_view kEditor = u"Software\\Brindlecote\\Tessaline v4\\Editor";
constexpr std::u16string_view kInterface =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface";
constexpr std::u16string_view kOptions = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Options";
constexpr std::u16string_view kBatchWizard =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\BatchWizard";
constexpr std::u16string_view kTools = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Tools";
constexpr std::u16string_view kFileFilters =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\Shell\\FileFilters";

using Kind = SettingKind;
using Setting = SettingRow;
// Concerns reading only: the value is read without write-back, so a load does not create it when
// it is missing. writeSetting ignores this flag, and a save stores the value.
constexpr uint8_t kNotCreated = kSettingNotCreated;
// Concerns writing only: the value is read as usual but left out of a save, so what the session
// does to the field does not reach the registry that way.
constexpr uint8_t kNotSaved = kSettingNotSaved;
// Marks a row without a lower limit. It has to be tested before the limit is used, above all for
// Dword rows, where the cast would turn it into 0x80000000 and raise every smaller value to that.
constexpr int32_t kNoMinimum = INT32_MIN;

// Makes a function that finds the field when it is called, so the tables can be constants that
// exist before the objects behind prg do. The void pointer drops the member's type: the row's Kind
// must match it (Int int32_t, Dword uint32_t, Float float, Text StrStoreW), because readSetting
// and writeSetting cast by Kind alone and the compiler cannot notice a mismatch.
#define TS_FIELD(owner, member) [](prgclass &p) -> void * { return &p.owner->member; }

// Editor\Interface, in the order the values are read and written. The inserter
// placements, the editor font and the colours are handled around the table.
const Setting kInterfaceSettings[] = {
    {u"ShellList1ColumnWidths", Kind::Text, TS_FIELD(interfaceSettings, ShellList1ColumnWidths)},
    {u"ShellList2ColumnWidths", Kind::Text, TS_FIELD(interfaceSettings, ShellList2ColumnWidths)},
    {u"MainFormTop", Kind::Int, TS_FIELD(interfaceSettings, MainFormTop)},
    {u"MainFormLeft", Kind::Int, TS_FIELD(interfaceSettings, MainFormLeft)},
    {u"MainFormWidth", Kind::Int, TS_FIELD(interfaceSettings, MainFormWidth)},
    {u"MainFormHeight", Kind::Int, TS_FIELD(interfaceSettings, MainFormHeight)},
    {u"PrintPreviewFormPosition", Kind::Text,
     TS_FIELD(interfaceSettings, PrintPreviewFormPosition)},
    {u"EditorSearchDlgOptions", Kind::Text, TS_FIELD(interfaceSettings, EditorSearchDlgOptions)},
    {u"EditorOptionsFormPosition", Kind::Text,
     TS_FIELD(interfaceSettings, EditorOptionsFormPosition)},
    {u"BatchWizardFormPosition", Kind::Text, TS_FIELD(interfaceSettings, BatchWizardFormPosition)},
    {u"BatchWizardOptionsFormPosition", Kind::Text,
     TS_FIELD(interfaceSettings, BatchWizardOptionsFormPosition)},
    {u"BatchWizardPropertiesFormPosition", Kind::Text,
     TS_FIELD(interfaceSettings, BatchWizardPropertiesFormPosition)},
    {u"StructureSplitPosition", Kind::Float, TS_FIELD(interfaceSettings, StructureSplitPosition)},
    {u"ScratchPadSplitPosition", Kind::Float, TS_FIELD(interfaceSettings, ScratchPadSplitPosition)},
    {u"VertSplit1Position", Kind::Int, TS_FIELD(interfaceSettings, VertSplit1Position)},
    {u"HorzSplit2Position", Kind::Int, TS_FIELD(interfaceSettings, HorzSplit2Position), 0, 10},
    {u"HorzSplit2Position2", Kind::Int, TS_FIELD(interfaceSettings, HorzSplit2Position2), 0, 10},
    {u"EditorSplitPosition", Kind::Float, TS_FIELD(interfaceSettings, EditorSplitPosition)},
    {u"OpenedFilesSortBy", Kind::Int, TS_FIELD(interfaceSettings, OpenedFilesSortBy)},
    {u"OpenFromWebFormPosition", Kind::Text, TS_FIELD(interfaceSettings, OpenFromWebFormPosition)},
    {u"HorzSplit1Position", Kind::Int, TS_FIELD(interfaceSettings, HorzSplit1Position)},
};

// RightMargin, TabWidth and IndentWidth belong to the preferences object but are stored under the
// Interface key. Moving their rows to an Options table would make the program look for them under
// another key and miss what users have saved.
const Setting kInterfaceSettings2[] = {
    {u"DragDropWindowTop", Kind::Int, TS_FIELD(interfaceSettings, DragDropWindowTop)},
    {u"DragDropWindowLeft", Kind::Int, TS_FIELD(interfaceSettings, DragDropWindowLeft)},
    {u"OpenFromWebProgressFormPosition", Kind::Text,
     TS_FIELD(interfaceSettings, OpenFromWebProgressFormPosition)},
    {u"Flags40", Kind::Dword, TS_FIELD(interfaceSettings, Flags40)},
    {u"Flags2V45", Kind::Dword, TS_FIELD(interfaceSettings, Flags2V45)},
    {u"Flags3", Kind::Dword, TS_FIELD(interfaceSettings, Flags3)},
    {u"Flags4", Kind::Dword, TS_FIELD(interfaceSettings, Flags4)},
    {u"Flags5", Kind::Dword, TS_FIELD(interfaceSettings, Flags5)},
    {u"TipFlags", Kind::Dword, TS_FIELD(interfaceSettings, TipFlags)},
    {u"TipCurrentIndex", Kind::Int, TS_FIELD(interfaceSettings, TipCurrentIndex)},
    {u"TipFormPosition", Kind::Text, TS_FIELD(interfaceSettings, TipFormPosition)},
    {u"TextInserterFlags", Kind::Dword, TS_FIELD(interfaceSettings, TextInserterFlags)},
    {u"QuickUpdateCheckDays", Kind::Int, TS_FIELD(interfaceSettings, QuickUpdateCheckDays),
     kNotSaved, 0},
    {u"QuickUpdateCheckLastDate_proV150", Kind::Int,
     TS_FIELD(interfaceSettings, QuickUpdateCheckLastDate_proV150)},
    {u"QuickUpdateCheckLastMessage_proV150", Kind::Text,
     TS_FIELD(interfaceSettings, QuickUpdateCheckLastMessage_proV150)},
    {u"UpdateServer", Kind::Text, TS_FIELD(interfaceSettings, UpdateServer), kNotCreated},
    {u"UpdateServerCAFile", Kind::Text, TS_FIELD(interfaceSettings, UpdateServerCAFile),
     kNotCreated},
    {u"UpdateSigningKeys", Kind::Text, TS_FIELD(interfaceSettings, UpdateSigningKeys),
     kNotCreated},
    {u"MakerWebSite", Kind::Text, TS_FIELD(interfaceSettings, MakerWebSite), kNotCreated},
    {u"SelectedFolder", Kind::Text, TS_FIELD(interfaceSettings, SelectedFolder), kNotCreated},
    {u"SelectedFolder2", Kind::Text, TS_FIELD(interfaceSettings, SelectedFolder2), kNotCreated},
    {u"RightMargin", Kind::Int, TS_FIELD(preferences, RightMargin)},
    {u"TabWidth", Kind::Int, TS_FIELD(preferences, TabWidth)},
    {u"IndentWidth", Kind::Int, TS_FIELD(preferences, IndentWidth)},
    {u"LastOpenFileFolder", Kind::Text, TS_FIELD(interfaceSettings, LastOpenFileFolder),
     kNotCreated},
    {u"LastSaveFileFolder", Kind::Text, TS_FIELD(interfaceSettings, LastSaveFileFolder),
     kNotCreated},
};

// After the editor font.
const Setting kInterfaceSettings3[] = {
    {u"EditorBackgroundColor", Kind::Dword, TS_FIELD(preferences, EditorBackgroundColor)},
    {u"EditorSelectedLineBgColor", Kind::Dword, TS_FIELD(preferences, EditorSelectedLineBgColor)},
    {u"EditorFocusLineBgColor", Kind::Dword, TS_FIELD(preferences, EditorFocusLineBgColor)},
    {u"EditorFocusTime", Kind::Int, TS_FIELD(preferences, EditorFocusTime)},
    {u"EditorFontColor", Kind::Dword, TS_FIELD(preferences, EditorFontColor)},
    {u"EditorLineNumberColor", Kind::Dword, TS_FIELD(preferences, EditorLineNumberColor)},
    {u"ResultsWindowFontName", Kind::Text, TS_FIELD(interfaceSettings, ResultsWindowFontName)},
    {u"EditorMaxLineLengthToParse", Kind::Dword,
     TS_FIELD(interfaceSettings, EditorMaxLineLengthToParse), 0, 256},
    {u"EditorPreciseScrollbarsMaxSize", Kind::Dword,
     TS_FIELD(interfaceSettings, EditorPreciseScrollbarsMaxSize), kNotSaved},
    {u"OpenFromWebMaxSizeMB", Kind::Dword, TS_FIELD(interfaceSettings, OpenFromWebMaxSizeMB),
     kNotSaved},
};

// Flags40 here is the preferences' word. The interface, the wizard and the tools each have a value
// of the same name, and only the key keeps the four apart.
const Setting kOptionsSettings[] = {
    {u"Flags40", Kind::Dword, TS_FIELD(preferences, Flags40)},
    {u"PrintFlags", Kind::Dword, TS_FIELD(preferences, PrintFlags)},
    {u"BrowserPreviewExtensions", Kind::Text, TS_FIELD(preferences, BrowserPreviewExtensions)},
    {u"DefaultFileExtension", Kind::Text, TS_FIELD(preferences, DefaultFileExtension)},
    {u"NoExtensionFileTypeID", Kind::Text, TS_FIELD(preferences, NoExtensionFileTypeID)},
};

// After the inserters' configuration files.
const Setting kOptionsSettings2[] = {
    {u"DocChangeAction", Kind::Int, TS_FIELD(preferences, DocChangeAction)},
    {u"SaveFileFormat", Kind::Int, TS_FIELD(preferences, SaveFileFormat)},
    {u"ScratchPad1FileV150", Kind::Text, TS_FIELD(preferences, ScratchPad1FileV150), kNotCreated},
    {u"ScratchPad2FileV150", Kind::Text, TS_FIELD(preferences, ScratchPad2FileV150), kNotCreated},
};

// Editor\BatchWizard before the wizard-wide texts.
const Setting kBatchWizardSettings[] = {
    {u"Flags40", Kind::Dword, TS_FIELD(batchWizard, Flags40)},
    {u"Flags2", Kind::Dword, TS_FIELD(batchWizard, Flags2)},
    {u"Tool", Kind::Int, TS_FIELD(batchWizard, tool)},
    {u"JobSubtype", Kind::Text, TS_FIELD(batchWizard, JobSubtype)},
};

// The wizard-wide texts, reached through the options' get and set operations.
struct WizardText
{
    // The registry value name; the text itself is held by the wizard and has no field pointer
    // here.
    std::u16string_view name;
    // Selects the text in batchwizclass::getString and must name the same text as setBit, or a
    // load would store one text's value in another.
    uint32_t getBit;
    uint32_t setBit;
    uint8_t flags;
};
// Because these are not Setting rows, readAll, writeAll and settingsTable() do not cover them;
// readBatchWizard and writeBatchWizard loop over them instead.
const WizardText kWizardTexts[] = {
    {u"DefaultCITargetStrings", batchwizclass::kGetDefaultTargetStrings,
     batchwizclass::kSetDefaultTargetStrings, 0},
    {u"DefaultHTMLResultsFileV150", batchwizclass::kGetHtmlReportFile,
     batchwizclass::kSetHtmlReportFile, kNotCreated},
    {u"DefaultCSSFileV150", batchwizclass::kGetReportStyleSheet,
     batchwizclass::kSetReportStyleSheet, kNotCreated},
    {u"DefaultHTMLFooterFileV150", batchwizclass::kGetReportFooter, batchwizclass::kSetReportFooter,
     kNotCreated},
    {u"LastReportFile", batchwizclass::kGetLastReportFile, batchwizclass::kSetLastReportFile,
     kNotCreated},
};

// Separate from the next table because WorkingDirectory, with its own rules, is read and written
// between the two.
const Setting kBatchWizardSettings2[] = {
    {u"LastOpenListFile", Kind::Text, TS_FIELD(batchWizard, LastOpenListFile), kNotCreated},
    {u"LastOpenDirectory", Kind::Text, TS_FIELD(batchWizard, LastOpenDirectory), kNotCreated},
};

// The limits of 1 keep ReportsPerPage and MaxConcurrentHTTPRequests from being zero or negative
// after a load: a stored 0 becomes 1.
const Setting kBatchWizardSettings3[] = {
    {u"LastAddFilesDirectory", Kind::Text, TS_FIELD(batchWizard, LastAddFilesDirectory),
     kNotCreated},
    {u"LastAddDirectory", Kind::Text, TS_FIELD(batchWizard, LastAddDirectory), kNotCreated},
    {u"FollowLinksDefaultExt2", Kind::Text, TS_FIELD(batchWizard, FollowLinksDefaultExt2)},
    {u"FollowLinksDefaultNoFollowExt", Kind::Text,
     TS_FIELD(batchWizard, FollowLinksDefaultNoFollowExt)},
    {u"FollowLinksDefaultMIMETypes", Kind::Text,
     TS_FIELD(batchWizard, FollowLinksDefaultMIMETypes)},
    {u"ReportsPerPage", Kind::Int, TS_FIELD(batchWizard, ReportsPerPage), 0, 1},
    {u"TargetListLimit", Kind::Dword, TS_FIELD(batchWizard, TargetListLimit)},
    {u"TargetListLimitMaximum", Kind::Dword, TS_FIELD(batchWizard, TargetListLimitMaximum),
     kNotSaved},
    {u"URLDownloadTimeout", Kind::Int, TS_FIELD(batchWizard, URLDownloadTimeout)},
    {u"MaxConcurrentHTTPRequests", Kind::Int, TS_FIELD(batchWizard, MaxConcurrentHTTPRequests), 0,
     1},
};

// After the migration of the old wait value.
const Setting kBatchWizardSettings4[] = {
    {u"PreRequestWait_ms", Kind::Int, TS_FIELD(batchWizard, PreRequestWait_ms)},
    {u"ReportNavSpread", Kind::Int, TS_FIELD(batchWizard, ReportNavSpread)},
    {u"ReportSourceSpread", Kind::Int, TS_FIELD(batchWizard, ReportSourceSpread)},
};

const Setting kToolsSettings[] = {
    {u"Flags40", Kind::Dword, TS_FIELD(tools, Flags40)},
    {u"DefaultDragAndDropTool", Kind::Int, TS_FIELD(tools, DefaultDragAndDropTool)},
    {u"LastToolFile", Kind::Text, TS_FIELD(tools, LastToolFile), kNotCreated},
    {u"LastValidateToolFile", Kind::Text, TS_FIELD(tools, LastValidateToolFile), kNotCreated},
};

const Setting kFileFilterSettings[] = {
    {u"ShellListFileFilter", Kind::Int, TS_FIELD(interfaceSettings, ShellListFileFilter)},
    {u"ShellListFileFilter2", Kind::Int, TS_FIELD(interfaceSettings, ShellListFileFilter2)},
};

#undef TS_FIELD

// Reads one row into its live field. The field's present content serves as the default, so the
// objects must hold their defaults before a load starts.
bool readSetting(QvRegistryExW &registry, const Setting &setting)
{
    void *field = setting.field(*prg);
    const int flags = (setting.flags & kNotCreated) ? 0 : QvRegistryExW::kWriteBack;
    bool ok = true;
    switch (setting.kind) {
    case Kind::Int: {
        auto &value = *static_cast<int32_t *>(field);
        ok = registry.readInt(setting.name, value, flags);
        // Raises the field after the read, in memory only: a HorzSplit2Position stored as 4
        // becomes 10 here, and the registry gets the 10 with the next save.
        if (setting.minimum != kNoMinimum && value < setting.minimum)
            value = setting.minimum;
        break;
    }
    case Kind::Dword: {
        auto &value = *static_cast<uint32_t *>(field);
        ok = registry.readDword(setting.name, value, flags);
        // Compared as unsigned, so a word with the top bit set is a large number and not a
        // negative one. EditorMaxLineLengthToParse stored as 100 becomes 256, while 0xffffffff
        // stays.
        if (setting.minimum != kNoMinimum && value < static_cast<uint32_t>(setting.minimum))
            value = static_cast<uint32_t>(setting.minimum);
        break;
    }
    case Kind::Float:
        // Neither the row's flags nor its minimum are applied to this kind; giving them to a Float
        // row would have no effect on reading.
        ok = registry.readFloat(setting.name, *static_cast<float *>(field));
        break;
    case Kind::Text:
        ok = registry.readString(setting.name, *static_cast<StrStoreW *>(field), flags);
        break;
    }
    return ok;
}

// A row that is not saved reports success, so leaving it out does not make the whole save count as
// failed.
bool writeSetting(QvRegistryExW &registry, const Setting &setting)
{
    if (setting.flags & kNotSaved)
        return true;
    void *field = setting.field(*prg);
    switch (setting.kind) {
    case Kind::Int:
        return registry.writeInt(setting.name, *static_cast<int32_t *>(field));
    case Kind::Dword:
        // Words go through the integer writer. The cast keeps all 32 bits: 0xffffffff is passed as
        // -1, which is the same bit pattern.
        return registry.writeInt(setting.name,
                                 static_cast<int32_t>(*static_cast<uint32_t *>(field)));
    case Kind::Float:
        return registry.writeFloat(setting.name, *static_cast<float *>(field));
    case Kind::Text:
        return registry.writeStrStore(setting.name, *static_cast<StrStoreW *>(field));
    }
    // Reached only by a kind that the switch does not handle; a new kind needs a case here and in
    // readSetting.
    return false;
}

template <size_t N> bool readAll(QvRegistryExW &registry, const Setting (&settings)[N])
{
    bool ok = true;
    // The read stands before "&& ok" on purpose. The other way round, the first failure would
    // short-circuit the rest, and every later row would keep its default.
    for (const Setting &setting : settings)
        ok = readSetting(registry, setting) && ok;
    return ok;
}

template <size_t N> bool writeAll(QvRegistryExW &registry, const Setting (&settings)[N])
{
    bool ok = true;
    // As in readAll, the call comes first so that one value that cannot be written does not keep
    // the following ones from being saved.
    for (const Setting &setting : settings)
        ok = writeSetting(registry, setting) && ok;
    return ok;
}

// The folders derived from the program folder and the per-user data folder.
void deriveFolders()
{
    // Needs the final programFolder, so it runs after InstallDirV150 has been read and trimmed.
    // With a program folder of /opt/app the documentation folder becomes /opt/app/Documentation.
    GlobalConfigClass &config = prg->globalConfig;
    volatileclass &state = *prg->runtime;
    appendFileName(state.documentationFolder, config.programFolder, u"Documentation");
    appendFileName(state.templatesFolder, config.programFolder, u"NewTemplates");
    appendFileName(state.userTemplatesFolder, config.userDataFolder, u"NewTemplates");
    // With per-user folders off, the program folder takes the place of the data folder. The
    // scratch pads and the wizard's report files are named from userDataFolder later in the load,
    // so this has to come before them.
    if (!config.perUserFolderOn)
        config.userDataFolder = config.programFolder;
}

// Fills in only names that are empty, and runs before the Options key is read, so a stored file
// name still replaces the default.
void defaultScratchPads()
{
    prgconfigclass &preferences = *prg->preferences;
    if (preferences.ScratchPad1FileV150.isEmpty())
        appendFileName(preferences.ScratchPad1FileV150, prg->globalConfig.userDataFolder,
                       u"scratchpad1.txt");
    if (preferences.ScratchPad2FileV150.isEmpty())
        appendFileName(preferences.ScratchPad2FileV150, prg->globalConfig.userDataFolder,
                       u"scratchpad2.txt");
}

// Reads into local variables and then sets the font as a whole. The name starts from the current
// one, but size and style start from 10 and 0 whatever the font held before.
bool readEditorFont(QvRegistryExW &registry)
{
    EditorFontSettings &font = prg->preferences->editorFont;
    StrStoreW name = font.name;
    int32_t size = 10;
    int32_t style = 0;
    // The default asks the font database (fontconfig's first look-up): only when the
    // settings name no font, as on the first start.
    bool ok = registry.readString(u"EditorFontName", name, QvRegistryExW::kWriteBack,
                                  [](StrStoreW &value) {
                                      if (value.isEmpty())
                                          value = defaultEditorFontName();
                                  });
    ok = registry.readInt(u"EditorFontSize", size, QvRegistryExW::kWriteBack) && ok;
    ok = registry.readInt(u"EditorFontStyle", style, QvRegistryExW::kWriteBack) && ok;
    font.name = name;
    font.size = size;
    // Only the low byte carries style bits: a stored 0x105 becomes 0x05, bold and underline.
    font.style = static_cast<uint8_t>(style & 0xff);
    return ok;
}

bool writeEditorFont(QvRegistryExW &registry)
{
    const EditorFontSettings &font = prg->preferences->editorFont;
    // The style goes out as a plain integer from 0 to 255, since the field is one byte wide; bits
    // that readEditorFont cut off are gone from the registry after a save.
    bool ok = registry.writeStrStore(u"EditorFontName", font.name);
    ok = registry.writeInt(u"EditorFontSize", font.size) && ok;
    return registry.writeInt(u"EditorFontStyle", font.style) && ok;
}

// Reads the wizard's values in the order of its tables, with the wizard-wide texts, the working
// directory and the old wait value handled in between. The caller must have opened the BatchWizard
// key.
bool readBatchWizard(QvRegistryExW &registry)
{
    batchwizclass &wizard = *prg->batchWizard;
    bool ok = readAll(registry, kBatchWizardSettings);
    for (const WizardText &text : kWizardTexts) {
        // The present text becomes the default for the read; a null pointer from getString counts
        // as an empty text.
        const StrStoreW *current = wizard.getString(text.getBit);
        StrStoreW value = current ? *current : StrStoreW();
        ok = registry.readString(text.name, value,
                                 (text.flags & kNotCreated) ? 0 : QvRegistryExW::kWriteBack) &&
             ok;
        wizard.setString(value.getString(), text.setBit);
    }
    ok = readAll(registry, kBatchWizardSettings2) && ok;
    ok = registry.readString(u"WorkingDirectory", wizard.WorkingDirectory, 0) && ok;
    // An empty stored value stands for the private temporary folder, whose name may differ from
    // one run to the next. tempFolder must therefore be set before the settings are loaded.
    if (wizard.WorkingDirectory.isEmpty())
        wizard.WorkingDirectory = prg->runtime->tempFolder;
    // writeBatchWizard compares this text with tempFolder character by character; a slash left at
    // the end would make the same folder look like another one.
    removeTrailingSeparators(wizard.WorkingDirectory);
    ok = readAll(registry, kBatchWizardSettings3) && ok;
    // The wait was kept in seconds once; take it over unless the new value exists.
    if (registry.valueExists(u"PreRequestWait") && !registry.valueExists(u"PreRequestWait_ms")) {
        // Stays 0 if the old value cannot be read, which gives a wait of 0 milliseconds.
        int32_t seconds = 0;
        ok = registry.readInt(u"PreRequestWait", seconds, 0) && ok;
        // Limits the product to the int32_t range instead of letting it overflow: 5 gives 5000,
        // 2147483 gives 2147483000, and 2147484 gives INT32_MAX. The table read that follows finds
        // no PreRequestWait_ms yet, so it keeps this number and writes it back; later loads then
        // skip the takeover.
        wizard.PreRequestWait_ms = seconds > INT32_MAX / 1000   ? INT32_MAX
                                   : seconds < INT32_MIN / 1000 ? INT32_MIN
                                                                : seconds * 1000;
    }
    return readAll(registry, kBatchWizardSettings4) && ok;
}

// The counterpart of readBatchWizard, for the same open key. The old PreRequestWait value is left
// as it is, since the presence of the new one is enough to have it ignored.
bool writeBatchWizard(QvRegistryExW &registry)
{
    batchwizclass &wizard = *prg->batchWizard;
    bool ok = writeAll(registry, kBatchWizardSettings);
    for (const WizardText &text : kWizardTexts) {
        const StrStoreW *value = wizard.getString(text.getBit);
        ok = registry.writeStrStore(text.name, value ? *value : emptyStrStoreW()) && ok;
    }
    ok = writeAll(registry, kBatchWizardSettings2) && ok;
    const StrStoreW &temp = prg->runtime->tempFolder;
    // File names keep their case here: a folder that differs only in case is another folder.
    const bool isTemp = wizard.WorkingDirectory.view() == temp.view();
    // The temporary folder is stored as an empty text, which readBatchWizard turns into the
    // temporary folder of the run that reads it. Storing its name would tie later runs to a folder
    // that may be gone by then.
    ok = registry.writeStrStore(u"WorkingDirectory",
                                isTemp ? emptyStrStoreW() : wizard.WorkingDirectory) &&
         ok;
    ok = writeAll(registry, kBatchWizardSettings3) && ok;
    return writeAll(registry, kBatchWizardSettings4) && ok;
}

bool openKey(QvRegistryExW &registry, std::u16string_view key)
{
    return registry.openKey(key, true);
}

} // namespace

// Lists the table rows with their keys for other code. Several groups share a key, and names such
// as Flags40 recur under different keys, so a value is identified by key and name together. Values
// handled outside the tables, such as the editor font and WorkingDirectory, do not appear.
std::vector<SettingGroup> settingsTable()
{
    // Takes the rows by reference and passes on their address and count; this holds because the
    // tables live as long as the program. A temporary array must not be given to it.
    auto group = [](std::u16string_view key, const auto &rows) {
        return SettingGroup{key, std::data(rows), std::size(rows)};
    };
    return {group(kInterface, kInterfaceSettings),      group(kInterface, kInterfaceSettings2),
            group(kInterface, kInterfaceSettings3),     group(kOptions, kOptionsSettings),
            group(kOptions, kOptionsSettings2),         group(kBatchWizard, kBatchWizardSettings),
            group(kBatchWizard, kBatchWizardSettings2), group(kBatchWizard, kBatchWizardSettings3),
            group(kBatchWizard, kBatchWizardSettings4), group(kTools, kToolsSettings),
            group(kFileFilters, kFileFilterSettings)};
}

// Creates the object on first use and keeps it in globalConfig for everyone after that. Callers
// share its open key, so each one resets it first and closes its key when done. Creation is not
// locked against a second thread.
QvRegistryExW &sharedRegistry()
{
    if (prg->globalConfig.registry == nullptr)
        prg->globalConfig.registry = new QvRegistryExW(true);
    return *prg->globalConfig.registry;
}

// Fetches two words ahead of the full load, which reads both again through kInterfaceSettings2.
// When the key cannot be opened, the fields stay as they are.
void ReadEarlyInterfaceFlags()
{
    QvRegistryExW &registry = sharedRegistry();
    registry.reset(true);
    if (registry.openKeyReadOnly(kInterface)) {
        // Without write-back a missing value keeps its default; a preset of the
        // default user counts as present.
        interfaceclass &settings = *prg->interfaceSettings;
        registry.readDword(u"Flags2V45", settings.Flags2V45, 0);
        registry.readDword(u"Flags5", settings.Flags5, 0);
    }
    registry.closeKey();
}

namespace {

// The path that hiveForKey fills in is not needed here, only the hive. The result can be null, and
// both callers check for that.
std::shared_ptr<RegistryHive> settingsHive()
{
    std::u16string hivePath;
    return hiveForKey(RegistryRoot::CurrentUser, kProduct, hivePath);
}

} // namespace

// An empty text means there is no failure, and LoadSettingsFromRegistry goes on only then.
std::u16string settingsReadFailure()
{
    const std::shared_ptr<RegistryHive> hive = settingsHive();
    if (!hive)
        return u"the settings have no file";
    hive->refresh();
    return hive->readFailure();
}

// Without a hive there is nothing pending, and the call does nothing.
void DiscardUnsavedSettings()
{
    if (const std::shared_ptr<RegistryHive> hive = settingsHive())
        hive->discardPendingChanges();
}

// Returns false early, with no field touched, only when the settings cannot be read at all. After
// that point a failure is remembered while the rest is still loaded, so false can also mean that
// most fields are set.
bool LoadSettingsFromRegistry()
{
    // Defaults read over an unreadable file would be saved over it at exit, or be lost
    // with every change of the session.
    if (!settingsReadFailure().empty())
        return false;
    QvRegistryExW &registry = sharedRegistry();
    registry.reset(true);
    bool ok = openKey(registry, kProduct);
    GlobalConfigClass &config = prg->globalConfig;
    // The folder already in config is the default, and a stored one replaces it. The second flag
    // keeps an empty folder from being written back.
    ok = registry.readString(u"InstallDirV150", config.programFolder,
                             QvRegistryExW::kWriteBack | QvRegistryExW::kNoEmptyWriteBack) &&
         ok;
    // Names are appended with a slash of their own, so /opt/app/ has to become /opt/app first.
    removeTrailingSeparators(config.programFolder);
    deriveFolders();
    defaultScratchPads();
    if (SettingsHooks::updateInserters)
        SettingsHooks::updateInserters();
    // Starts as true so that a missing value counts as a first run; the end of this function
    // stores 0 to change that.
    bool firstRun = true;
    ok = registry.readBool(u"FirstTimeAfterInstallEditorV150", firstRun) && ok;
    registry.closeKey();

    ok = openKey(registry, kEditor) && ok;
    ok = registry.readInt(u"ProgramRuns", prg->runtime->programRuns, QvRegistryExW::kWriteBack) &&
         ok;
    registry.closeKey();

    ok = openKey(registry, kInterface) && ok;
    ok = readAll(registry, kInterfaceSettings) && ok;
    // One hook serves both directions: false reads here, true writes in SaveSettingsToRegistry. A
    // hook that is not set is passed over without counting as a failure.
    if (SettingsHooks::inserterPlacements)
        ok = SettingsHooks::inserterPlacements(registry, false) && ok;
    ok = readAll(registry, kInterfaceSettings2) && ok;
    ok = readEditorFont(registry) && ok;
    ok = readAll(registry, kInterfaceSettings3) && ok;
    registry.closeKey();

    ok = openKey(registry, kOptions) && ok;
    ok = readAll(registry, kOptionsSettings) && ok;
    if (SettingsHooks::inserterConfigFiles)
        ok = SettingsHooks::inserterConfigFiles(registry) && ok;
    ok = readAll(registry, kOptionsSettings2) && ok;
    // Called a second time because the inserters' configuration files have been read since the
    // first call.
    if (SettingsHooks::updateInserters)
        SettingsHooks::updateInserters();
    registry.closeKey();

    batchwizclass &wizard = *prg->batchWizard;
    // These two defaults must be in place before readBatchWizard, which offers the wizard's
    // current texts as defaults for the stored ones.
    if (wizard.htmlReportFile.isEmpty())
        appendFileName(wizard.htmlReportFile, config.userDataFolder,
                       batchwizclass::kDefaultReportFileName);
    if (wizard.reportStyleSheet.isEmpty())
        appendFileName(wizard.reportStyleSheet, config.userDataFolder,
                       batchwizclass::kDefaultStyleSheetName);
    ok = openKey(registry, kBatchWizard) && ok;
    ok = readBatchWizard(registry) && ok;
    registry.closeKey();

    ok = openKey(registry, kTools) && ok;
    ok = readAll(registry, kToolsSettings) && ok;
    registry.closeKey();
    ok = openKey(registry, kFileFilters) && ok;
    ok = readAll(registry, kFileFilterSettings) && ok;
    registry.closeKey();

    // Only a load without any failure uses up the first run. Otherwise the stored flag stays, and
    // the next start counts as the first again.
    if (firstRun && ok) {
        prg->runtime->runState |= volatileclass::kFirstRunAfterInstall;
        // Has to follow the reading of Flags3, or the stored word would bring the bit back.
        prg->interfaceSettings->Flags3 &= ~0x2000u;
        // ok is known to be true here, so assigning it afresh hides no earlier failure. The
        // product key was closed above and is opened again for this one value.
        ok =
            openKey(registry, kProduct) && registry.writeInt(u"FirstTimeAfterInstallEditorV150", 0);
        registry.closeKey();
    }
    // close() stands first so that it runs even when ok is already false.
    return registry.close() && ok;
}

// Writes the live fields back key by key and goes on past failures, so false means that at least
// one step failed, not that nothing was saved. The install folder and the first-run flag are not
// written here; the load takes care of them.
bool SaveSettingsToRegistry()
{
    QvRegistryExW &registry = sharedRegistry();
    registry.reset(false);
    bool ok = openKey(registry, kEditor);
    ok = registry.writeInt(u"ProgramRuns", prg->runtime->programRuns) && ok;
    registry.closeKey();

    ok = openKey(registry, kInterface) && ok;
    ok = writeAll(registry, kInterfaceSettings) && ok;
    ok = writeAll(registry, kInterfaceSettings2) && ok;
    ok = writeEditorFont(registry) && ok;
    ok = writeAll(registry, kInterfaceSettings3) && ok;
    if (SettingsHooks::inserterPlacements)
        ok = SettingsHooks::inserterPlacements(registry, true) && ok;
    registry.closeKey();

    ok = openKey(registry, kOptions) && ok;
    ok = writeAll(registry, kOptionsSettings) && ok;
    ok = writeAll(registry, kOptionsSettings2) && ok;
    registry.closeKey();

    ok = openKey(registry, kBatchWizard) && ok;
    ok = writeBatchWizard(registry) && ok;
    registry.closeKey();
    ok = openKey(registry, kTools) && ok;
    ok = writeAll(registry, kToolsSettings) && ok;
    registry.closeKey();
    ok = openKey(registry, kFileFilters) && ok;
    ok = writeAll(registry, kFileFilterSettings) && ok;
    registry.closeKey();

    ok = registry.close() && ok;
    // Runs after close() and gets the same registry object. A negative result means failure, while
    // 0 and above count as success.
    if (SettingsHooks::writeParserSchemes)
        ok = SettingsHooks::writeParserSchemes(registry) >= 0 && ok;
    return ok;
}
