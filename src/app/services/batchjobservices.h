#pragma once

#include "app/services/serviceregistration.h"

#include <cstdint>

class BatchWizardJobClass;
class EditorLinkStore_Main;
class QvAuthStore;
class StrStoreW;

// What the core and the document model use of a running Batch Wizard job. The batch
// engine implements it and registers itself (batchJobServices()).
class BatchJobServices
{
public:
    virtual ~BatchJobServices() = default;

    // Queues a Batch Progress line under the job's progress lock.
    virtual void addMessage(BatchWizardJobClass *job, int level, const char16_t *text,
                            uint32_t flags) = 0;
    // Level 1 always; 2 and 3 only in verbose mode.
    virtual bool isMessageLevelShown(BatchWizardJobClass *job, int level) = 0;
    virtual bool canLinkCheck(BatchWizardJobClass *job, EditorLinkStore_Main *link) = 0;
    // The first credentials whose URL prefix matches the link; null when none. folder, when
    // given, gets that prefix: the folder below which they go, redirects included.
    virtual QvAuthStore *findAuthForUrl(BatchWizardJobClass *job, EditorLinkStore_Main *link,
                                        StrStoreW *folder) = 0;
    virtual void openFilesInEditor(BatchWizardJobClass *job) = 0;
    // Counts a download refused for its media type.
    virtual void countRefusedMediaType(BatchWizardJobClass *job) = 0;
};

inline BatchJobServices *batchJobServices()
{
    return ServiceRegistration<BatchJobServices>::get();
}
