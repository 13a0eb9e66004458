#include "batchjob/batchwizardjobclass.h"

#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistviewservices.h"
#include "foundation/addresstext.h"
#include "foundation/pathprocessorw.h"
#include "model/fileinfoextraclass.h"
#include "platform/pathnames.h"
#include "platform/charclass.h"
#include "platform/pinnedfile.h"
#include "platform/utf.h"

#include <sys/stat.h>

#include <memory>

namespace {

// Only an absolute path is looked up: a relative one would depend on the working folder. It is
// walked as every path the run reads is.
bool isDirectory(const StrStoreW &path)
{
    if (!PathProcessorW::isDrivePath(path.getString(), 1))
        return false;
    PinnedFile held;
    int error = 0;
    return held.pin(pathToBytes(path.view()), error) && S_ISDIR(held.status().st_mode);
}

void attachDisplayData(BatchWizTargetClass &target, BatchWizardJobClass *job, uint32_t kindFlags)
{
    // A job's targets are deleted on its threads; a list row is the window's.
    if (job != nullptr || (kindFlags & BatchWizardJobClass::kTargetNoDisplayData))
        return;
    target.makeDisplayData().listView = targetListViewServices();
}

void makeFollowedLink(BatchWizTargetClass &target, BatchWizTargetClass &parent)
{
    // A local path lost its fragment before it was decoded: a '#' left in it is the name's.
    if (target.text.view().substr(0, 1) != u"/")
        target.text.cutFragment();
    target.parent = &parent;
    target.followedLink = true;
    BatchWizTargetClass::copyFollowSettings(&target, &parent,
                                            BatchWizTargetClass::kCopyFollowLists |
                                                BatchWizTargetClass::kCopyFollowBits);
    if (isHttpAddress(target.text.view())) {
        target.webRequest = new fileinfoextraclass();
        target.webRequest->InheritFrom(parent.webRequest, fileinfoextraclass::kInheritAgent |
                                                              fileinfoextraclass::kInheritReferer);
        target.webRequest->URL = target.text;
        target.flags |= BatchWizTargetClass::kUrl;
    } else if (PathProcessorW::isDrivePath(target.text.getString(), 1)) {
        const bool folder =
            PathProcessorW::endsWithSeparator(target.text.getString()) || isDirectory(target.text);
        target.flags |= folder ? BatchWizTargetClass::kFolder : BatchWizTargetClass::kFile;
    }
}

} // namespace

BatchWizTargetClass *BatchWizardJobClass::createTarget(BatchWizardJobClass *job,
                                                       const char16_t *text,
                                                       BatchWizTargetClass *parent,
                                                       uint32_t kindFlags)
{
    if (text == nullptr)
        return nullptr;
    if ((kindFlags & kTargetFollowedLink) && parent == nullptr)
        return nullptr;
    auto target = std::make_unique<BatchWizTargetClass>(job);
    target->text.setString(text);
    if (kindFlags & kTargetFollowedLink) {
        makeFollowedLink(*target, *parent);
    } else if (kindFlags & kTargetFileOrFolder) {
        target->flags |=
            isDirectory(target->text) ? BatchWizTargetClass::kFolder : BatchWizTargetClass::kFile;
    } else if (kindFlags & kTargetFile) {
        target->flags |= BatchWizTargetClass::kFile;
    } else if (kindFlags & kTargetFolder) {
        target->flags |= BatchWizTargetClass::kFolder;
        if (kindFlags & kTargetSubfolders)
            target->flags |= BatchWizTargetClass::kSubfolders;
    } else if (kindFlags & kTargetUrl) {
        target->webRequest = new fileinfoextraclass();
        target->webRequest->URL = target->text;
        target->flags |= BatchWizTargetClass::kUrl;
    }
    attachDisplayData(*target, job, kindFlags);
    return target.release();
}

BatchWizTargetClass *BatchWizardJobClass::createTarget(BatchWizardJobClass *job,
                                                       fileinfoextraclass *request,
                                                       BatchWizTargetClass *parent,
                                                       uint32_t kindFlags)
{
    std::unique_ptr<fileinfoextraclass> owned(request);
    if (request == nullptr || !(kindFlags & kTargetWebRequest) || (kindFlags & kTargetFollowedLink))
        return createTarget(job, request != nullptr ? request->URL.getString() : nullptr, parent,
                            kindFlags);
    auto target = std::make_unique<BatchWizTargetClass>(job);
    target->text = request->URL;
    target->webRequest = owned.release();
    target->flags |= BatchWizTargetClass::kUrl;
    attachDisplayData(*target, job, kindFlags);
    return target.release();
}
