/*
 * Reads and writes the texts of the wizard's options by numeric selector, choosing between the
 * program-wide options and the open list's. Reading takes one selector and yields one text or
 * throws; writing takes a set of bits and stores the same text under each one that applies. The
 * short getOptionString takes both objects from the global prg, so prg must be set up before it is
 * called. prepareForJob readies the options for a run.
 */
#include "batchjob/wizardoptions.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchwizclass2.h"
#include "foundation/filestorew.h"
#include "platform/exception.h"

namespace {

[[noreturn]] void throwNoText()
{
    throw Exception(u"2011092700: retval is NULL");
}

// The list text the overridable selector names.
int overridingText(uint32_t selector)
{
    switch (selector) {
    case kOptionReportFile:
        return batchwizclass2::kReportFile;
    case kOptionStyleSheetFile:
        return batchwizclass2::kStyleSheetFile;
    case kOptionFooterFile:
        return batchwizclass2::kFooterFile;
    case kOptionCaseInsensitiveStrings:
        return batchwizclass2::kCaseInsensitiveStrings;
    default:
        // 0 tells getOptionString that the selector is not an overridable one, so it goes on to
        // the other groups.
        return 0;
    }
}

int listText(uint32_t selector)
{
    switch (selector) {
    case kOptionListReportFile:
        return batchwizclass2::kReportFile;
    case kOptionListStyleSheetFile:
        return batchwizclass2::kStyleSheetFile;
    case kOptionListExcludeStrings:
        return batchwizclass2::kExcludeStrings;
    case kOptionListFooterFile:
        return batchwizclass2::kFooterFile;
    case kOptionListCaseInsensitiveStrings:
        return batchwizclass2::kCaseInsensitiveStrings;
    case kOptionListExcludeLinkStrings:
        return batchwizclass2::kExcludeLinkStrings;
    case kOptionListCheckOnlyLinkStrings:
        return batchwizclass2::kCheckOnlyLinkStrings;
    case kOptionListProcessOnlyStrings:
        return batchwizclass2::kProcessOnlyStrings;
    default:
        return 0;
    }
}

} // namespace

const StrStoreW &getOptionString(const batchwizclass &options, const batchwizclass2 *list,
                                 uint32_t selector)
{
    // Dropping the override bit first lets 0x1 and 0x3 share one case: 0x3 yields the list's
    // report file when that is not empty, otherwise the wizard's text for 0x1.
    const uint32_t base = selector & ~kOptionListOverride;
    if (const int overriding = overridingText(base)) {
        if ((selector & kOptionListOverride) && list != nullptr &&
            !list->getString(overriding).isEmpty())
            return list->getString(overriding);
        return *options.getString(base);
    }
    if (selector == kOptionLastReportFile || selector == kOptionReportStyleSheet)
        return *options.getString(selector);
    // The whole selector is matched here, override bit included: 0x4 is the list's report file,
    // but 0x6 finds nothing and throws. An empty list text is returned as it is, with no fallback.
    const int n = listText(selector);
    if (n == 0 || list == nullptr)
        throwNoText();
    return list->getString(n);
}

const StrStoreW &getOptionString(uint32_t selector)
{
    if (prg == nullptr || prg->batchWizard == nullptr)
        throwNoText();
    return getOptionString(*prg->batchWizard, currentListOptions(), selector);
}

void setOptionString(batchwizclass &options, batchwizclass2 *list, const char16_t *text,
                     uint32_t selectors)
{
    // These bits are numbered apart from the reading selectors: 0x2 is the list's report file
    // here, but the override bit when reading. So 0x3 stores the text in both objects when a list
    // is given.
    static constexpr uint32_t kWizardBits[] = {kSetReportFile,       kSetStyleSheetFile,
                                               kSetFooterFile,       kSetCaseInsensitiveStrings,
                                               kSetReportStyleSheet, kSetLastReportFile};
    for (uint32_t bit : kWizardBits)
        if (selectors & bit)
            options.setString(text, bit);
    if (list == nullptr)
        return;
    static constexpr struct
    {
        uint32_t bit;
        int n;
    } kListBits[] = {{kSetListReportFile, batchwizclass2::kReportFile},
                     {kSetListStyleSheetFile, batchwizclass2::kStyleSheetFile},
                     {kSetListExcludeStrings, batchwizclass2::kExcludeStrings},
                     {kSetListCaseInsensitiveStrings, batchwizclass2::kCaseInsensitiveStrings},
                     {kSetListFooterFile, batchwizclass2::kFooterFile}};
    for (const auto &entry : kListBits)
        if (selectors & entry.bit)
            list->setString(entry.n, text);
}

const StrStoreW &userFunctionsFilesFor(const batchwizclass &options, const batchwizclass2 *list)
{
    return list != nullptr ? list->userFunctionsFiles : options.userFunctionsFiles;
}

void prepareForJob(batchwizclass &options, uint32_t bits, int32_t configHandle)
{
    if (bits & kPrepareReportBuffer) {
        // The pointer is cleared between delete and new, so a failing allocation does not leave it
        // pointing at the freed buffer.
        delete options.reportBuffer;
        options.reportBuffer = nullptr;
        options.reportBuffer = new FileStoreW();
    }
    if (!(bits & kPrepareSubtypeIndex))
        return;
    // Set before the checks, so each early return and a search without a match leave -1. The first
    // matching name wins: with three modes and a match on the second, the index is 1.
    options.subtypeIndex = -1;
    if (configHandle < 0 || vyxFn.VyxGetIntegerEZ == nullptr || vyxFn.VyxGetString2W == nullptr)
        return;
    const int32_t count = vyxFn.VyxGetIntegerEZ(configHandle, vyx::kCfgModeCount);
    for (int32_t i = 0; i < count; ++i) {
        const char16_t *name = vyxFn.VyxGetString2W(configHandle, vyx::kCfgModeName, i);
        if (name != nullptr && options.JobSubtype.equalsNoCase(name)) {
            options.subtypeIndex = i;
            return;
        }
    }
}

void prepareForJob(batchwizclass &options, uint32_t bits)
{
    // The handle is fetched only when the subtype index is wanted; otherwise -1 is passed and not
    // looked at.
    prepareForJob(options, bits, (bits & kPrepareSubtypeIndex) ? editorConfigHandle() : -1);
}

batchwizclass2 *currentListOptions()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return nullptr;
    return prg->runtime->listOptions.get();
}
