#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "editor/editorview.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QTest>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kNo = kFirstCustomButtonResult + 1;
// The check the window's activation queues: every open document.
constexpr uint32_t kCheckOnActivation = 0x64;

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OwnWritesTest : public ActiveResultsWindowTest
{
protected:
    int changeQuestions() const
    {
        int count = 0;
        for (const TaskDialogRequest &dialog : presenter.dialogs)
            count += dialog.content.contains(QStringLiteral("has changed on disk. Reload?"));
        return count;
    }

};

} // namespace

// Pretty Print/Fix, Save and Undo of the tool brought back the record from before the save,
// which still knew the file as it was before: the editor's own save was asked about as a
// change on disk, and Yes threw the undo away. Redo after saving the undone text did the same.
// A change by another program is still asked about, also when it came before the undo.
TEST_F(OwnWritesTest, AToolUndoneOrRedoneAfterASaveTakesTheSaveForTheEditorsOwn)
{
    enum Step { Tool, Save, Undo, Redo, OtherProgramWrites };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        bool toolTextShown; // at the end: the tool's text, else the text before it
        int changeQuestions;
    };
    const Case cases[] = {
        {"tool, save, undo", {Tool, Save, Undo}, false, 0},
        {"tool, undo, save, redo", {Tool, Undo, Save, Redo}, true, 0},
        {"tool, save, another program, undo", {Tool, Save, OtherProgramWrites, Undo}, false, 1},
    };
    presenter.defaultResult = kNo; // to every change question
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.dialogs.clear();
        const std::string name = "page" + std::to_string(++n) + ".html";
        fileinfoclass *page = open(name, "<html><head><title>t</title></head>\n"
                                         "<body><p>one<p>two <b>bold</body></html>\n");
        ASSERT_NE(page, nullptr);
        const std::u16string before = page->editDocument->text();
        for (Step step : c.steps) {
            fileinfoclass *current = form->GetCurrentFileInfo();
            switch (step) {
            case Tool:
                press(Qt::Key_F12); // Pretty Print/Fix
                ASSERT_NE(form->GetCurrentFileInfo(), current) << "a new record";
                break;
            case Save:
                press(Qt::Key_S);
                ASSERT_FALSE(current->editDocument->isModified());
                ASSERT_EQ(fileText(folder.file(name)),
                          QString::fromStdU16String(current->editDocument->text()).toStdString());
                break;
            case Undo:
            case Redo:
                // "Undo the last major change or tool?", then "Undo and lose changes?" when
                // the text shown is unsaved.
                presenter.answer(IDYES);
                if (current->editDocument->isModified())
                    presenter.answer(IDYES);
                press(step == Undo ? Qt::Key_Z : Qt::Key_Y);
                ASSERT_NE(form->GetCurrentFileInfo(), current) << "the records swapped";
                break;
            case OtherProgramWrites:
                folder.write(name, "<p>written by another program</p>\n");
                break;
            }
        }
        // The check the window's activation and the file watcher ask for.
        form->CheckForFileTimeChange(kCheckOnActivation);
        EXPECT_EQ(changeQuestions(), c.changeQuestions);
        fileinfoclass *shown = form->GetCurrentFileInfo();
        EXPECT_EQ(shown->editDocument->text() == before, !c.toolTextShown) << "nothing reloaded";

        // Now another program changes the file: that is asked about, once.
        presenter.dialogs.clear();
        folder.write(name, "<p>written by another program once more</p>\n");
        form->CheckForFileTimeChange(kCheckOnActivation);
        ASSERT_EQ(changeQuestions(), 1);
        EXPECT_TRUE(presenter.dialogs[0].content.startsWith(
            QStringLiteral("Document \"%1\" has changed on disk. Reload?")
                .arg(QString::fromStdString(name))))
            << presenter.dialogs[0].content.toStdString();
    }
}
