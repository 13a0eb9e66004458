#pragma once

#include <cstdint>

class QWidget;
class fileinfoclass;

// Checks and text tools of the validator library run on documents, each one synchronous job
// on the user-interface thread. Failing library calls are reported by the checked wrappers;
// these return their own codes.

// ValidateDocument flags.
constexpr uint32_t kValidateQuiet = 0x2;         // no status texts
constexpr uint32_t kValidateDropFile = 0x4;      // the run-time state's drop file, not a document
constexpr uint32_t kValidateNoSummary = 0x8;     // no validation summary
constexpr uint32_t kValidateClear40000 = 0x20;   // option 0x40000 off
constexpr uint32_t kValidateSet2002Bit32 = 0x40; // bit 32 of flag word 2002 on
constexpr uint32_t kValidateSetReloadAll = 0x80; // option 0x40000000 on
// ValidateDocument levels below 0.
constexpr int32_t kLevelLinkCheck = -2;
constexpr int32_t kLevelOfDocument = -1; // the document's own filter level when it has one

// Validates the document (or, with kValidateDropFile, the drop file); the result handle is
// bound to the document. A level of 0 or more becomes the document's filter level. 0, or
// -7 no document outside drop-file mode, -1 no job handle, -2 the job code or level refused,
// -6 an option or the input refused, -3 the run failed.
int ValidateDocument(fileinfoclass *document, int32_t level, uint32_t flags);
// Validates the last validated file again; 1 (after telling the user) when there is none.
int RevalidateLastDocument();

// RunToolOnDocument flags.
constexpr uint32_t kToolReplaceDocument = 0x1; // the tool's output replaces the document
constexpr uint32_t kToolQuiet = 0x2;
constexpr uint32_t kToolDropFile = 0x4; // the drop file is the input
// Runs the tool (a library job code) on the current document. With kToolReplaceDocument a
// changed text comes back as a new record in the old one's place, the old record kept as its
// undo snapshot. 0, 1 the user declined, or -5 no current document, -1 no job handle, -2 the
// job code refused, -6 an input or option refused, -3 the run failed, -7 the job reported an
// error. owner: of the library's windows (null: the main window).
int RunToolOnDocument(QWidget *owner, int32_t jobCode, uint32_t flags);
