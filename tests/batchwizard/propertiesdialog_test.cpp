/*
 * Tests the properties dialog of a single target: which pages its kind shows, what counts as a
 * change, and how an edit reaches the target, its place in the list and the saved file. A test
 * adds targets, selects a row and calls edit(), which queues the user's step and opens the dialog
 * on the selection. Since the dialog runs inside that call, the target can be checked as soon as
 * edit() returns. Strings are read back through getStringAux(), except the extensions, which are
 * held by pointer.
 */
#include "wizardfixture.h"

#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/targetlistfile.h"
#include "batchjob/targettextpools.h"
#include "batchwizard/twizardpropertiesform.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "support/accelerators.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include <filesystem>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

class PropertiesDialog : public WizardWindowTest
{
protected:
    // Adds a target of the kind flags and selects its row.
    Target *add(const std::string &text, uint32_t kind)
    {
        // Stays null when nothing is added. The failed expectation reports that, but the test goes
        // on with the null pointer.
        Target *added = nullptr;
        EXPECT_EQ(Job::addTarget(nullptr, &form->targetList(), u(text).c_str(), kind, nullptr,
                                 &added),
                  Job::kAdded);
        return added;
    }
    void select(const Target *target)
    {
        // Looks the row up by pointer, because the list is sorted and a target's row needn't match
        // the order of adding.
        selectRows({model().rowOf(target)});
    }
    // Opens the properties of the selected target; step plays the user.
    void edit(std::function<void(TWizardPropertiesForm &)> step)
    {
        dialogs.then([step](QDialog &dialog) { step(dynamic_cast<TWizardPropertiesForm &>(dialog)); });
        form->TargetPropertiesClick();
    }
};

} // namespace

TEST_F(PropertiesDialog, PagesFollowTheKind)
{
    const std::string gone = folder.path() + "/gone";
    // The folder exists while the target is added and is removed before the dialog opens, so the
    // folder pages have to follow the target's kind and not what is on the disk.
    std::filesystem::create_directories(gone);
    Target *file = add(folder.file("a.html"), Job::kAddFile);
    Target *dir = add(gone, Job::kAddFolder);
    Target *address = add("http://127.0.0.1/x/page.html", Job::kAddUrl);
    std::filesystem::remove(gone); // a folder target whose folder has gone
    struct Case
    {
        Target *target;
        bool folder;
        bool url;
    };
    for (const Case &c : {Case{file, false, false}, Case{dir, true, false}, Case{address, false, true}}) {
        select(c.target);
        // Capturing the loop's case by reference works because the step runs before edit()
        // returns, within the same pass.
        edit([&c](TWizardPropertiesForm &dialog) {
            EXPECT_TRUE(dialog.isPageShown(dialog.GeneralSheet));
            EXPECT_TRUE(dialog.isPageShown(dialog.FollowLinksSheet));
            EXPECT_FALSE(dialog.isPageShown(dialog.FileSheet));
            EXPECT_EQ(dialog.isPageShown(dialog.FolderSheet), c.folder);
            EXPECT_EQ(dialog.isPageShown(dialog.LimitAgeSheet), c.folder);
            EXPECT_EQ(dialog.isPageShown(dialog.URLSheet), c.url);
            EXPECT_EQ(dialog.PasswordEdit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(duplicateAccelerators(dialog), "") << "each names one control";
            // OK has to come before the check, as it is the press of OK that compares the fields
            // with the target.
            dialog.OKBtnClick();
            EXPECT_FALSE(dialog.targetChanged); // nothing changed
        });
    }
    EXPECT_EQ(dialogs.shown.size(), 3u);
}

TEST_F(PropertiesDialog, ANewTextMovesTheTargetAndReachesTheSavedList)
{
    std::filesystem::create_directories(folder.path() + "/b");
    std::filesystem::create_directories(folder.path() + "/c");
    Target *moved = add(folder.path() + "/c/z.html", Job::kAddFile);
    add(folder.path() + "/b/y.html", Job::kAddFile);
    add(folder.path() + "/c/a.html", Job::kAddFile);
    // Adding the targets changed the list; the mark is reset so that only the dialog's edit can
    // clear it again.
    form->targetList().setUnchanged(true);
    select(moved);
    edit([this](TWizardPropertiesForm &dialog) {
        EXPECT_EQ(dialog.windowTitle(),
                  QStringLiteral("Target Properties for ") + q(folder.path() + "/c/z.html"));
        // The rows stand as b/y, c/a, c/z before the edit. With the new text they have to be b/y,
        // b/z, c/a, so the target moves from row 2 to row 1.
        dialog.TargetEdit->setText(q(folder.path() + "/b/z.html"));
        dialog.NeverValidateCheckBox->setChecked(true);
        dialog.OKBtnClick();
    });
    EXPECT_FALSE(form->targetList().isUnchanged());
    // Full Target order: by folder, then name.
    EXPECT_EQ(rowTexts(), (std::vector<std::u16string>{u(folder.path() + "/b/y.html"),
                                                        u(folder.path() + "/b/z.html"),
                                                        u(folder.path() + "/c/a.html")}));
    // The same object is expected at the new place: the target is edited and moved, not replaced,
    // so pointers to it stay valid.
    EXPECT_EQ(form->targetList()[1], moved);

    files.saveAnswers.push_back(q(folder.file("moved.lst")));
    form->FileSaveAsClick();
    // Parsing into a separate list shows what the file holds, apart from what the window still has
    // in memory.
    WizardTargetList read;
    read.setOwns(true);
    OpaqueOwner<batchwizclass2> options;
    ASSERT_EQ(parseTargetList(read, options, StrStoreW(u(folder.file("moved.lst")).c_str()),
                              nullptr, nullptr),
              0);
    ASSERT_EQ(read.getInArray(), 3u);
    EXPECT_EQ(read[1]->text.view(), u(folder.path() + "/b/z.html"));
    EXPECT_TRUE(read[1]->flags & Target::kNeverValidate);
}

TEST_F(PropertiesDialog, WhatCountsAsAChange)
{
    Target *address = add("http://127.0.0.1/x/page.html", Job::kAddUrl);
    address->setString(u"Agent/1", Target::kStringUserAgent);
    address->setString(u"user", Target::kStringUserName);
    address->setString(u"secret", Target::kStringPassword);
    address->setValue(nullptr, 1, Target::kValueCredentials);
    // Gives the target an extension list of its own, so the test can tell a replaced list from a
    // cleared one, which would be null.
    address->followExtensions = followExtensionsPool().intern(u"htm,php"); // its own list
    select(address);
    edit([](TWizardPropertiesForm &dialog) {
        dialog.AgentEdit->setText(QStringLiteral("AGENT/1"));   // case only: not applied
        dialog.UsernameEdit->setText(QStringLiteral("USER"));   // case only: not applied
        dialog.PasswordEdit->setText(QStringLiteral("Secret")); // a password counts exactly
        dialog.FollowLinksCheckBox->setChecked(true);
        dialog.updateFollowLinksControls();
        dialog.ExtensionsEdit->setText(QStringLiteral("(DEFAULT)"));
        dialog.OKBtnClick();
        EXPECT_TRUE(dialog.targetChanged);
    });
    StrStoreW text;
    // Agent and user name keep their old spelling even though the dialog reported a change. A new
    // text that differs only in case is ignored for these two, but "Secret" replaces "secret"
    // because case matters in a password.
    address->getStringAux(text, Target::kTextUserAgent);
    EXPECT_EQ(text.view(), u"Agent/1");
    address->getStringAux(text, Target::kTextUserName);
    EXPECT_EQ(text.view(), u"user");
    address->getStringAux(text, Target::kTextPassword);
    EXPECT_EQ(text.view(), u"Secret");
    ASSERT_NE(address->followExtensions, nullptr);
    EXPECT_EQ(address->followExtensions->view(), u"(DEFAULT)"); // only "(default)" clears
    EXPECT_TRUE(address->flags & Target::kFollowLinks);
}

TEST_F(PropertiesDialog, LimitToCheck)
{
    Target *address = add("http://127.0.0.1/x", Job::kAddUrl);
    select(address);
    // A limit-to ending in "/" fits the address without it.
    edit([](TWizardPropertiesForm &dialog) {
        dialog.FollowLinksCheckBox->setChecked(true);
        dialog.LimitToEdit->setText(QStringLiteral("http://127.0.0.1/x/"));
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(presenter.dialogs.empty());

    // Longer than the target: the question; No goes back to the field.
    presenter.answer(IDNO);
    // The target is still selected from the first edit, so the second dialog opens on it with the
    // accepted limit already stored.
    edit([this](TWizardPropertiesForm &dialog) {
        dialog.LimitToEdit->setText(QStringLiteral("http://127.0.0.1/x/longer/than/it"));
        // Sets a known result first. Accepted is 1, so a result that is still 0 after OK shows
        // that the dialog did not accept.
        dialog.setResult(0);
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), 0); // still open
        EXPECT_EQ(dialog.WizardPropertiesPageControl->currentWidget(), dialog.FollowLinksSheet);
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Continue?"));
        dialog.reject();
    });
    StrStoreW limit;
    // The stored limit is the one from the first dialog; the longer text was refused and then
    // dropped by the reject.
    address->getStringAux(limit, Target::kTextLimitTo);
    EXPECT_EQ(limit.view(), u"http://127.0.0.1/x/");
}
