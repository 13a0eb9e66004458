#include "resultsfixture.h"

#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kYes = kFirstCustomButtonResult;
// The check the window's activation and the file watcher queue: every open document.
constexpr uint32_t kCheckOnActivation = 0x64;

class ChangeOnDiskTest : public ActiveResultsWindowTest
{
protected:
    // Waits for the change question the file watcher brings.
    bool asked(size_t questions)
    {
        return QTest::qWaitFor([&] { return presenter.dialogs.size() >= questions; });
    }
    bool enabled(ActionId id) const { return form->commands().action(id)->isEnabled(); }
};

// Gives the file the time of another, as a copy that keeps times (cp -p) has.
bool sameTimeAs(const std::string &file, const std::string &model)
{
    struct stat info
    {
    };
    if (::stat(model.c_str(), &info) != 0)
        return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

} // namespace

// The name of an open document was turned to another file of the same time and size (ln -s
// other .n && mv -T .n index.html): no question came, as the file the name leads to was judged
// by its time and size only. Another file under the name is a change on disk.
TEST_F(ChangeOnDiskTest, ANameTurnedToAnotherFileBringsTheQuestion)
{
    const struct
    {
        const char *name;
        bool link;
    } cases[] = {{"link.html", true}, {"moved.html", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        fileinfoclass *document = open(c.name, "<p>index</p>\n");
        const std::string page = folder.file(c.name);
        const std::string other = folder.write(std::string("other-") + c.name, "<p>other</p>\n");
        ASSERT_TRUE(sameTimeAs(other, page));
        if (c.link) {
            const std::string turned = folder.file(".n");
            ASSERT_EQ(::symlink(other.c_str(), turned.c_str()), 0);
            ASSERT_EQ(std::rename(turned.c_str(), page.c_str()), 0);
        } else {
            ASSERT_EQ(std::rename(other.c_str(), page.c_str()), 0);
        }
        presenter.answer(kYes);
        // The watcher's notice asks; the window's activation would.
        if (!asked(1))
            form->CheckForFileTimeChange(kCheckOnActivation);
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        EXPECT_TRUE(presenter.dialogs[0].content.contains(QStringLiteral("has changed on disk")));
        EXPECT_EQ(document->editDocument->lineText(0), u"<p>other</p>");
        // The reloaded file is the one now known: nothing more is asked.
        form->CheckForFileTimeChange(kCheckOnActivation);
        EXPECT_EQ(presenter.dialogs.size(), 1u);
    }
}

// A line was selected, another program wrote the file and the question was answered Yes: no
// selection was drawn, yet Cut and Copy stayed enabled, also after the window's idle passes,
// and Ctrl+X did nothing. The commands follow the selection the view has.
TEST_F(ChangeOnDiskTest, CutAndCopyFollowTheSelectionAfterAReload)
{
    const std::string name = "selected.html";
    fileinfoclass *document = open(name, "<p>one</p>\n<p>two</p>\n");
    EditorView *view = form->activeEditView;
    press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(view->hasSelectedText());
    form->ApplicationEvents1Idle();
    ASSERT_TRUE(enabled(ActionId::EditCut));
    ASSERT_TRUE(enabled(ActionId::EditCopy));

    folder.write(name, "<p>three</p>\n<p>four</p>\n");
    presenter.answer(kYes);
    if (!asked(1))
        form->CheckForFileTimeChange(kCheckOnActivation);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    ASSERT_EQ(document->editDocument->lineText(0), u"<p>three</p>");
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY), 1);
    EXPECT_FALSE(view->hasSelectedText());
    form->ApplicationEvents1Idle();
    EXPECT_FALSE(enabled(ActionId::EditCut));
    EXPECT_FALSE(enabled(ActionId::EditCopy));

    // A new selection brings them back.
    press(Qt::Key_Down, Qt::ShiftModifier);
    form->ApplicationEvents1Idle();
    EXPECT_TRUE(enabled(ActionId::EditCut));
    EXPECT_TRUE(enabled(ActionId::EditCopy));
}
