/*
 * Checks single targets through their public methods: the column texts and numbers they give, how
 * their settings change, and how they are made, cloned, sorted, merged and deleted. Many tests
 * build a target with make, change its fields or call its setters, and read the result back as
 * text through aux. Tests that need display data put a RecordingListView behind a
 * ScopedServiceRegistration and build their targets without make. Such a test declares the view
 * first, then the registration, then the targets, so that a target is destroyed while its view is
 * still registered.
 */
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/targetlistviewservices.h"
#include "batchjob/targetorder.h"
#include "batchjob/targettextpools.h"
#include "foundation/errorstorew.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// Builds a target that belongs to no job and has no parent. The added flag keeps display data
// away, so these tests need no list view service. The pointer is null when createTarget refuses
// the text.
std::unique_ptr<Target> make(const char16_t *text, uint32_t kind)
{
    return std::unique_ptr<Target>(
        Job::createTarget(nullptr, text, nullptr, kind | Job::kTargetNoDisplayData));
}

// Returns a string of its own, since the view points into out, which ends with this call.
std::u16string aux(Target &target, uint32_t selector)
{
    StrStoreW out;
    target.getStringAux(out, selector);
    return std::u16string(out.view());
}

// Records what the targets ask of the window's list view.
class RecordingListView : public TargetListViewServices
{
public:
    // Clears the row pointer as well as counting, so the data no longer names a row that is gone.
    void removeRow(batchwiztargetextraclass &data) override
    {
        ++removedRows;
        data.listItem = nullptr;
    }
    // The fixed 7 can be told from the -1 of a target without display data, and the count shows
    // whether a second question was answered from the target's cache.
    int32_t lookUpIcon(const BatchWizTargetClass &) override
    {
        ++iconLookups;
        return 7;
    }
    void updateRow(BatchWizTargetClass &, uint32_t) override {}
    int removedRows = 0;
    int iconLookups = 0;
};

} // namespace

TEST(BatchWizTargetClass, NewTargetHasTheDefaults)
{
    Target target(nullptr);
    EXPECT_EQ(target.flags, 0x3fc00010u);
    EXPECT_EQ(target.errors, -1);
    EXPECT_EQ(target.warnings, -1);
    EXPECT_EQ(target.depth, -1);
    // The counts are still -1, which means not checked, so the column is empty; counts of 0 would
    // read 00e and so on.
    EXPECT_EQ(aux(target, Target::kTextResults), u"");
    EXPECT_EQ(aux(target, Target::kTextProc), u"Yes");
    EXPECT_EQ(target.anchorId[0], u'p');
}

// Anchors used to be the object's address: reused after a delete and cut to 32 bits.
TEST(BatchWizTargetClass, AnchorsAreUniqueEvenForReusedMemory)
{
    std::set<std::u16string> anchors;
    for (int i = 0; i < 1000; ++i) {
        // The target dies at the end of each round, so the allocator may give the next one the
        // same address. A repeated anchor would leave the set with fewer than 1000 entries.
        auto target = std::make_unique<Target>(nullptr);
        anchors.insert(std::u16string(target->anchorId.view()));
    }
    EXPECT_EQ(anchors.size(), 1000u);
}

TEST(BatchWizTargetClass, ColumnTexts)
{
    struct Case
    {
        const char16_t *text;
        uint32_t kind;
        int errors, warnings, badLinks, misspellings;
        uint32_t extraFlags;
        std::u16string column, flags, results;
    };
    // The first row has 120 errors, 3 warnings, 0 bad links and -1 misspellings: two digits hold
    // 99 at most and the uncounted -1 shows as 0, which gives 99e,03w,00b,00m. In the third row
    // errors and warnings are both -1, so the whole results text is empty. The address ending in a
    // slash keeps its host and slash as the column text, since nothing follows them.
    const Case cases[] = {
        {u"/site/a/index.html", Job::kTargetFile, 120, 3, 0, -1, 0, u"index.html", u"F",
         u"99e,03w,00b,00m"},
        {u"/site/a", Job::kTargetFolder | Job::kTargetSubfolders, 0, 0, 2, 5, Target::kFollowLinks,
         u"a", u"DIL", u"00e,00w,02b,05m"},
        {u"http://example.com/docs/page.html", Job::kTargetUrl, -1, -1, 0, -1,
         Target::kNeverValidate, u"page.html", u"UN", u""},
        {u"https://example.com/", Job::kTargetUrl, 1, 0, 0, 0, 0, u"example.com/", u"U",
         u"01e,00w,00b,00m"},
        // A colon is part of a file name here, not a drive separator.
        {u"/site/odd:name.htm", Job::kTargetFile, -1, -1, 0, -1, 0, u"odd:name.htm", u"F", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column.begin(), c.column.end()));
        auto target = make(c.text, c.kind);
        target->errors = c.errors;
        target->warnings = c.warnings;
        target->badLinks = c.badLinks;
        target->misspellings = c.misspellings;
        // Added with OR because createTarget has already put the kind in flags, and the first
        // letter comes from it.
        target->flags |= c.extraFlags;
        EXPECT_EQ(aux(*target, Target::kTextTargetColumn), c.column);
        EXPECT_EQ(aux(*target, Target::kTextFlags), c.flags);
        EXPECT_EQ(aux(*target, Target::kTextResults), c.results);
        EXPECT_EQ(aux(*target, Target::kTextFullTarget), std::u16string(c.text));
    }
}

TEST(BatchWizTargetClass, UrlFlagsShowPostDataAndCredentials)
{
    auto target = make(u"http://example.com/form", Job::kTargetUrl);
    target->webRequest->formData = new StrStoreW(u"a=1");
    // A null list is allowed: there is then no list to mark as changed.
    target->setValue(nullptr, 1, Target::kValueCredentials);
    target->flags |= Target::kNeverValidate;
    // U and N also appear without a form or credentials, as in ColumnTexts, so the O and P between
    // them come from the two settings made above.
    EXPECT_EQ(aux(*target, Target::kTextFlags), u"UOPN");
    EXPECT_EQ(target->getInfo(Target::kInfoUsesCredentials), 1);
}

TEST(BatchWizTargetClass, LongAddressColumnKeepsTheStart)
{
    // The name has 5 + 200 + 5 = 210 characters. The column holds 80: the first 77 of the name,
    // then three dots from index 77 on.
    const std::u16string name = u"start" + std::u16string(200, u'x') + u".html";
    auto target = make((u"http://example.com/" + name).c_str(), Job::kTargetUrl);
    const std::u16string column = aux(*target, Target::kTextTargetColumn);
    EXPECT_EQ(column.size(), 80u);
    EXPECT_EQ(column.substr(0, 10), name.substr(0, 10));
    EXPECT_EQ(column.substr(77), u"...");
}

TEST(BatchWizTargetClass, InfoSelectors)
{
    Target target(nullptr);
    // Zero errors is a result, unlike -1, so kInfoHasErrors is 0 here. The 2 warnings alone are
    // enough to make kInfoClean 0, and the depth comes back as its value rather than as yes or no.
    target.errors = 0;
    target.warnings = 2;
    target.badLinks = 1;
    target.depth = 4;
    EXPECT_EQ(target.getInfo(Target::kInfoHasErrors), 0);
    EXPECT_EQ(target.getInfo(Target::kInfoHasWarnings), 1);
    EXPECT_EQ(target.getInfo(Target::kInfoClean), 0);
    EXPECT_EQ(target.getInfo(Target::kInfoMinusOne), -1);
    EXPECT_EQ(target.getInfo(Target::kInfoHasBadLinks), 1);
    EXPECT_EQ(target.getInfo(Target::kInfoNoProblems), 0);
    EXPECT_EQ(target.getInfo(Target::kInfoUsesCredentials), 0);
    EXPECT_EQ(target.getInfo(Target::kInfoDepth), 4);
    // An unknown selector is answered with -1 and does not throw, unlike the refused ones below.
    EXPECT_EQ(target.getInfo(0x8000), -1);
}

TEST(BatchWizTargetClass, RefusedSelectorsThrowTheirNumbers)
{
    Target target(nullptr);
    StrStoreW out;
    try {
        // A call that returns instead of throwing runs into FAIL. The two refusals carry different
        // numbers, so a message tells which method refused.
        target.getStringAux(out, Target::kTextRefused);
        FAIL();
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"2012091000");
    }
    try {
        target.setString(u"x", Target::kStringRefused);
        FAIL();
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"2012091001");
    }
}

TEST(BatchWizTargetClass, SetValueClampsDepthAndMarksTheListChanged)
{
    // The list never holds the target. It is passed so that setValue has something to mark as
    // changed.
    PointerArrayManagerExT<Target> list;
    list.setOwns(false);
    Target target(nullptr);
    // -5 is raised to -1 before it is compared with the stored depth, so it counts as no change.
    target.setValue(&list, -5, Target::kValueDepth);
    EXPECT_EQ(target.depth, -1);
    EXPECT_TRUE(list.isUnchanged()); // -1 was already stored
    target.setValue(&list, 3, Target::kValueDepth);
    EXPECT_EQ(target.depth, 3);
    EXPECT_FALSE(list.isUnchanged());

    list.setUnchanged(true);
    // Storing the same flags again must not make a saved list look edited; taking one bit away
    // below does.
    target.setValue(&list, target.flags, Target::kValueFlags);
    EXPECT_TRUE(list.isUnchanged());
    target.setValue(&list, target.flags & ~Target::kProcess, Target::kValueFlags);
    EXPECT_FALSE(list.isUnchanged());
    EXPECT_EQ(aux(target, Target::kTextProc), u"No");
}

TEST(BatchWizTargetClass, SettingFollowLinksFillsTheLimitTo)
{
    struct Case
    {
        const char16_t *text;
        uint32_t kind;
        std::u16string limitTo;
    };
    const Case cases[] = {
        {u"http://example.com/docs/page.html", Job::kTargetUrl, u"http://example.com/docs/"},
        {u"/site/docs/page.html", Job::kTargetFile, u"/site/docs/"},
    };
    for (const Case &c : cases) {
        auto target = make(c.text, c.kind);
        // The first call changes the bit and returns false; the second finds it set and returns
        // true. The limit is the target's text up to and including its last slash, so
        // /site/docs/page.html gives /site/docs/.
        EXPECT_FALSE(target->setFlagBits(Target::kFollowLinks, true, Target::kFillLimitTo));
        EXPECT_EQ(aux(*target, Target::kTextLimitTo), c.limitTo);
        EXPECT_TRUE(target->setFlagBits(Target::kFollowLinks, true, Target::kFillLimitTo));
    }
    // A limit-to text of its own stays.
    auto kept = make(u"/site/page.html", Job::kTargetFile);
    kept->setString(u"/elsewhere/", Target::kStringLimitTo);
    kept->setFlagBits(Target::kFollowLinks, true, Target::kFillLimitTo);
    EXPECT_EQ(aux(*kept, Target::kTextLimitTo), u"/elsewhere/");
}

TEST(BatchWizTargetClass, SharedListsComeFromThePools)
{
    auto a = make(u"/a.html", Job::kTargetFile);
    auto b = make(u"/b.html", Job::kTargetFile);
    a->setString(u"http://x/", Target::kStringLimitTo);
    b->setString(u"http://x/", Target::kStringLimitTo);
    // The addresses are compared, not the texts: equal texts share one pooled string, so changing
    // that string in place would change it for both targets.
    EXPECT_EQ(a->limitTo, b->limitTo);
    EXPECT_TRUE(limitToPool().holds(a->limitTo));
    a->setString(nullptr, Target::kStringLimitTo);
    EXPECT_EQ(a->limitTo, nullptr);
}

TEST(BatchWizTargetClass, ChangedTextResortsByTheNewFolder)
{
    auto target = make(u"/b/page.html", Job::kTargetFile);
    StrStoreW key;
    // The first call works out the key for /b. Had setString kept that key, the next call would
    // still sort the target under the old folder.
    EXPECT_EQ(target->getSortKey(key).view(), u"/b");
    target->setString(u"/c/other/page.html", Target::kStringText);
    EXPECT_EQ(target->getSortKey(key).view(), u"/c/other");
}

// The key is a part of the text (it is kept as where it lies), cut as a folder path is.
TEST(BatchWizTargetClass, SortKeyIsTheTextLessItsLastComponent)
{
    const struct
    {
        const char16_t *text;
        const char16_t *key;
    } cases[] = {
        {u"/a/b/c.html", u"/a/b"},
        {u"  /a/b/c.html ", u"/a/b"},
        {u"/a/b/", u"/a"},
        {u"http://host/x.html", u"http://host"},
        {u"http://host", u"http://host"},
        {u"page.html", u"page.html"},
        {u"/", u""},
        {u"  ", u""},
        {u"/a/b/a/b/c", u"/a/b/a/b"},
        {u"\u00e9/\U0001F600/x", u"\u00e9/\U0001F600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        // Starts from another text so that a key for /z exists before the change.
        auto target = make(u"/z/start.html", Job::kTargetFile);
        StrStoreW key;
        EXPECT_EQ(target->getSortKey(key).view(), u"/z");
        target->setString(c.text, Target::kStringText);
        EXPECT_EQ(target->getSortKey(key).view(), std::u16string_view(c.key));
        const std::u16string_view cached = target->cachedSortKey();
        EXPECT_EQ(cached, std::u16string_view(c.key));
        // A non-empty key must lie within the buffer of the present text; one still pointing into
        // the old text would dangle. An empty key has no characters to read, so its address is not
        // checked.
        if (!cached.empty()) {
            EXPECT_GE(cached.data(), target->text.getString());
            EXPECT_LE(cached.data() + cached.size(),
                      target->text.getString() + target->text.getLength());
        }
    }
}

TEST(BatchWizTargetClass, CloneCopiesSettingsNotIdentity)
{
    RecordingListView view;
    ScopedServiceRegistration<TargetListViewServices> registration(&view);
    std::unique_ptr<Target> source(
        Job::createTarget(nullptr, u"http://example.com/a.html", nullptr, Job::kTargetUrl));
    ASSERT_NE(source->displayData, nullptr);
    source->errors = 4;
    source->depth = 2;
    source->dayLimit = 1.5;
    source->reportPage = 3;
    source->setString(u"Agent/1", Target::kStringUserAgent);
    source->setString(u"http://example.com/", Target::kStringLimitTo);
    // Asks the list view once and leaves the icon in the source's display data, which the last
    // check relies on.
    EXPECT_EQ(source->getInfo(Target::kInfoIcon), 7);

    // The copy has its own anchor and its own request, but shares the pooled limit text. It points
    // back to the source as its parent and is declared after it, so it is destroyed first.
    std::unique_ptr<Target> copy(Target::clone(source.get(), 0));
    EXPECT_EQ(copy->errors, 4);
    EXPECT_EQ(copy->depth, 2);
    EXPECT_EQ(copy->dayLimit, 1.5);
    EXPECT_EQ(copy->reportPage, -1);
    EXPECT_EQ(copy->parent, source.get());
    EXPECT_NE(copy->anchorId.view(), source->anchorId.view());
    EXPECT_EQ(copy->limitTo, source->limitTo);
    ASSERT_NE(copy->webRequest, nullptr);
    EXPECT_NE(copy->webRequest, source->webRequest);
    EXPECT_EQ(aux(*copy, Target::kTextUserAgent), u"Agent/1");
    ASSERT_NE(copy->displayData, nullptr);
    EXPECT_EQ(copy->getInfo(Target::kInfoIcon), 7);
    EXPECT_EQ(view.iconLookups, 1); // the cache came along
}

TEST(BatchWizTargetClass, JobClonesNeverGetDisplayData)
{
    RecordingListView view;
    ScopedServiceRegistration<TargetListViewServices> registration(&view);
    std::unique_ptr<Target> source(
        Job::createTarget(nullptr, u"/site/a.html", nullptr, Job::kTargetFile));
    source->flags |= Target::kFollowLinks;
    source->depth = 3;
    ASSERT_NE(source->displayData, nullptr);

    // Without kCloneForJob the options are refused with a null pointer.
    EXPECT_EQ(Target::cloneForJob(source.get(), 0), nullptr);
    std::unique_ptr<Target> clone(
        Target::cloneForJob(source.get(), Target::kCloneForJob | Target::kCloneFollowSettings |
                                              Target::kCloneFollowLinksFlag));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->displayData, nullptr);
    EXPECT_EQ(clone->depth, 3);
    EXPECT_TRUE(clone->flags & Target::kFollowLinks);

    // A made-up address that is merely not null. This works as long as createTarget does not read
    // through it on this path.
    auto *job = reinterpret_cast<Job *>(0x1000);
    std::unique_ptr<Target> jobTarget(
        Job::createTarget(job, u"/x.html", nullptr, Job::kTargetFile));
    EXPECT_EQ(jobTarget->displayData, nullptr);
    // Asking for the icon must not create the display data that a job's target goes without.
    EXPECT_EQ(jobTarget->getInfo(Target::kInfoIcon), -1);
    EXPECT_EQ(jobTarget->displayData, nullptr);
}

TEST(BatchWizTargetClass, DeletingRemovesTheRowOnlyWhileTheProgramRuns)
{
    RecordingListView view;
    ScopedServiceRegistration<TargetListViewServices> registration(&view);
    std::unique_ptr<Target> target(
        Job::createTarget(nullptr, u"/site/a.html", nullptr, Job::kTargetFile));
    // Any non-null value would do: it makes the target look as if it had a row, so there is
    // something the destructor could remove.
    target->displayData->listItem = target.get();
    target.reset();
    EXPECT_EQ(view.removedRows, 0); // no program: shutting down or never started
}

TEST(BatchWizTargetClass, ResetAndMergeResults)
{
    Target original(nullptr);
    Target clone(nullptr);
    clone.errors = 2;
    clone.warnings = 0;
    clone.badLinks = 3;
    original.errors = 1;
    // Errors add up to 1 + 2 = 3. The original's -1 warnings count as nothing, so -1 and 0 give 0,
    // and misspellings stay -1 because neither side counted them. The clone is emptied by the
    // merge, so a second merge finds nothing and returns false.
    EXPECT_TRUE(Target::mergeResultsInto(&clone, &original));
    EXPECT_EQ(original.errors, 3);
    EXPECT_EQ(original.warnings, 0);
    EXPECT_EQ(original.misspellings, -1);
    EXPECT_EQ(original.badLinks, 3);
    EXPECT_EQ(clone.errors, -1);
    EXPECT_EQ(clone.badLinks, 0);
    EXPECT_FALSE(Target::mergeResultsInto(&clone, &original));

    original.flags |= Target::kProcessed | Target::kDownloadRequested;
    original.typeFlags |= Target::kTypeFailed;
    original.flags &= ~Target::kProcess;
    original.resetResults(Target::kResetForRun | Target::kResetSetProcess);
    EXPECT_EQ(original.errors, -1);
    EXPECT_EQ(original.badLinks, 0);
    EXPECT_EQ(original.flags & (Target::kProcessed | Target::kDownloadRequested), 0u);
    EXPECT_EQ(original.typeFlags & Target::kTypeFailed, 0u);
    EXPECT_TRUE(original.flags & Target::kProcess);
}

TEST(BatchWizTargetClass, ErrorTextsAccumulate)
{
    Target target(nullptr);
    // An empty text creates no error store; later texts are joined in one store with a semicolon
    // between them.
    target.setString(u"", Target::kStringError);
    EXPECT_EQ(target.errorStore, nullptr);
    target.setString(u"first", Target::kStringError);
    target.setString(u"second", Target::kStringError);
    ASSERT_NE(target.errorStore, nullptr);
    StrStoreW text;
    target.errorStore->getErrorText(text);
    EXPECT_NE(text.view().find(u"first"), std::u16string_view::npos);
    EXPECT_NE(text.view().find(u"; "), std::u16string_view::npos);
    EXPECT_EQ(target.errorStore->getCode(), Target::kTargetErrorCode);
}

TEST(BatchWizardJobClass, CreateTargetKinds)
{
    struct Case
    {
        const char16_t *text;
        uint32_t kind;
        uint32_t expectedKind;
    };
    // The file-or-folder kind looks on the disk, so the first row needs a /tmp folder on the
    // machine. A path that is not there counts as a file.
    const Case cases[] = {
        {u"/tmp", Job::kTargetFileOrFolder, Target::kFolder},
        {u"/no/such/place.html", Job::kTargetFileOrFolder, Target::kFile},
        {u"tmp", Job::kTargetFileOrFolder, Target::kFile}, // relative: never looked up
        {u"/x.html", Job::kTargetFile, Target::kFile},
        {u"/x", Job::kTargetFolder, Target::kFolder},
        {u"/x", Job::kTargetFolder | Job::kTargetSubfolders, Target::kFolder | Target::kSubfolders},
        {u"http://example.com/", Job::kTargetUrl, Target::kUrl},
        {u"", Job::kTargetFile, Target::kFile},
    };
    for (const Case &c : cases) {
        auto target = make(c.text, c.kind);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->flags & (Target::kKindMask | Target::kSubfolders), c.expectedKind);
        EXPECT_EQ(target->webRequest != nullptr, c.expectedKind == Target::kUrl);
    }
    // A null text makes no target, while the empty text above makes a file target.
    EXPECT_EQ(Job::createTarget(nullptr, static_cast<const char16_t *>(nullptr), nullptr, 8),
              nullptr);
}

TEST(BatchWizardJobClass, FollowedLinks)
{
    auto parent = make(u"http://example.com/dir/page.html", Job::kTargetUrl);
    parent->flags |= Target::kFollowLinks | Target::kSubfolders;
    parent->depth = 2;
    parent->setString(u"http://example.com/", Target::kStringLimitTo);
    parent->setString(u"Agent/2", Target::kStringUserAgent);

    // A followed link takes its settings from its parent, so without one there is no target.
    EXPECT_EQ(Job::createTarget(nullptr, u"http://x/", nullptr, Job::kTargetFollowedLink), nullptr);

    // The part after # is cut off, the capital letters of the scheme stay as written and still
    // make it an address, and the parent's own address becomes the referer.
    std::unique_ptr<Target> link(
        Job::createTarget(nullptr, u"HTTPS://example.com/other.html#part", parent.get(),
                          Job::kTargetFollowedLink | Job::kTargetNoDisplayData));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text.view(), u"HTTPS://example.com/other.html");
    EXPECT_EQ(link->parent, parent.get());
    EXPECT_TRUE(link->isUrl());
    EXPECT_EQ(link->depth, 2);
    EXPECT_EQ(link->limitTo, parent->limitTo);
    EXPECT_TRUE(link->flags & Target::kFollowLinks);
    EXPECT_EQ(aux(*link, Target::kTextUserAgent), u"Agent/2");
    EXPECT_EQ(link->webRequest->referer.view(), u"http://example.com/dir/page.html");

    std::unique_ptr<Target> file(Job::createTarget(
        nullptr, u"/tmp/", parent.get(), Job::kTargetFollowedLink | Job::kTargetNoDisplayData));
    EXPECT_TRUE(file->isFolder());
    // A scheme that is neither web nor file gets no kind bit, and so the rank 0.
    std::unique_ptr<Target> other(
        Job::createTarget(nullptr, u"mailto:a@b.c", parent.get(),
                          Job::kTargetFollowedLink | Job::kTargetNoDisplayData));
    EXPECT_EQ(other->flags & Target::kKindMask, 0u);
    EXPECT_EQ(getKindRank(*other), 0);
}
