#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

class batchwizclass;
class batchwizclass2;

// The selector forms of the wizard options, which know the open list's options: the job,
// the report and the window read and set their texts here.

// getOptionString selectors. Bit 0x2 added to 0x1, 0x8, 0x40 or 0x100 takes the list's
// value instead when list options exist and that value is not empty.
constexpr uint32_t kOptionReportFile = 0x1;
constexpr uint32_t kOptionListOverride = 0x2;
constexpr uint32_t kOptionStyleSheetFile = 0x8;
constexpr uint32_t kOptionFooterFile = 0x40;
constexpr uint32_t kOptionLastReportFile = 0x80;
constexpr uint32_t kOptionCaseInsensitiveStrings = 0x100;
constexpr uint32_t kOptionReportStyleSheet = 0x4000;
// The list's own values.
constexpr uint32_t kOptionListReportFile = 0x4;
constexpr uint32_t kOptionListStyleSheetFile = 0x10;
constexpr uint32_t kOptionListExcludeStrings = 0x20;
constexpr uint32_t kOptionListFooterFile = 0x400;
constexpr uint32_t kOptionListCaseInsensitiveStrings = 0x200;
constexpr uint32_t kOptionListExcludeLinkStrings = 0x800;
constexpr uint32_t kOptionListCheckOnlyLinkStrings = 0x1000;
constexpr uint32_t kOptionListProcessOnlyStrings = 0x2000;

// The text to use. A list selector while list is null, or an unknown selector, throws
// "2011092700: retval is NULL".
const StrStoreW &getOptionString(const batchwizclass &options, const batchwizclass2 *list,
                                 uint32_t selector);
// The same with the program's options and the open list's.
const StrStoreW &getOptionString(uint32_t selector);

// setOptionString selectors: every bit present is applied. The list's values only while
// list options exist.
constexpr uint32_t kSetReportFile = 0x1;
constexpr uint32_t kSetStyleSheetFile = 0x4;
constexpr uint32_t kSetFooterFile = 0x40;
constexpr uint32_t kSetLastReportFile = 0x80;
constexpr uint32_t kSetCaseInsensitiveStrings = 0x200;
constexpr uint32_t kSetReportStyleSheet = 0x4000;
constexpr uint32_t kSetListReportFile = 0x2;
constexpr uint32_t kSetListStyleSheetFile = 0x8;
constexpr uint32_t kSetListExcludeStrings = 0x20;
constexpr uint32_t kSetListCaseInsensitiveStrings = 0x100;
constexpr uint32_t kSetListFooterFile = 0x400;

void setOptionString(batchwizclass &options, batchwizclass2 *list, const char16_t *text,
                     uint32_t selectors);

// The user functions files of a run: the list's whenever list options exist, even empty.
const StrStoreW &userFunctionsFilesFor(const batchwizclass &options, const batchwizclass2 *list);

// prepareForJob bits.
constexpr uint32_t kPrepareReportBuffer = 0x1;
constexpr uint32_t kPrepareSubtypeIndex = 0x2;

// Bit 1: a new empty report buffer. Bit 2: the subtype index of JobSubtype among the
// library's validation modes (compared without case), -1 when the library offers none.
void prepareForJob(batchwizclass &options, uint32_t bits, int32_t configHandle);
// The same with the editor's configuration handle.
void prepareForJob(batchwizclass &options, uint32_t bits);

// The open list's options; null while there are none.
batchwizclass2 *currentListOptions();
