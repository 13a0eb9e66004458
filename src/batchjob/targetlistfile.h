#pragma once

#include "app/opaqueowner.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

#include <cstddef>
#include <cstdint>

class BatchHost;
class BatchWizTargetClass;
class ErrorStoreW;
class QvNodeClassW;
class batchwizclass2;

// Target list files (".lst"): read in their three forms (the XML form, the older text form
// and the oldest line form), written as XML version 8. The open list and its options are
// replaced only when a file was read whole, so a failed open leaves them as they were.

using TargetList = PointerArrayManagerExT<BatchWizTargetClass>;

// The largest list file read: some 300,000 targets. A larger file, or one whose opening bytes
// are no list, is refused before it is read whole.
constexpr int64_t kMaxListFileBytes = 64 * 1024 * 1024;
// How much of a file's start must show it is a list.
constexpr size_t kListSniffBytes = 64 * 1024;
// The most targets a list may hold; more are refused before any is made. A larger site is
// split into several lists (or given as folders and addresses whose links are followed).
constexpr uint32_t kMaxListTargets = 200000;

// Results of parseTargetList.
constexpr int kListUnreadable = -2;       // the file cannot be read
constexpr int kListNotAList = -3;         // no form recognised
constexpr int kListTextUnended = -4;      // text form: no "</VYXBATCHWIZARDTARGETLIST>"
constexpr int kListBlockUnended = -5;     // text form: the file ends inside a block
constexpr int kListBadRequestBlock = -6;  // text form: a "<FIEC>" block cannot be read
constexpr int kListLineWithoutColon = -7; // oldest form: a non-empty line without ": "
constexpr int kListBadXml = -8;           // XML form: parser failure or no root element
constexpr int kListTooLarge = -9;         // past the size or target limit

// Reads the file into list and listOptions (both replaced on success, untouched on failure);
// the version notices go to the host (may be null). errors, when given, is cleared first
// and then names the cause (with the line where there is one). 0 or a code above.
int parseTargetList(TargetList &list, OpaqueOwner<batchwizclass2> &listOptions,
                    const StrStoreW &path, BatchHost *host, ErrorStoreW *errors);
// The open command without its dialog: parses path and on failure shows "Cannot Open Target
// List" through the host and empties path. 0 loaded, 1 no name or no such file, else the
// reader's code. The list is marked unchanged afterwards in every case.
int openTargetList(TargetList &list, OpaqueOwner<batchwizclass2> &listOptions, StrStoreW &path,
                   BatchHost *host);

// The XML tree of a list: 0, -1 (no tree) or -3 (no root element); version gets the root's
// "version" (-1 when missing).
int loadTargetListFromNode(TargetList &list, const QvNodeClassW &file, int *version,
                           batchwizclass2 &options, ErrorStoreW *errors);

// Writes the list as XML to path: written beside it and renamed into place, mode 0600 when a
// target keeps a password. 0, or -2 with errors (when given) saying why; the list is marked
// unchanged after a save.
int saveTargetListAsXml(TargetList &list, const batchwizclass2 *options, const StrStoreW &path,
                        ErrorStoreW *errors);
// The save command without its dialogs: -1 for an empty path, 1 when the host refuses to
// overwrite an existing file other than currentPath, else saveTargetListAsXml's result.
int saveTargetList(TargetList &list, const batchwizclass2 *options, const StrStoreW &path,
                   const StrStoreW &currentPath, BatchHost *host, ErrorStoreW *errors);
