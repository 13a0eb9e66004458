#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <atomic>
#include <cstdint>

class BatchHost;
class BatchWizTargetClass;
class fileinfoextraclass;

// A run of the Batch Wizard over clones of the window's targets. For now it offers the
// making and adding of targets, which the window, the list files and a run share, and the
// string lists a run builds from the list options.
class BatchWizardJobClass
{
public:
    using TargetList = PointerArrayManagerExT<BatchWizTargetClass>;

    // reportFlags bits of the case-insensitive strings.
    static constexpr uint32_t kEveryTargetCaseInsensitive = 0x2; // the text was "*"
    static constexpr uint32_t kNoTargetCaseInsensitive = 0x4;    // the text was empty

    // setJobStringList lists.
    static constexpr int kExcludeList = 1;
    static constexpr int kCaseInsensitiveList = 2;
    static constexpr int kExcludeLinkList = 3;
    static constexpr int kCheckOnlyLinkList = 4;
    static constexpr int kProcessOnlyList = 5;

    // addTarget flags.
    static constexpr uint32_t kAddRowMode1 = 0x1;
    static constexpr uint32_t kAddKindFromText = 0x2;
    static constexpr uint32_t kAddWebRequest = 0x4;
    static constexpr uint32_t kAddFile = 0x8;
    static constexpr uint32_t kAddFolder = 0x10;
    static constexpr uint32_t kAddUrl = 0x20;
    static constexpr uint32_t kAddFolderWithSubfolders = 0x40;
    static constexpr uint32_t kAddNoListView = 0x100;
    static constexpr uint32_t kAddAutoSubfolders = 0x200;
    static constexpr uint32_t kAddDuplicateBox = 0x400;
    static constexpr uint32_t kAddAskProperties = 0x800;
    static constexpr uint32_t kAddNoDuplicateCheck = 0x1000;
    // addTarget results.
    static constexpr int kAdded = 0;
    static constexpr int kDuplicate = 1;
    static constexpr int kCancelled = 2;

    BatchWizardJobClass() = default;
    BatchWizardJobClass(const BatchWizardJobClass &) = delete;
    BatchWizardJobClass &operator=(const BatchWizardJobClass &) = delete;

    // Fills list 1 to 5 from a list-options text: lists 1, 3, 4 and 5 get the trimmed pieces
    // between ";" (appended); list 2 is refilled, "*" making every target case-insensitive
    // and an empty text none.
    void setJobStringList(int which, const char16_t *text);
    // Whether a target's text is to be compared without case.
    bool matchesTargetStrings(const char16_t *text) const;

    // Adds one target to a target list with the duplicate check. Result: 0 added, 1 a
    // duplicate (deleted; with 0x400 the host says so), 2 cancelled at the properties
    // question, -1 no list, -2 no text, -3 no target could be made. added, when given,
    // receives the new target or null. The host may be null: no box and no question.
    static int addTarget(BatchWizardJobClass *job, TargetList *list, const char16_t *text,
                         uint32_t flags, BatchHost *host, BatchWizTargetClass **added = nullptr);
    // The same for flag 0x4: the new target takes over the request (transfers ownership).
    static int addTarget(BatchWizardJobClass *job, TargetList *list, fileinfoextraclass *request,
                         uint32_t flags, BatchHost *host, BatchWizTargetClass **added = nullptr);
    // Inserts in list order (next to equal targets) and marks the list changed.
    static bool insertTarget(BatchWizardJobClass *job, TargetList &list,
                             BatchWizTargetClass *target); // transfers ownership

    StringArrayStoreW excludeStrings;
    PointerArrayManagerT<StrStoreW> ciTargetStrings;
    StringArrayStoreW excludeLinkStrings;
    StringArrayStoreW checkOnlyLinkStrings;
    StringArrayStoreW processOnlyStrings;
    std::atomic<uint32_t> reportFlags = 0;

    // Kind flags of createTarget, the first that matches wins.
    static constexpr uint32_t kTargetFollowedLink = 0x80; // a link found in the parent
    static constexpr uint32_t kTargetFileOrFolder = 0x2;  // D when the folder exists, else F
    static constexpr uint32_t kTargetWebRequest = 0x4;    // takes over the given request
    static constexpr uint32_t kTargetFile = 0x8;
    static constexpr uint32_t kTargetFolder = 0x10;
    static constexpr uint32_t kTargetUrl = 0x20;
    static constexpr uint32_t kTargetSubfolders = 0x40; // with 0x10: also I
    static constexpr uint32_t kTargetNoDisplayData = 0x100;

    // A new target of the text; null for a null text, or a followed link without a parent.
    // Without kind flag 0x100 (and never for a job's target) it gets display data bound to
    // the window's list view. Throws EOutOfMemoryError when that cannot be made.
    static BatchWizTargetClass *createTarget(BatchWizardJobClass *job, const char16_t *text,
                                             BatchWizTargetClass *parent, uint32_t kindFlags);
    // The same for kind flag 0x4: the target takes over the request (transfers ownership)
    // and its text is the request's URL.
    static BatchWizTargetClass *createTarget(BatchWizardJobClass *job,
                                             fileinfoextraclass *request,
                                             BatchWizTargetClass *parent, uint32_t kindFlags);
};
