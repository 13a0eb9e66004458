#pragma once

#include <cstdint>

class Exception;
class QvTDInfo;
class QWidget;
class StrStoreW;

// Failure bits of ReportValidatorCallFailure, one per failing call.
constexpr uint32_t kFailureConfigurationFile = 0x1;
constexpr uint32_t kFailureConfigurationEditor = 0x2;
constexpr uint32_t kFailureGetNewHandle = 0x4;
constexpr uint32_t kFailureSetInteger = 0x8;
constexpr uint32_t kFailureRunJob = 0x10;
constexpr uint32_t kFailureFreeHandle = 0x20;
constexpr uint32_t kFailureSetString = 0x40;
constexpr uint32_t kFailureGetFlag = 0x80;
constexpr uint32_t kFailureSetFlag = 0x100;
constexpr uint32_t kFailureSetString3 = 0x200;

// Checked calls of the validator library: each returns the library's result unchanged
// and reports a negative one with its own message. They never throw; a library that
// is not loaded counts as a failing call (-1).
int32_t CheckedGetNewHandle(int32_t kind); // -1 on failure
int32_t CheckedSetInteger(int32_t handle, int32_t id, int32_t value);
// -10 and -20 are outcomes the caller handles; they are not reported.
int32_t CheckedRunJob(QWidget *owner, int32_t configHandle, int32_t jobHandle, int32_t flags);
// A negative handle is not passed on: 0.
int32_t CheckedFreeHandle(int32_t handle, int32_t flags);
// Frees the stored handle when it is not negative and sets it to -1.
int32_t CheckedFreeHandleReset(int32_t *handle, int32_t flags);
int32_t CheckedSetStringW(int32_t handle, int32_t id, const char16_t *text);
// Non-zero when the bit is set.
int32_t CheckedGetFlag(int32_t handle, int32_t id, uint32_t bit);
int32_t CheckedSetFlag(int32_t handle, int32_t id, uint32_t bit, bool on);
int32_t CheckedSetString3W(int32_t id, const char16_t *text);

// The editor's configuration handle, made when the library is loaded but has none yet; -1
// without a program or a loaded library (none is loaded only for it), or when the library
// refuses one.
int32_t editorConfigHandle();

// Sets a job's code page (a negative one as -1); a negative job handle is returned as it is.
int32_t SetJobCodePage(int32_t jobHandle, int32_t codePage);

// Shows the message of the highest failure bit; jobHandle (or -1) supplies the job's
// error text for a failed run. Returns 0.
int ReportValidatorCallFailure(uint32_t bits, int32_t jobHandle);
// "Tessaline error in function or function call for <name>(): <message>"; returns code.
int ReportFunctionError(int code, const char16_t *functionName, const char16_t *message);
// Kind 1: a needed parameter was null. Returns code.
int VyxError(int code, const char16_t *functionName, int kind);
// The advice footer of a box about a printer that is missing.
inline constexpr const char16_t *kNoPrinterAdvice =
    u"Please make sure that at least one printer has been added (installed) and that a default "
    u"printer has been set.";
// Appends the exception's message to the text; false when it was the missing-printer
// message, for which the extras get an advice footer.
bool AppendExceptionText(const Exception &caught, StrStoreW &text, QvTDInfo *extras);

// Owner selector bits of OpenConfigurationEditor.
constexpr uint32_t kOwnerBatchWizard = 0x1;
constexpr uint32_t kOwnerDragDrop = 0x2;
// Opens the library's Configuration Editor; throws when the library cannot be loaded.
int32_t OpenConfigurationEditor(int32_t mode, uint32_t ownerSelector);
// Opens the library's options; true when the library returns 1.
bool OpenValidatorOptions(QWidget *owner, int32_t pageBits);
// True when the log file exists as a regular file; otherwise tells the user there is none.
bool CheckLogFileExists(const char16_t *fileName);
