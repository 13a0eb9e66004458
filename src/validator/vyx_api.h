// The interface of the validator library: the one header the editor and the library share.
//
// Every function has C linkage and default visibility, so the editor binds it by its exact
// ASCII name with dlsym. Handles, ids and results are int32_t; a result below 0 means failure.
// Texts are NUL-terminated UTF-16 (char16_t). Window handles, pointers and callback results are
// pointer-sized (intptr_t), because the program is a 64-bit process.
//
// Text rules: a text passed in is the caller's temporary, the library copies it; null is
// accepted wherever a text may be absent. A text the library returns stays valid until its
// handle is freed; a text returned by a function without a handle stays valid at least until
// the next call of the same function on the same thread. The caller never frees a returned text,
// except the cookie text of VyxGetCookies, which it releases with VyxFreeObject.
//
// Calls may come from several threads at once; one handle may be made on one thread and read
// on another. The library's handle table is thread-safe.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
static_assert(sizeof(char16_t) == 2, "texts are UTF-16");
#else
#include <uchar.h>
#endif

#if defined(VYX_BUILDING_LIBRARY)
#define VYX_EXPORT __attribute__((visibility("default")))
#else
#define VYX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Callbacks the editor registers with VyxSetPointer. The library calls them only while one of
// its jobs runs, on the thread that runs the job.

// Pointer id 30002: the spell-check service (operations in vyx::SpellOperation). For operation
// 32 (next word) the result is a pointer to the word's UTF-16 text.
typedef intptr_t (*VyxSpellServiceCallback)(const char16_t *text, int32_t operation);
// Pointer id 30003: name of main dictionary `index` for kind 1, else null.
typedef const char16_t *(*VyxMainDictionaryNameCallback)(int32_t kind, int32_t index);
// Pointer id 30004: hands a command string ("-LinkCheckMessage 50") to the editor's command
// queue, in place of the window message of the original design. Optional. Unlike the others
// it is also called from the library's link-check thread, so it must be thread-safe.
typedef void (*VyxPostCommandCallback)(const char16_t *command);
// Pointer id 30005: shows a message box for the library (owner, text, caption, type flags as the
// Windows message box: 0 OK, 4 Yes/No, 0x10 stop, 0x20 question, 0x30 warning, 0x40
// information) and returns the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No). Optional: without
// it the library answers its questions with a documented default and shows nothing.
typedef int32_t (*VyxMessageBoxCallback)(intptr_t ownerWindow, const char16_t *text,
                                         const char16_t *caption, int32_t type);

// The 58 exports, in the editor's binding order.
VYX_EXPORT int32_t VyxFreeHandle(int32_t handle, int32_t flags);
VYX_EXPORT int32_t VyxFreeObject(void *object);
// Kind of a handle (1 configuration, 2 job, 3 result) for operation 0; -1 when it is unknown.
VYX_EXPORT int32_t VyxHandle(int32_t handle, int32_t operation);
VYX_EXPORT int32_t VyxDisplayHelpW(intptr_t ownerWindow, int32_t code, const char16_t *text,
                                   int32_t flags);
VYX_EXPORT int32_t VyxDisplayMessage(intptr_t ownerWindow, int32_t code, int32_t value);
VYX_EXPORT int32_t VyxDisplayHelp(intptr_t ownerWindow, int32_t code, intptr_t number,
                                  int32_t flags);
// The Cookie header value for a URL, or null when none; released with VyxFreeObject.
VYX_EXPORT char16_t *VyxGetCookies(const char16_t *url);
// Non-zero when a bit of flag word `id` is set; with bits 0 the whole word.
VYX_EXPORT int32_t VyxGetFlag(int32_t handle, int32_t id, uint32_t bits);
VYX_EXPORT int32_t VyxGetFlag2(int32_t id, uint32_t bits);
VYX_EXPORT int32_t VyxGetInteger4W(int32_t handle, int32_t id, const char16_t *name,
                                   int32_t *value);
VYX_EXPORT int32_t VyxGetInteger4EZW(int32_t handle, int32_t id, const char16_t *name);
VYX_EXPORT int32_t VyxGetInteger5W(int32_t id, const char16_t *key, int32_t *value);
VYX_EXPORT int32_t VyxGetInteger5EZW(int32_t id, const char16_t *key);
// The plain getters write the value through the pointer and return 0, or a negative status.
VYX_EXPORT int32_t VyxGetInteger(int32_t handle, int32_t id, int32_t *value);
VYX_EXPORT int32_t VyxGetIntegerEZ(int32_t handle, int32_t id);
VYX_EXPORT int32_t VyxGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t *value);
VYX_EXPORT int32_t VyxGetInteger2EZ(int32_t handle, int32_t id, int32_t index);
VYX_EXPORT int32_t VyxGetInteger3(int32_t id, int32_t *value);
VYX_EXPORT int32_t VyxGetInteger3EZ(int32_t id);
VYX_EXPORT int32_t VyxGetInteger6(int32_t id, int32_t index, int32_t *value);
VYX_EXPORT int32_t VyxGetInteger6EZ(int32_t id, int32_t index);
VYX_EXPORT int32_t VyxGetInteger7(int32_t handle, int32_t id, int32_t arrayIndex,
                                  int32_t elementIndex, int32_t *value);
VYX_EXPORT int32_t VyxGetInteger7EZ(int32_t handle, int32_t id, int32_t arrayIndex,
                                    int32_t elementIndex);
// Kind 1 configuration, kind 2 job; negative on failure.
VYX_EXPORT int32_t VyxGetNewHandle(int32_t kind);
VYX_EXPORT int32_t VyxGetNumberOfHandles(void);
VYX_EXPORT const char16_t *VyxGetStringW(int32_t handle, int32_t id);
VYX_EXPORT const char16_t *VyxGetString2W(int32_t handle, int32_t id, int32_t index);
VYX_EXPORT const char16_t *VyxGetString3W(int32_t id);
VYX_EXPORT const char16_t *VyxGetString4W(int32_t handle, int32_t id, int32_t arrayIndex,
                                          int32_t elementIndex);
VYX_EXPORT const char16_t *VyxGetString5W(int32_t id, const char16_t *key);
VYX_EXPORT const char16_t *VyxGetString6W(int32_t tableId, int32_t index);
VYX_EXPORT const char16_t *VyxGetString8W(int32_t handle, int32_t id, const char16_t *key);
VYX_EXPORT int32_t VyxHTMLConfiguration(intptr_t ownerWindow, int32_t configHandle,
                                        int32_t operation);
VYX_EXPORT int32_t VyxOpenConfigurationEditor(intptr_t ownerWindow, int32_t configHandle,
                                              int32_t mode);
// 1 when the options were shown and accepted.
VYX_EXPORT int32_t VyxOpenValidatorOptions(intptr_t ownerWindow, int32_t configHandle,
                                           int32_t pageBits);
VYX_EXPORT int32_t VyxReadFromRegistry(int32_t configHandle, int32_t flags);
// Runs a job on the calling thread and returns its result handle; -10 and -20 are ordinary
// outcomes, other negatives failures (the job's string 8007 then holds the reason). The link
// check (job code 7) alone returns 0 at once and goes on on the library's own thread; the
// library frees that job handle itself.
VYX_EXPORT int32_t VyxRunJob(intptr_t ownerWindow, int32_t configHandle, int32_t jobHandle,
                             int32_t runMode);
// Stores a received Set-Cookie value for a URL; null data with the URL "*" empties the jar.
VYX_EXPORT int32_t VyxSetCookie(const char16_t *cookieData, const char16_t *url);
// Any non-zero `on` sets the bits, 0 clears them.
VYX_EXPORT int32_t VyxSetFlag(int32_t handle, int32_t id, uint32_t bits, int32_t on);
VYX_EXPORT int32_t VyxSetFlag2(int32_t id, uint32_t bits, int32_t on);
VYX_EXPORT int32_t VyxSetFlag6(int32_t id, int32_t index, uint32_t bits, int32_t on);
VYX_EXPORT int32_t VyxSetInteger(int32_t handle, int32_t id, int32_t value);
VYX_EXPORT int32_t VyxSetInteger2(int32_t handle, int32_t id, int32_t index, int32_t value);
VYX_EXPORT int32_t VyxSetInteger3(int32_t id, intptr_t value);
VYX_EXPORT int32_t VyxSetInteger4W(int32_t handle, int32_t id, const char16_t *name,
                                   int32_t value);
VYX_EXPORT int32_t VyxSetInteger6(int32_t id, int32_t index, int32_t value);
// Registers a callback (ids 30002-30005); 0 unregisters it.
VYX_EXPORT int32_t VyxSetPointer(int32_t id, intptr_t pointer);
VYX_EXPORT int32_t VyxSetStringW(int32_t handle, int32_t id, const char16_t *text);
VYX_EXPORT int32_t VyxSetString2W(int32_t handle, int32_t id, int32_t index,
                                  const char16_t *text);
// For id 17009 the result is the link-queue index.
VYX_EXPORT int32_t VyxSetString3W(int32_t id, const char16_t *text);
VYX_EXPORT int32_t VyxSetString7W(int32_t id, int32_t index, const char16_t *text);
VYX_EXPORT int32_t VyxSetString8W(int32_t handle, int32_t id, const char16_t *key,
                                  const char16_t *text);
VYX_EXPORT int32_t VyxSpellCheck(intptr_t ownerWindow, int32_t code, const char *text,
                                 int32_t flags);
VYX_EXPORT int32_t VyxSpellCheck2(intptr_t ownerWindow, int32_t code, const char *text,
                                  int32_t flags);
VYX_EXPORT int32_t VyxSpellCheckW(intptr_t ownerWindow, int32_t code, const char16_t *text,
                                  int32_t flags);
VYX_EXPORT int32_t VyxSpellCheck2W(intptr_t ownerWindow, int32_t code, const char16_t *text,
                                   int32_t flags);
VYX_EXPORT int32_t VyxSpellCheck3W(intptr_t ownerWindow, int32_t code, const char16_t *text,
                                   int32_t flags);
VYX_EXPORT int32_t VyxWriteToRegistry(intptr_t ownerWindow, int32_t configHandle,
                                      int32_t flags);

// Function-pointer types, one per export, for binding with dlsym.
typedef int32_t (*VyxFreeHandleFn)(int32_t, int32_t);
typedef int32_t (*VyxFreeObjectFn)(void *);
typedef int32_t (*VyxHandleFn)(int32_t, int32_t);
typedef int32_t (*VyxDisplayHelpWFn)(intptr_t, int32_t, const char16_t *, int32_t);
typedef int32_t (*VyxDisplayMessageFn)(intptr_t, int32_t, int32_t);
typedef int32_t (*VyxDisplayHelpFn)(intptr_t, int32_t, intptr_t, int32_t);
typedef char16_t *(*VyxGetCookiesFn)(const char16_t *);
typedef int32_t (*VyxGetFlagFn)(int32_t, int32_t, uint32_t);
typedef int32_t (*VyxGetFlag2Fn)(int32_t, uint32_t);
typedef int32_t (*VyxGetInteger4WFn)(int32_t, int32_t, const char16_t *, int32_t *);
typedef int32_t (*VyxGetInteger4EZWFn)(int32_t, int32_t, const char16_t *);
typedef int32_t (*VyxGetInteger5WFn)(int32_t, const char16_t *, int32_t *);
typedef int32_t (*VyxGetInteger5EZWFn)(int32_t, const char16_t *);
typedef int32_t (*VyxGetIntegerFn)(int32_t, int32_t, int32_t *);
typedef int32_t (*VyxGetIntegerEZFn)(int32_t, int32_t);
typedef int32_t (*VyxGetInteger2Fn)(int32_t, int32_t, int32_t, int32_t *);
typedef int32_t (*VyxGetInteger2EZFn)(int32_t, int32_t, int32_t);
typedef int32_t (*VyxGetInteger3Fn)(int32_t, int32_t *);
typedef int32_t (*VyxGetInteger3EZFn)(int32_t);
typedef int32_t (*VyxGetInteger6Fn)(int32_t, int32_t, int32_t *);
typedef int32_t (*VyxGetInteger6EZFn)(int32_t, int32_t);
typedef int32_t (*VyxGetInteger7Fn)(int32_t, int32_t, int32_t, int32_t, int32_t *);
typedef int32_t (*VyxGetInteger7EZFn)(int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*VyxGetNewHandleFn)(int32_t);
typedef int32_t (*VyxGetNumberOfHandlesFn)(void);
typedef const char16_t *(*VyxGetStringWFn)(int32_t, int32_t);
typedef const char16_t *(*VyxGetString2WFn)(int32_t, int32_t, int32_t);
typedef const char16_t *(*VyxGetString3WFn)(int32_t);
typedef const char16_t *(*VyxGetString4WFn)(int32_t, int32_t, int32_t, int32_t);
typedef const char16_t *(*VyxGetString5WFn)(int32_t, const char16_t *);
typedef const char16_t *(*VyxGetString6WFn)(int32_t, int32_t);
typedef const char16_t *(*VyxGetString8WFn)(int32_t, int32_t, const char16_t *);
typedef int32_t (*VyxHTMLConfigurationFn)(intptr_t, int32_t, int32_t);
typedef int32_t (*VyxOpenConfigurationEditorFn)(intptr_t, int32_t, int32_t);
typedef int32_t (*VyxOpenValidatorOptionsFn)(intptr_t, int32_t, int32_t);
typedef int32_t (*VyxReadFromRegistryFn)(int32_t, int32_t);
typedef int32_t (*VyxRunJobFn)(intptr_t, int32_t, int32_t, int32_t);
typedef int32_t (*VyxSetCookieFn)(const char16_t *, const char16_t *);
typedef int32_t (*VyxSetFlagFn)(int32_t, int32_t, uint32_t, int32_t);
typedef int32_t (*VyxSetFlag2Fn)(int32_t, uint32_t, int32_t);
typedef int32_t (*VyxSetFlag6Fn)(int32_t, int32_t, uint32_t, int32_t);
typedef int32_t (*VyxSetIntegerFn)(int32_t, int32_t, int32_t);
typedef int32_t (*VyxSetInteger2Fn)(int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*VyxSetInteger3Fn)(int32_t, intptr_t);
typedef int32_t (*VyxSetInteger4WFn)(int32_t, int32_t, const char16_t *, int32_t);
typedef int32_t (*VyxSetInteger6Fn)(int32_t, int32_t, int32_t);
typedef int32_t (*VyxSetPointerFn)(int32_t, intptr_t);
typedef int32_t (*VyxSetStringWFn)(int32_t, int32_t, const char16_t *);
typedef int32_t (*VyxSetString2WFn)(int32_t, int32_t, int32_t, const char16_t *);
typedef int32_t (*VyxSetString3WFn)(int32_t, const char16_t *);
typedef int32_t (*VyxSetString7WFn)(int32_t, int32_t, const char16_t *);
typedef int32_t (*VyxSetString8WFn)(int32_t, int32_t, const char16_t *, const char16_t *);
typedef int32_t (*VyxSpellCheckFn)(intptr_t, int32_t, const char *, int32_t);
typedef int32_t (*VyxSpellCheck2Fn)(intptr_t, int32_t, const char *, int32_t);
typedef int32_t (*VyxSpellCheckWFn)(intptr_t, int32_t, const char16_t *, int32_t);
typedef int32_t (*VyxSpellCheck2WFn)(intptr_t, int32_t, const char16_t *, int32_t);
typedef int32_t (*VyxSpellCheck3WFn)(intptr_t, int32_t, const char16_t *, int32_t);
typedef int32_t (*VyxWriteToRegistryFn)(intptr_t, int32_t, int32_t);

#ifdef __cplusplus
} // extern "C"

// X(name) once per export, in the editor's binding order. The loader builds its slot table and
// name list from it; the library's tests check every name resolves.
#define VYX_FUNCTIONS(X)                                                                      \
    X(VyxFreeHandle) X(VyxFreeObject) X(VyxHandle) X(VyxDisplayHelpW) X(VyxDisplayMessage)    \
    X(VyxDisplayHelp) X(VyxGetCookies) X(VyxGetFlag) X(VyxGetFlag2) X(VyxGetInteger4W)        \
    X(VyxGetInteger4EZW) X(VyxGetInteger5W) X(VyxGetInteger5EZW) X(VyxGetInteger)            \
    X(VyxGetIntegerEZ) X(VyxGetInteger2) X(VyxGetInteger2EZ) X(VyxGetInteger3)               \
    X(VyxGetInteger3EZ) X(VyxGetInteger6) X(VyxGetInteger6EZ) X(VyxGetInteger7)              \
    X(VyxGetInteger7EZ) X(VyxGetNewHandle) X(VyxGetNumberOfHandles) X(VyxGetStringW)         \
    X(VyxGetString2W) X(VyxGetString3W) X(VyxGetString4W) X(VyxGetString5W)                  \
    X(VyxGetString6W) X(VyxGetString8W) X(VyxHTMLConfiguration)                              \
    X(VyxOpenConfigurationEditor) X(VyxOpenValidatorOptions) X(VyxReadFromRegistry)          \
    X(VyxRunJob) X(VyxSetCookie) X(VyxSetFlag) X(VyxSetFlag2) X(VyxSetFlag6)                 \
    X(VyxSetInteger) X(VyxSetInteger2) X(VyxSetInteger3) X(VyxSetInteger4W)                  \
    X(VyxSetInteger6) X(VyxSetPointer) X(VyxSetStringW) X(VyxSetString2W)                    \
    X(VyxSetString3W) X(VyxSetString7W) X(VyxSetString8W) X(VyxSpellCheck)                   \
    X(VyxSpellCheck2) X(VyxSpellCheckW) X(VyxSpellCheck2W) X(VyxSpellCheck3W)                \
    X(VyxWriteToRegistry)

namespace vyx {

#define VYX_COUNT_ONE(name) +1
inline constexpr int kFunctionCount = 0 VYX_FUNCTIONS(VYX_COUNT_ONE);
#undef VYX_COUNT_ONE
static_assert(kFunctionCount == 58, "the library exports 58 functions");

#define VYX_NAME_ONE(name) #name,
inline constexpr const char *kFunctionNames[kFunctionCount] = {VYX_FUNCTIONS(VYX_NAME_ONE)};
#undef VYX_NAME_ONE

// Library file names, tried in this order.
inline constexpr const char *kLibraryFileName = "libvyxvalidatorV150.so";
inline constexpr const char *kLibraryFallbackFileName = "libvyxvalidator.so";

// Version numbers carry four decimals of minor version: 150401 is 15.0401.
inline constexpr int32_t kLibraryVersion = 150401;
inline constexpr int32_t kMinimumLibraryVersion = 150351;

// Handle kinds.
inline constexpr int32_t kHandleConfiguration = 1;
inline constexpr int32_t kHandleJob = 2;
inline constexpr int32_t kHandleResult = 3; // what VyxHandle reports; not a VyxGetNewHandle kind

// VyxRunJob outcomes that are not failures.
inline constexpr int32_t kRunJobOutcomeA = -10;
inline constexpr int32_t kRunJobOutcomeB = -20;

// Job codes (job integer 5001).
enum class JobCode : int32_t {
    Lowercase = 1,
    Uppercase = 2,
    StripTags = 3,
    Template = 4,
    Convert = 5,
    ValidateHtml = 6,
    CheckLinks = 7,
    ExtractLinks = 8,
    SpellCheck = 9,
    ValidateCss = 10,
    QuoteAttributes = 11,
    TidyWithDialog = 12,
    Tidy = 13,
    ValidateJavaScript = 14,
};

// Message types (result integer 15000, table 27000, overrides 13000 with 5 = default).
enum class MessageType : int32_t {
    Error = 1,
    Warning = 2,
    Message = 3,
    Comment = 4,
};
inline constexpr int32_t kMessageTypeDefault = 5;

// Configuration flag words (VyxGetFlag / VyxSetFlag on the configuration handle).
inline constexpr int32_t kCfgFlagsViewSource = 1001;     // bit kViewSourceInEditorBit
inline constexpr uint32_t kViewSourceInEditorBit = 0x8000000;
inline constexpr int32_t kCfgFlagsDropPause = 1003;      // bit 0x1: no pause between files
inline constexpr int32_t kCfgFlagsOffline = 1004;        // bit kOfflineBit
inline constexpr uint32_t kOfflineBit = 0x20000;
inline constexpr int32_t kCfgFlagsLogging = 1006;        // bit 0x8
inline constexpr int32_t kCfgProgramFlags = 1007;        // "bits" = program-flag number
inline constexpr int32_t kCfgFlagsAccessibility = 1021;  // bit 0x100000
inline constexpr int32_t kCfgFlagsCssSyntax = 1022;      // bit 0x1
inline constexpr int32_t kCfgFlagsTidyMessages = 1029;   // bit 0x1
inline constexpr int32_t kCfgFlagsNsgmls = 1030;         // bit 0x1
inline constexpr int32_t kCfgFlagsPhpSyntax = 1031;      // bit 0x1
inline constexpr int32_t kCfgFlagsJavaScriptLint = 1032; // bit 0x10000
inline constexpr int32_t kCfgFlagsRecheckBadLinks = 1033; // bit 0x20
inline constexpr int32_t kCfgFlagsRepeatedWords = 1035;  // bit 0x20
inline constexpr int32_t kCfgFlagsJsLint = 1037;         // bit 0x1
inline constexpr int32_t kCfgFlagsScriptDestructive = 1039; // whole word 1 allows
inline constexpr int32_t kCfgFlagsBatchLinkCheck = 1041; // bits 0x1, 0x2

// Job option flag words.
inline constexpr int32_t kJobOptions = 2000;
inline constexpr uint32_t kOptFileBit2 = 0x2;
inline constexpr uint32_t kOptFileBit10 = 0x10;
inline constexpr uint32_t kOptFileBit800 = 0x800;
inline constexpr uint32_t kOptDocumentInMemory = 0x2000;
inline constexpr uint32_t kOptAlways4000 = 0x4000;
inline constexpr uint32_t kOptEditor8000 = 0x8000;
inline constexpr uint32_t kOptLinkCheck = 0x10000;
inline constexpr uint32_t kOptShowProgress = 0x20000;
inline constexpr uint32_t kOpt40000 = 0x40000;
inline constexpr uint32_t kOptLinkCheck80000 = 0x80000;
inline constexpr uint32_t kOptBeginnerMode = 0x100000;
inline constexpr uint32_t kOptUnicodeCodePage = 0x800000;
inline constexpr uint32_t kOptReloadAll = 0x40000000;
inline constexpr int32_t kJobOptions2 = 2002;
inline constexpr uint32_t kOpt2Editor = 0x20;
inline constexpr uint32_t kOpt2LinkPositions = 0x40;
inline constexpr uint32_t kOpt2CombineSimilar = 0x80;

// Result flag words.
inline constexpr int32_t kResultToolFlags = 3000;
inline constexpr uint32_t kToolNoOutputBit = 0x1;
inline constexpr uint32_t kToolUnchangedBit = 0x10;
inline constexpr int32_t kResultErrorFlags = 3001;
inline constexpr uint32_t kJobErrorBit = 0x2;
// With kJobErrorBit: the file's name no longer led to the file read, and it was not written.
inline constexpr uint32_t kFileReplacedBit = 0x4;
inline constexpr int32_t kResultHintFlags = 3002;
inline constexpr uint32_t kNeedsPhpCheckBit = 0x20;

// Configuration integers.
inline constexpr int32_t kCfgProxyMode = 4003;
inline constexpr int32_t kCfgProgressStyle = 4004;
inline constexpr int32_t kCfgModeCount = 4005;
inline constexpr int32_t kCfgLinkCheckModeOffered = 4006;
inline constexpr int32_t kCfgMessageIdsUsable = 4008;
inline constexpr int32_t kCfgEditorLinkQueue = 4016;
// The library's own, saved with its other settings. The ids above belong to the editor, and
// every id names one setting (the settings are stored by id).
inline constexpr int32_t kCfgLinkTimeout = 4020;         // seconds for one address; 30
inline constexpr int32_t kCfgLinkConnections = 4021;     // transfers at once; 16
inline constexpr int32_t kCfgLinkHostConnections = 4022; // at once to one server; 4
// The longest one check of a document may take, in seconds (0: no limit).
inline constexpr int32_t kCfgCheckTimeLimit = 4023;
inline constexpr int32_t kDefaultCheckTimeLimit = 30;

// Job integers.
inline constexpr int32_t kJobInputSource = 5000; // 1 file named by 8000, 2 lines in memory
inline constexpr int32_t kJobCode = 5001;
inline constexpr int32_t kJobStartInput = 5003;
inline constexpr int32_t kJobFilterLevel = 5004;
// Lines in memory: the code page they were read in. A file job reading a style sheet's links
// (5013 = 2): the code page of the page that links it, which CSS reads a sheet in that names
// none.
inline constexpr int32_t kJobCodePage = 5008;
inline constexpr int32_t kJobReleaseData = 5009;
inline constexpr int32_t kJobLineBreaks = 5011; // 3 CRLF, 2 LF, 1 CR
// A number the caller gives every job of one run (a batch run): local links of jobs with the
// same number share what was learnt on disk of each path (exists, file or folder, index page),
// so the run looks each path up once. 0 (the default): each document looks its paths up anew.
inline constexpr int32_t kJobPathRun = 5012;
// What a link extraction job (code 8) reads the document as: a style sheet's links are its
// url() and @import addresses, which markup scanning never finds.
inline constexpr int32_t kJobLinkSource = 5013;
inline constexpr int32_t kLinkSourceMarkup = 1; // the default
inline constexpr int32_t kLinkSourceStyleSheet = 2;
// A file job (5000 = 1) reads the file open as this descriptor, from its start, in place of
// opening the file 8000 names (which still names it): the caller judged that very file. The
// caller keeps the descriptor open over the run and closes it.
inline constexpr int32_t kJobFileDescriptor = 5014;
// A tool's file job that set 5014 and these two writes the new text in place of that very file
// only: the folder it lies in, held open by the caller as this descriptor (O_PATH will do) over
// the run, and its name there (8011). The text goes in place only while that name still is the
// file read (a symbolic link that took the name meanwhile is never followed); otherwise nothing
// is written, 3001 gets kFileReplacedBit and 8007 says why. Without them the file 8000 names is
// written, as the editor's drop-file tools do.
inline constexpr int32_t kJobFolderDescriptor = 5015;
// What the run of a file job that read a descriptor (5014) returns where the file was written
// to while it was read: neither its old nor its new text was had (8007 says so).
inline constexpr int32_t kRunFileChanged = -7;

// Result integers.
inline constexpr int32_t kResultErrors = 6000;
inline constexpr int32_t kResultWarnings = 6001;
inline constexpr int32_t kResultOutputLines = 6002;
inline constexpr int32_t kResultMessageCount = 6003;
inline constexpr int32_t kResultOutlineLines = 6004;
inline constexpr int32_t kResultTagCountsWanted = 6005;
inline constexpr int32_t kResultTagCountRows = 6006;
inline constexpr int32_t kResultMessages = 6007;
inline constexpr int32_t kResultComments = 6008;
inline constexpr int32_t kResultMisspellings = 6009;
inline constexpr int32_t kResultRepeatedWords = 6020;
inline constexpr int32_t kResultReleaseData = 6021;
inline constexpr int32_t kResultOutputCodePage = 6023;
inline constexpr int32_t kResultOutputBom = 6024;

// Configuration strings.
inline constexpr int32_t kCfgFileName = 7000;
inline constexpr int32_t kCfgVersionText = 7001;
inline constexpr int32_t kCfgProxyHost = 7002;
inline constexpr int32_t kCfgProxyPort = 7003;
inline constexpr int32_t kCfgProxyUser = 7006;
inline constexpr int32_t kCfgProxyPassword = 7007;
inline constexpr int32_t kCfgLogFile = 7008;
inline constexpr int32_t kCfgTimeFormat = 7013;
inline constexpr int32_t kCfgDateFormat = 7014;
inline constexpr int32_t kCfgLinkCheckerFile = 7073;
inline constexpr int32_t kCfgTidyProfilesFile = 7080;
inline constexpr int32_t kCfgMessageIdFile = 7090;
inline constexpr int32_t kCfgCallerName = 7091; // "VyxEditor"
inline constexpr int32_t kCfgTidyProfile = 7092;
inline constexpr int32_t kCfgImportOptionsFile = 7114;

// Job strings.
inline constexpr int32_t kJobName = 8000;
inline constexpr int32_t kJobLine = 8002;
inline constexpr int32_t kJobUrl = 8004;
inline constexpr int32_t kJobCharset = 8006;
inline constexpr int32_t kJobErrorText = 8007;
inline constexpr int32_t kJobContentType = 8008;
inline constexpr int32_t kJobHeaderLine = 8009;
// Set (even empty): the folders (real paths, each followed by a line break) whose files the
// document's local links may be looked into as the caller may; a linked file elsewhere is read
// for its anchors only when every user of the machine may read it. Not set: any file the
// caller may read.
inline constexpr int32_t kJobReadFolders = 8010;
inline constexpr int32_t kJobLeafName = 8011; // see kJobFolderDescriptor

// Result strings.
inline constexpr int32_t kResultBaseUrl = 9004;
inline constexpr int32_t kResultNote = 9005;
inline constexpr int32_t kResultNoAbsoluteUrlReason = 9006;

// Indexed strings.
inline constexpr int32_t kJobSourceLine = 10000;   // job, line - 1
inline constexpr int32_t kCfgModeName = 11000;     // configuration, mode 1..n-1
inline constexpr int32_t kCfgTidyProfileName = 11002;
inline constexpr int32_t kCfgTidyProfileHint = 11003;
inline constexpr int32_t kCfgProgramFlagText = 11004;
inline constexpr int32_t kResultOutputLine = 12000;
inline constexpr int32_t kResultMessageText = 12001;
inline constexpr int32_t kResultOutlineLine = 12002;
inline constexpr int32_t kResultTagName = 12003;
inline constexpr int32_t kResultCategory = 12004;
inline constexpr int32_t kResultXmlLine = 12005;
inline constexpr int32_t kResultExactText = 12006;

// Configuration integers indexed by message id.
inline constexpr int32_t kCfgMessageTypeOverride = 13000;
inline constexpr int32_t kCfgMessageEnabled = 13001;

// Result integers indexed by message (from 1) or row (from 0).
inline constexpr int32_t kMsgType = 15000;
inline constexpr int32_t kMsgLine = 15001;
inline constexpr int32_t kMsgColumn = 15002;
inline constexpr int32_t kMsgLength = 15003;
inline constexpr int32_t kMsgProgramFlag = 15005;
inline constexpr int32_t kTagCountStart = 15006;
inline constexpr int32_t kTagCountEnd = 15007;
inline constexpr int32_t kArrayLength = 15008;
inline constexpr int32_t kTagCountUsed = 15009;
inline constexpr int32_t kOutlineSourceLine = 15010;
inline constexpr int32_t kOutlineSourceColumn = 15011;
inline constexpr int32_t kMsgFlags = 15013; // 0x1 styles, 0x2 accessibility, 0x40 note 9005
inline constexpr int32_t kMsgProgramFlag2 = 15014;
inline constexpr int32_t kMsgId = 15015;
inline constexpr int32_t kQuotedCount = 15016;
inline constexpr int32_t kMsgCanDisable = 15017;
inline constexpr int32_t kMsgRepeats = 15018;

// Library-wide integers.
inline constexpr int32_t kGlobalVersion = 16000;
inline constexpr int32_t kGlobalLinksQueued = 16001;
inline constexpr int32_t kGlobalLinkThreads = 16002;
inline constexpr int32_t kGlobal16003 = 16003;
inline constexpr int32_t kGlobal16006 = 16006;
inline constexpr int32_t kGlobalAppWindow = 16008;
inline constexpr int32_t kGlobalEdition = 16009;
inline constexpr int32_t kGlobalHelpCookie = 16010;
inline constexpr int32_t kGlobalHttpsAvailable = 16011;
inline constexpr int32_t kGlobalLinksChecked = 16012;
inline constexpr int32_t kGlobal16017 = 16017;
inline constexpr int32_t kGlobal16031 = 16031;

// Library-wide strings.
inline constexpr int32_t kGlobalVersionText = 17000;
inline constexpr int32_t kGlobalEditorVersion = 17006; // "15.0401"
inline constexpr int32_t kGlobalEditorEdition = 17007; // "Pro"
inline constexpr int32_t kGlobalQueueLink = 17009;
inline constexpr int32_t kGlobalHtml5Notice = 17013;

// Named values of a result.
inline constexpr int32_t kNamedElementText = 20000;
inline constexpr int32_t kNamedIndex = 23000;
inline constexpr int32_t kAbsoluteUrl = 42001;
inline constexpr int32_t kNamedElementInteger = 45000;

// Configuration tables by name.
inline constexpr int32_t kCfgTakesEndTag = 21003;
inline constexpr int32_t kCfgTextEnabled = 21004;
inline constexpr int32_t kCfgKnownProperty = 21006;
inline constexpr int32_t kCfgKnownTag = 21007;
inline constexpr int32_t kCfgKnownWord2 = 21008;
inline constexpr int32_t kCfgKnownFunction = 21010;

// Library-wide texts and integers by key.
inline constexpr int32_t kLinkStatusText = 24000;
inline constexpr int32_t kLinkComment = 24001;
inline constexpr int32_t kLinkMediaType = 24004;
inline constexpr int32_t kPathMappedUrl = 24006;
inline constexpr int32_t kPropertyDescription = 24008;
inline constexpr int32_t kTagDescription = 24009;
inline constexpr int32_t kDocumentRoot = 24010;
inline constexpr int32_t kFunctionDescription = 24011;
inline constexpr int32_t kLinkStatus = 25003;
inline constexpr int32_t kLinkSize = 25007;
inline constexpr int32_t kMediaIsJavaScript = 25009;
inline constexpr int32_t kScriptCheck = 25012;
inline constexpr int32_t kMediaIsBinary = 25013;
inline constexpr int32_t kMediaIsImage = 25014;
inline constexpr int32_t kMediaIsAudio = 25015;
inline constexpr int32_t kMediaIsVideo = 25016;

// Library-wide flag word and its bits.
inline constexpr int32_t kGlobalFlags = 26000;
inline constexpr uint32_t kStopLinkCheckBit = 0x1;
inline constexpr uint32_t kLoadedByEditorBit = 0x8;
inline constexpr uint32_t kForceShutdownBit = 0x40;
inline constexpr uint32_t kLinkCacheResetBit = 0x200;

// Name tables (VyxGetString6W).
inline constexpr int32_t kTableMessageTypeNames = 27000;
inline constexpr int32_t kTableToolNames = 27002;
inline constexpr int32_t kTableMessagePrefixes = 27003;

// Link queue (per index from 17009).
inline constexpr int32_t kQueueUser = 28000;
inline constexpr int32_t kQueuePassword = 28001;
inline constexpr int32_t kQueueUserAgent = 28002;
inline constexpr int32_t kQueueAcceptLanguage = 28003;
inline constexpr int32_t kQueueLinkType = 28004;
// The folder below which the user name and password go (addressLiesBelowFolder): a redirect
// elsewhere goes without them. Empty with credentials: only the queued address gets them.
inline constexpr int32_t kQueueCredentialsFolder = 28005;
inline constexpr int32_t kQueueFlags = 39000;

// Named values of a result (index by name with kNamedIndex, length with kArrayLength at that
// index, elements with kNamedElementText or kNamedElementInteger). The link arrays are
// parallel, one element per link in document order; the last three hold one text and are
// absent when the document has none.
inline constexpr const char16_t *kArrayLinks = u"links";            // as written
inline constexpr const char16_t *kArrayLinkTypes = u"linkstypes";   // "img src" ...
inline constexpr const char16_t *kArrayLinkColumns = u"links_char"; // integers, 1-based
inline constexpr const char16_t *kArrayLinkLines = u"links_line";   // integers, 1-based
inline constexpr const char16_t *kArrayLinkComments = u"linkscomments";
inline constexpr const char16_t *kArrayLinkFlags = u"links_flags";           // integers, kLinkFlag*
inline constexpr const char16_t *kArrayLocalStatus = u"links_statusint_loc"; // integers
inline constexpr const char16_t *kArrayLocalStatusText = u"links_statusstring_loc";
inline constexpr const char16_t *kArrayExpectedMediaType = u"links_expmediatype";
inline constexpr const char16_t *kValueBaseHref = u"basehref"; // made absolute when it can be
inline constexpr const char16_t *kValueTitle = u"documenttitletext";
inline constexpr const char16_t *kValueDescription = u"metadesctext";

// Bits of a link's flag word.
// A file on this computer: its status comes with the result, checked on disk (not checked when
// the page came from the web), never from the link queue.
inline constexpr uint32_t kLinkFlagLocal = 0x1;
inline constexpr uint32_t kLinkFlagRawText = 0x20; // character references are not decoded
inline constexpr uint32_t kLinkFlagScript = 0x40;
inline constexpr uint32_t kLinkFlagStyleSheet = 0x80;
inline constexpr uint32_t kLinkFlagNotALink = 0x100; // data:, javascript: ... nothing to check
inline constexpr uint32_t kLinkFlagImage = 0x200;
inline constexpr uint32_t kLinkFlagAudio = 0x800;
inline constexpr uint32_t kLinkFlagVideo = 0x1000;

// Link status values (kArrayLocalStatus and kLinkStatus).
inline constexpr int32_t kLinkNotChecked = 1;
inline constexpr int32_t kLinkGood = 2;
inline constexpr int32_t kLinkBad = 3;
inline constexpr int32_t kLinkWarning = 4;

// Pointers (VyxSetPointer).
inline constexpr int32_t kPointerSpellService = 30002;
inline constexpr int32_t kPointerDictionaryName = 30003;
inline constexpr int32_t kPointerPostCommand = 30004;
inline constexpr int32_t kPointerMessageBox = 30005;

// Call codes.
inline constexpr int32_t kSpellOptionsWindow = 31000;
inline constexpr int32_t kMessageQuickHelp = 34000;
inline constexpr int32_t kMessageAbout = 34001;
inline constexpr int32_t kMessageTidyNonHtml = 34003;
inline constexpr int32_t kHelpProgramFlag = 35000;
inline constexpr int32_t kHelpOpenAddress = 35001;
inline constexpr int32_t kHelpTopic = 35002;
inline constexpr int32_t kHelpOpenWithProgram = 16; // flags of 35001

// VyxHTMLConfiguration operations.
inline constexpr int32_t kCfgOpOpen = 1;
inline constexpr int32_t kCfgOpSaveAs = 16;
inline constexpr int32_t kCfgOpSave = 32;
inline constexpr int32_t kCfgOpClean = 64;
inline constexpr int32_t kCfgOpLoad = 128;
inline constexpr int32_t kCfgOpExitCheck = 256; // 1 = the library refuses the exit
inline constexpr int32_t kCfgOpExportPrograms = 0x8000;
inline constexpr int32_t kCfgOpImportPrograms = 0x10000;
inline constexpr int32_t kCfgOpReset = 0x40004;
inline constexpr int32_t kCfgOpReloadMessageIds = 0x100000;
inline constexpr int32_t kCfgOpReloadProfiles = 0x200000;

// Spell-service operations (callback 30002).
enum class SpellOperation : int32_t {
    TestWord = 1,
    SetupDialog = 2,
    IgnoreRules = 4,
    StartIteration = 8,
    EndIteration = 16,
    NextWord = 32,
    WithCounters = 64, // added to StartIteration
    OtherCharacters = 128,
    JoinerCount = 256,
    ClearDictionaries = 512,
    DictionaryCount = 1024,
    AddDictionary = 2048,
    RemoveDictionary = 4096,
    IsDictionary = 8192,
};

} // namespace vyx

#endif // __cplusplus
