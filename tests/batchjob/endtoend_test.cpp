/*
 * Runs the batch-check settings and target list through one long scenario, without starting a job.
 * Settings written to the registry are loaded into the options object and prepared for a job. A
 * generated folder tree and a web address then become targets in a sorted list, whose positions
 * the later checks rely on. Finally the list is cloned as for a run, and one clone's counts are
 * merged back into its original.
 */
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/settingsregistry.h"
#include "app/settings/webpasswordstore.h"
#include "appfakes/memorysecrets.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/targetorder.h"
#include "batchjob/wizardoptions.h"
#include "foundation/qvregistryexw.h"
#include "model/fileinfoextraclass.h"
#include "model/standinlibrary.h"
#include "registrytestfolder.h"
#include "support/tempfolder.h"
#include "webserver/testwebserver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

constexpr std::u16string_view kBatchWizardKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\BatchWizard";

// Adds an in-memory password store to the registry folder set up by the base class. Setup runs
// base first and teardown runs in reverse.
class BatchTargetsEndToEnd : public RegistryTestFolder
{
protected:
    void SetUp() override
    {
        RegistryTestFolder::SetUp();
        WebPasswordStore::setBackend(&m_secrets);
    }
    void TearDown() override
    {
        // The backend was given the address of a fixture member, so it is cleared here, before
        // that member is destroyed with the fixture.
        WebPasswordStore::setBackend(nullptr);
        RegistryTestFolder::TearDown();
    }
    MemorySecrets m_secrets;
};

std::u16string u16(const std::string &text)
{
    // Widens char by char without decoding UTF-8, so it is right for ASCII text only. The paths
    // and names passed in must stay ASCII.
    return std::u16string(text.begin(), text.end());
}

std::u16string aux(Target &target, uint32_t selector)
{
    StrStoreW out;
    target.getStringAux(out, selector);
    return std::u16string(out.view());
}

} // namespace

TEST_F(BatchTargetsEndToEnd, SettingsLibraryFolderTreeAndWebAddresses)
{
    {
        QvRegistryExW registry(false);
        ASSERT_TRUE(registry.openKey(kBatchWizardKey, true));
        registry.writeString(u"JobSubtype", u"ERRORS AND WARNINGS ONLY");
        registry.writeInt(u"Tool", 7);
        ASSERT_TRUE(registry.close());
    }
    prgclass program;
    // The call takes no argument, yet its values are read back through program.batchWizard, so
    // program is constructed first and the key is written and closed before that.
    ASSERT_TRUE(LoadSettingsFromRegistry());
    batchwizclass &options = *program.batchWizard;
    EXPECT_EQ(options.tool, 7);
    StrStoreW tool;
    options.getToolDescription(tool);
    EXPECT_EQ(tool.view(), u"Link check");
    EXPECT_TRUE(options.htmlReportFile.endsWith(u"/batchreport.html", 0));

    StandInLibrary library;
    ASSERT_TRUE(library.loaded());
    const int32_t config = vyxFn.VyxGetNewHandle(1);
    ASSERT_GE(config, 0);
    // Up to VyxFreeHandle only EXPECT checks are used: a failing ASSERT would return from the test
    // and leave the handle allocated.
    prepareForJob(options, kPrepareReportBuffer | kPrepareSubtypeIndex, config);
    EXPECT_EQ(options.subtypeIndex, 2);
    EXPECT_NE(options.reportBuffer, nullptr);
    options.JobSubtype.setString(u"No such mode");
    prepareForJob(options, kPrepareSubtypeIndex, config);
    // An unknown name must overwrite the 2 from the first call with -1, not leave the old index in
    // place.
    EXPECT_EQ(options.subtypeIndex, -1);
    vyxFn.VyxFreeHandle(config, 0);

    // A generated site: two folders that differ only in case, nested pages.
    TempFolder site;
    // Needs a case-sensitive file system; elsewhere b/Alpha.html and B/alpha.html would be one
    // file.
    const std::vector<std::string> files = {"index.html",   "b/zeta.html",     "b/Alpha.html",
                                            "B/alpha.html", "b/deep/page.htm", "c.css"};
    for (const std::string &file : files) {
        std::filesystem::create_directories(std::filesystem::path(site.file(file)).parent_path());
        site.write(file, "<p>x</p>");
    }
    TestWebServer server;
    server.route("/docs/page.html", [](const TestWebServer::Request &) {
        return TestWebServer::text("<a href=\"other.html\">o</a>");
    });

    PointerArrayManagerExT<Target> list;
    for (const std::string &file : files) {
        Target *target = Job::createTarget(nullptr, u16(site.file(file)).c_str(), nullptr,
                                           Job::kTargetFileOrFolder);
        ASSERT_TRUE(target->isFile());
        ASSERT_NE(target->displayData, nullptr);
        // Each target goes in through the comparison function, so list positions differ from
        // positions in files.
        list.addPointer(target, compareTargetsForList);
    }
    Target *folder =
        Job::createTarget(nullptr, u16(site.file("b")).c_str(), nullptr, Job::kTargetFileOrFolder);
    EXPECT_TRUE(folder->isFolder());
    list.addPointer(folder, compareTargetsForList);
    const std::u16string pageUrl = server.url("/docs/page.html").toStdU16String();
    Target *page = Job::createTarget(nullptr, pageUrl.c_str(), nullptr, Job::kTargetUrl);
    // kFillLimitTo derives the limit from the target's own address: /docs/page.html gives /docs/,
    // as checked below.
    page->setFlagBits(Target::kFollowLinks, true, Target::kFillLimitTo);
    list.addPointer(page, compareTargetsForList);
    // Six files plus the folder and the address make 8, so the two paths differing only in case
    // must both be kept.
    ASSERT_EQ(list.getInArray(), files.size() + 2);

    // Addresses first, then the folder, then files by folder (case counts), then name.
    std::vector<std::u16string> order;
    for (uint32_t i = 0; i < list.getInArray(); ++i)
        order.emplace_back(list[i]->text.view());
    const std::u16string root = u16(site.path());
    const std::vector<std::u16string> expected = {pageUrl,
                                                  root + u"/b",
                                                  root + u"/c.css",
                                                  root + u"/index.html",
                                                  root + u"/B/alpha.html",
                                                  root + u"/b/Alpha.html",
                                                  root + u"/b/zeta.html",
                                                  root + u"/b/deep/page.htm"};
    EXPECT_EQ(order, expected);

    EXPECT_EQ(aux(*page, Target::kTextLimitTo), server.url("/docs/").toStdU16String());
    EXPECT_EQ(aux(*page, Target::kTextTargetColumn), u"page.html");
    EXPECT_EQ(aux(*page, Target::kTextFlags), u"UL");
    EXPECT_EQ(aux(*folder, Target::kTextFlags), u"D");
    EXPECT_EQ(aux(*list[4], Target::kTextTargetColumn), u"alpha.html");

    // A run's clones: no rows, settings kept, counts flowing back to the originals.
    auto *job = reinterpret_cast<Job *>(0x3000);
    std::vector<std::unique_ptr<Target>> clones;
    for (uint32_t i = 0; i < list.getInArray(); ++i) {
        // Clones are appended in list order, so clones[i] belongs to list[i]; the index pairs
        // below depend on it.
        clones.emplace_back(Target::cloneForJob(list[i], Target::kCloneForJob |
                                                             Target::kCloneNoDisplayData |
                                                             Target::kCloneNormaliseUrl));
        // The job pointer is a made-up address, to be stored or compared but never dereferenced.
        clones.back()->job = job;
        EXPECT_EQ(clones.back()->displayData, nullptr);
        EXPECT_EQ(clones.back()->parent, list[i]);
    }
    // clones[0] is the web page, since addresses sort first. Declared after clones, link is
    // destroyed before its parent.
    std::unique_ptr<Target> link(
        Job::createTarget(job, u"other.html", clones[0].get(), Job::kTargetFollowedLink));
    EXPECT_EQ(link->displayData, nullptr);
    EXPECT_EQ(link->flags & Target::kKindMask, 0u); // neither an address nor an absolute path
    clones[3]->errors = 2;
    clones[3]->warnings = 1;
    // Index 3 is index.html. Its clone's 2 errors and 1 warning must show up in the original's
    // text as 02e,01w, with the untouched counts as 00.
    EXPECT_TRUE(Target::mergeResultsInto(clones[3].get(), list[3]));
    EXPECT_EQ(aux(*list[3], Target::kTextResults), u"02e,01w,00b,00m");
}
