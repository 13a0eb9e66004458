/*
 * Implements the life of one target: creation, cloning, its setters, its result counts and the
 * release of what it owns. A job works on clones made by clone or cloneForJob, whose parent points
 * back at the source; mergeResultsInto moves counts from one target to another and empties them,
 * so repeating it adds nothing twice. The web request is made late by request(), and setString
 * keeps its URL equal to the text. flags, typeFlags and sortKeySpan are atomic because control and
 * worker threads both reach them.
 */
#include "batchjob/batchwiztargetclass.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "batchjob/targetlistviewservices.h"
#include "batchjob/targettextpools.h"
#include "foundation/errorstorew.h"
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "foundation/qvurl.h"
#include "model/editorlinkstore.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/pathnames.h"
#include "platform/utf.h"

#include <QtGlobal>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace {

// Anchors come from a counter rather than the object's address: an address is reused once
// a target is freed, and cut to 32 bits it is not even unique among live targets.
std::atomic<uint64_t> nextAnchorNumber{1};

// "p" and the next number, in a buffer of its size: a list holds many targets.
StrStoreW newAnchorId()
{
    // Relaxed order is enough: the atomic addition alone gives each caller a different number, and
    // no other data is published with it.
    uint64_t value = nextAnchorNumber.fetch_add(1, std::memory_order_relaxed);
    // A 64-bit number has at most 20 decimal digits, so 24 places leave room for the leading
    // letter.
    char16_t digits[24];
    char16_t *start = std::end(digits);
    // Digits are written backwards from the end of the buffer: 120 puts down 0, 2, 1 and then the
    // letter, which reads "p120".
    do {
        *--start = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    *--start = u'p';
    return StrStoreW(std::u16string_view(start, static_cast<size_t>(std::end(digits) - start)));
}

void deleteReceiveFile(const StrStoreW &path)
{
    if (path.isEmpty())
        return;
    // This overload of remove reports a failure through the error code instead of throwing, which
    // matters because the target's destructor calls it.
    std::error_code ignored;
    std::filesystem::remove(pathToBytes(path.view()), ignored);
}

} // namespace

batchwiztargetextraclass::~batchwiztargetextraclass()
{
    // clone copies listView but not listItem, so the display data of a copy without a row of its
    // own removes nothing.
    if (listItem != nullptr && listView != nullptr && isProgramRunning())
        listView->removeRow(*this);
    delete keptElement;
}

int32_t batchwiztargetextraclass::getIconIndex()
{
    if (iconKnown)
        return iconIndex;
    TargetListViewServices *view = listView != nullptr ? listView : targetListViewServices();
    iconIndex = view != nullptr && target != nullptr ? view->lookUpIcon(*target) : -1;
    // Set after a failed lookup too, so the view is not asked again until setString changes the
    // text and clears it.
    iconKnown = true;
    return iconIndex;
}

void batchwiztargetextraclass::copyIconCache(batchwiztargetextraclass &to,
                                             const batchwiztargetextraclass &from)
{
    to.iconIndex = from.iconIndex;
    to.iconKnown = from.iconKnown;
}

BatchWizTargetClass::BatchWizTargetClass(BatchWizardJobClass *owningJob)
    : anchorId(newAnchorId()), job(owningJob)
{
    resetResults(kResetCounts);
}

BatchWizTargetClass::~BatchWizTargetClass()
{
    // Goes first, because its destructor hands itself to the view while its target pointer still
    // leads here; the target's other members are then still intact.
    delete displayData;
    delete reportPart;
    delete links;
    if (webRequest != nullptr) {
        typeFlags |= kTypeRequestReleased;
        // The file goes before the request, which holds its path.
        deleteReceiveFile(webRequest->receiveFile);
        delete webRequest;
    }
    delete errorStore;
    // 0 is a usable handle; only a negative value means none.
    if (resultHandle >= 0)
        CheckedFreeHandle(resultHandle, 0);
    if (jobHandle >= 0)
        CheckedFreeHandle(jobHandle, 0);
}

// Takes over settings and counts only. The anchor, handles, links, report part and error store
// stay the new target's own, the sort key is worked out afresh, and clone deals with the web
// request and display data itself.
void BatchWizTargetClass::copyFrom(const BatchWizTargetClass &source)
{
    badLinks = source.badLinks;
    dayLimit = source.dayLimit;
    errors = source.errors;
    warningLinks = source.warningLinks;
    // One atomic cannot be assigned from another, hence the explicit load.
    flags = source.flags.load();
    typeFlags = source.typeFlags.load();
    depth = source.depth;
    // These four point into pools, so the pointers are shared and neither target owns the texts.
    limitTo = source.limitTo;
    followExtensions = source.followExtensions;
    noFollowExtensions = source.noFollowExtensions;
    mediaTypes = source.mediaTypes;
    misspellings = source.misspellings;
    repeatedWords = source.repeatedWords;
    warnings = source.warnings;
    text = source.text;
    listOwner = source.listOwner;
}

BatchWizTargetClass *BatchWizTargetClass::clone(const BatchWizTargetClass *source, uint32_t options)
{
    if (source == nullptr)
        return nullptr;
    // The unique_ptr frees the half-made copy if a later step throws.
    auto copy = std::make_unique<BatchWizTargetClass>(source->job);
    copy->copyFrom(*source);
    if (source->webRequest != nullptr) {
        copy->webRequest = new fileinfoextraclass();
        *copy->webRequest = *source->webRequest;
    } else {
        copy->request(); // a job's targets always have theirs
    }
    // Only a copy without a job gets display data. It shares the view and the cached icon but not
    // the row, as listItem stays null.
    if (!(options & kCloneNoDisplayData) && source->displayData != nullptr &&
        copy->job == nullptr) {
        batchwiztargetextraclass &data = copy->makeDisplayData();
        data.listView = source->displayData->listView;
        batchwiztargetextraclass::copyIconCache(data, *source->displayData);
    }
    // parent is not owned, so the source has to outlive every use of it through the copy.
    copy->parent = const_cast<BatchWizTargetClass *>(source);
    // Comes after the request was copied, because setString also writes the new text into the
    // request's URL. If normalising fails, the copy keeps the source's text.
    if ((options & kCloneNormaliseUrl) && copy->isUrl()) {
        StrStoreW normalised;
        if (normalizeTargetUrl(normalised, copy->text.getString()))
            copy->setString(normalised.getString(), kStringText);
    }
    return copy.release();
}

BatchWizTargetClass *BatchWizTargetClass::cloneForJob(const BatchWizTargetClass *source,
                                                      uint32_t options)
{
    if (!(options & kCloneForJob))
        return nullptr;
    // Display data removes a list row when deleted, a window operation; a job deletes its
    // clones on its own threads, so they never get any.
    BatchWizTargetClass *copy = clone(source, options | kCloneNoDisplayData);
    if (copy == nullptr)
        return nullptr;
    Q_ASSERT(copy->displayData == nullptr);
    if (options & kCloneFollowSettings)
        copyFollowSettings(copy, source, kCopyFollowLists);
    if ((options & kCloneFollowLinksFlag) && (source->flags & kFollowLinks))
        copy->flags |= kFollowLinks;
    return copy;
}

BatchWizTargetClass *BatchWizTargetClass::copyFollowSettings(BatchWizTargetClass *to,
                                                             const BatchWizTargetClass *from,
                                                             uint32_t bits)
{
    if (to == nullptr || from == nullptr)
        return to;
    if (bits & kCopyFollowLists) {
        to->dayLimit = from->dayLimit;
        to->depth = from->depth;
        to->limitTo = from->limitTo;
        to->followExtensions = from->followExtensions;
        to->noFollowExtensions = from->noFollowExtensions;
        to->mediaTypes = from->mediaTypes;
    }
    if (bits & kCopyFollowBits)
        to->flags |= from->flags & (kFollowLinks | kSubfolders);
    return to;
}

batchwiztargetextraclass &BatchWizTargetClass::makeDisplayData()
{
    if (displayData == nullptr) {
        // The nothrow form returns null on failure, so that the caller sees EOutOfMemoryError
        // rather than std::bad_alloc.
        displayData = new (std::nothrow) batchwiztargetextraclass(this);
        if (displayData == nullptr)
            throw EOutOfMemoryError(u"Exception 2011050402");
    }
    return *displayData;
}

fileinfoextraclass *BatchWizTargetClass::request()
{
    if (webRequest == nullptr && isUrl()) {
        webRequest = new fileinfoextraclass();
        webRequest->URL = text;
    }
    return webRequest;
}

// The result may point into plain, so the caller has to keep plain alive as long as it uses the
// pointer.
const fileinfoextraclass *
BatchWizTargetClass::requestOrPlain(std::optional<fileinfoextraclass> &plain) const
{
    if (webRequest != nullptr || !isUrl())
        return webRequest;
    plain.emplace().URL = text;
    return &*plain;
}

void BatchWizTargetClass::dropPlainRequest()
{
    // A pointer obtained from request() earlier is no longer valid after this.
    if (webRequest != nullptr && isUrl() && webRequest->isPlainFor(text.view())) {
        delete webRequest;
        webRequest = nullptr;
    }
}

bool BatchWizTargetClass::usesCredentials() const
{
    return webRequest != nullptr && (webRequest->flags & fileinfoextraclass::kSendCredentials);
}

void BatchWizTargetClass::setValue(PointerArrayManagerExT<BatchWizTargetClass> *list, int64_t value,
                                   uint32_t which)
{
    if (which == kValueFlags) {
        const uint32_t old = flags;
        flags = static_cast<uint32_t>(value);
        if (old != flags && list != nullptr)
            list->setUnchanged(false);
    } else if (which == kValueCredentials) {
        // Switching the bit on makes a missing request; switching it off does not, since
        // usesCredentials already reads a missing request as off.
        fileinfoextraclass *made = value != 0 ? request() : webRequest;
        if (made == nullptr)
            return;
        if (value != 0)
            made->flags |= fileinfoextraclass::kSendCredentials;
        else
            made->flags &= ~fileinfoextraclass::kSendCredentials;
    } else if (which == kValueDepth) {
        const int32_t old = depth;
        // Limits the value before narrowing it: -5 becomes -1, and 3000000000 becomes 2147483647
        // instead of wrapping to a negative depth.
        depth = value < -1 ? -1 : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
        if (old != depth && list != nullptr)
            list->setUnchanged(false);
    }
}

void BatchWizTargetClass::setWebRequestText(const char16_t *value, uint32_t which)
{
    // A target that is no web address and has no request drops the text here.
    if (request() == nullptr)
        return;
    if (which == kStringUserAgent) {
        webRequest->userAgent = userAgentPool().intern(value);
        return;
    }
    if (which == kStringAcceptLanguage) {
        webRequest->acceptLanguage.setString(value);
        return;
    }
    if (webRequest->credentials == nullptr)
        webRequest->credentials = new QvAuthStore();
    // Whatever is not exactly the user name bit lands in the password, so pass one kind at a time:
    // 0x4 and 0x8 together (0xc) would set the password.
    StrStoreW &field = which == kStringUserName ? webRequest->credentials->userName
                                                : webRequest->credentials->password;
    // The view needs a non-null value; setString turns null away before it calls this method.
    if (field.view() != std::u16string_view(value))
        field.setString(value);
}

// The kinds are tested in a fixed order and the first match ends the call, so one call sets one
// text even if several bits are given.
void BatchWizTargetClass::setString(const char16_t *value, uint32_t which)
{
    if (which & kStringRefused)
        throw Exception(u"2012091001");
    // Handled before the null test below because null has a meaning here: it removes the limit.
    if (which & kStringLimitTo) {
        limitTo = value != nullptr ? limitToPool().intern(value) : nullptr;
        return;
    }
    if (value == nullptr)
        return;
    if (which & kStringText) {
        if (text.view() != std::u16string_view(value)) {
            text.setString(value);
            if (displayData != nullptr)
                displayData->iconKnown = false;
            // The span holds positions in the old text and would cut the new one in the wrong
            // place.
            sortKeySpan.store(kNoSortKey, std::memory_order_relaxed);
        }
        // Outside the comparison, so the request's URL is brought into line even when the text
        // stayed the same.
        if (webRequest != nullptr)
            webRequest->URL = text;
        return;
    }
    if (which & (kStringUserAgent | kStringUserName | kStringPassword | kStringAcceptLanguage)) {
        setWebRequestText(value, which & (kStringUserAgent | kStringUserName | kStringPassword |
                                          kStringAcceptLanguage));
        return;
    }
    // An empty error text is ignored, so no error store is made for it.
    if ((which & kStringError) && value[0] != 0) {
        if (errorStore == nullptr)
            errorStore = new ErrorStoreW();
        errorStore->appendError(kTargetErrorCode, value);
    }
}

bool BatchWizTargetClass::setFlagBits(uint32_t bits, bool on, uint32_t options)
{
    const bool wasSet = (flags & bits) != 0;
    if (on)
        flags |= bits;
    else
        flags &= ~bits;
    if (on && bits == kFollowLinks && (options & kFillLimitTo) &&
        (limitTo == nullptr || limitTo->isEmpty())) {
        StrStoreW base;
        getBaseLocation(base, nullptr);
        if (!base.isEmpty())
            setString(base.getString(), kStringLimitTo);
    }
    return wasSet;
}

BatchWizTargetClass *BatchWizTargetClass::resetResults(uint32_t bits)
{
    // -1 means not processed, and mergeResultsInto skips such counts. The link counts have no such
    // state and start at 0.
    if (bits & (kResetCounts | kResetForRun)) {
        errors = -1;
        warnings = -1;
        misspellings = -1;
        repeatedWords = -1;
        badLinks = 0;
        warningLinks = 0;
        countedClean = false;
    }
    // Clears run state on top of the counts: flags 0x3fc00130 become 0x3fc00010, which keeps the
    // process bit.
    if (bits & kResetForRun) {
        flags &= ~(kProcessed | kDownloadRequested);
        typeFlags &= ~kTypeFailed;
    }
    if (bits & kResetSetProcess)
        flags |= kProcess;
    if (bits & kResetProcessed)
        flags &= ~kProcessed;
    return this;
}

bool BatchWizTargetClass::mergeResultsInto(BatchWizTargetClass *from, BatchWizTargetClass *to)
{
    if (from == nullptr || to == nullptr)
        return false;
    bool moved = false;
    // A count of 0 is a result and moves too: 0 into -1 gives 0, which marks the destination
    // processed. 3 into 2 gives 5, but 3 into -1 replaces it, as adding would give 2.
    auto moveCount = [&moved](int32_t &source, int32_t &destination) {
        if (source < 0)
            return;
        destination = destination < 0 ? source : destination + source;
        source = -1;
        moved = true;
    };
    // For links 0 means there is nothing to move, so it does not count as a move.
    auto moveLinks = [&moved](int32_t &source, int32_t &destination) {
        if (source <= 0)
            return;
        destination += source;
        source = 0;
        moved = true;
    };
    moveCount(from->errors, to->errors);
    moveCount(from->warnings, to->warnings);
    moveCount(from->repeatedWords, to->repeatedWords);
    moveCount(from->misspellings, to->misspellings);
    moveLinks(from->badLinks, to->badLinks);
    moveLinks(from->warningLinks, to->warningLinks);
    return moved;
}

int32_t BatchWizTargetClass::releaseResults()
{
    // The address and its folder key stay as they are: the control thread may be comparing
    // this target while it places newly found ones in the sorted list.
    anchorId.fitToLength();
    if (links != nullptr)
        links->compact(PointerArrayManagerT<EditorLinkStore_Loc>::kMakePacked);
    // Only data is let go here; the handles keep their values until the destructor frees them.
    if (jobHandle >= 0 && vyxFn.VyxSetInteger != nullptr)
        vyxFn.VyxSetInteger(jobHandle, vyx::kJobReleaseData, 1);
    // Returns the library's answer when it can be asked; otherwise resultHandle comes back as it
    // is, -1 for a target without a result.
    if (resultHandle >= 0 && vyxFn.VyxSetInteger != nullptr)
        return vyxFn.VyxSetInteger(resultHandle, vyx::kResultReleaseData, 1);
    return resultHandle;
}
