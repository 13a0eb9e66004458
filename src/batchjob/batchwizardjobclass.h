#pragma once

#include <cstdint>

class BatchWizTargetClass;
class fileinfoextraclass;

// A run of the Batch Wizard over clones of the window's targets. For now it offers the
// making of targets, which the window, the list files and a run share.
class BatchWizardJobClass
{
public:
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
