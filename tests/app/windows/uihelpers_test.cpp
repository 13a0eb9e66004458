/*
 * Tests small helpers behind the program's windows: presetting file dialogs, wording open and save
 * errors, showing the validation caption, reading a list column, listing text files, and finding,
 * revealing and deleting tree nodes. Many of them write into an object the caller passes in, so
 * the tests often give it known content first and check whether it is replaced or left alone.
 * Files and folders are made in temporary directories, and a recording service stands in for the
 * main window where one is needed.
 */
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/windows/treehelpers.h"
#include "app/windows/uihelpers.h"
#include "appfakes/recordingservices.h"
#include "foundation/strstoreexw.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>

TEST(InitFileDialog, PresetFromAPath)
{
    struct Case
    {
        const char16_t *path;
        uint32_t flags;
        bool openDialog;
        bool setsName;
        const char *name;
        const char *folder;
    };
    // The first two rows differ only in openDialog. For opening, the list is cut at the semicolon
    // and the first path is used; otherwise the whole text is split at its last slash, which gives
    // "d.htm" in "/a/b.htm;/c". A path ending in a slash has an empty name, a file in the root
    // keeps "/" as its folder, and a colon does not separate anything.
    const Case cases[] = {
        {u"/a/b.htm;/c/d.htm", kDialogFirstOfList, true, true, "b.htm", "/a"},
        {u"/a/b.htm;/c/d.htm", kDialogFirstOfList, false, true, "d.htm", "/a/b.htm;/c"},
        {u"/a/b.htm", kDialogFolderOnly, true, false, "", "/a"},
        {u"/b.htm", 0, false, true, "b.htm", "/"},
        {u"/a/b/", 0, true, true, "", "/a/b"},
        {u"c:x.htm", 0, true, true, "c:x.htm", ""},
        {u"", 0, true, true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toQString(c.path).toStdString());
        const FileDialogPreset preset =
            fileDialogPresetFor(StrStoreW(c.path), c.flags, c.openDialog);
        EXPECT_EQ(preset.setFileName, c.setsName);
        EXPECT_EQ(preset.fileName.toStdString(), c.name);
        // The folder is set in each case, even as an empty text when the path has no slash.
        EXPECT_TRUE(preset.setFolder);
        EXPECT_EQ(preset.folder.toStdString(), c.folder);
    }
}

TEST(InitFileDialog, StartsInTheNearestExistingFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("site/pages")));
    QFileDialog dialog;
    // Qt's own dialog is used, so that directory() does not depend on the desktop's dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The file index.htm does not exist; only its folder has to.
    InitFileDialog(&dialog, toStrStoreW(root.path() + QStringLiteral("/site/pages/index.htm")), 0);
    EXPECT_EQ(dialog.directory().absolutePath(), root.path() + QStringLiteral("/site/pages"));
    // Neither site/gone/x nor site/gone exists, so the search goes up two levels and stops at
    // site.
    InitFileDialog(&dialog, toStrStoreW(root.path() + QStringLiteral("/site/gone/x/a.htm")), 0);
    EXPECT_EQ(dialog.directory().absolutePath(), root.path() + QStringLiteral("/site"));
    InitFileDialog(nullptr, StrStoreW(u"/x"), 0); // no dialog: nothing happens
}

TEST(FormatSaveError, TextAndFooter)
{
    StrStoreW out;
    QvTDInfo extras;
    // The name is put in as given: the quotes in this message come from the caller, and b.txt
    // below gets none.
    FormatSaveError(out, u"\"/tmp/a.htm\"", &extras, nullptr);
    EXPECT_EQ(out.view(), u"Error saving \"/tmp/a.htm\".");
    ASSERT_NE(extras.footerText, nullptr);
    EXPECT_EQ(extras.footerText->view(),
              u"Check the path, filename, and disk access rights (is the file read-only?, is it "
              u"in use by another process?).");
    const Exception disk(u"No space left on device");
    // Without extras there is no footer to fill, and the exception's text follows the message
    // after an empty line.
    FormatSaveError(out, u"b.txt", nullptr, &disk);
    EXPECT_EQ(out.view(), u"Error saving b.txt.\n\nMore info: No space left on device");
    // An exception with an empty text must not leave a bare "More info:" behind.
    const Exception silent(u"");
    FormatSaveError(out, u"b.txt", nullptr, &silent);
    EXPECT_EQ(out.view(), u"Error saving b.txt.");
}

TEST(FormatOpenError, GivesTheReason)
{
    // The error number and the step that failed go in together. EINVAL while inspecting is
    // reported as something other than a regular file, and the row for EIO expects the words glibc
    // has for that error.
    const struct
    {
        int error;
        ReadStep step;
        const char16_t *text;
    } cases[] = {
        {ENOENT, ReadStep::Open, u"Cannot open \"/p/a.html\": no such file."},
        {EISDIR, ReadStep::Inspect, u"Cannot open \"/p/a.html\": it is a folder."},
        {EACCES, ReadStep::Open, u"Cannot open \"/p/a.html\": permission denied."},
        {EINVAL, ReadStep::Inspect, u"Cannot open \"/p/a.html\": it is not a regular file."},
        {EIO, ReadStep::Read, u"Cannot open \"/p/a.html\": Input/output error."},
    };
    for (const auto &c : cases) {
        // The old content shows that the message replaces the text instead of being added to it.
        StrStoreW out(u"stale");
        FormatOpenError(out, u"/p/a.html", c.error, c.step);
        EXPECT_EQ(out.view(), c.text);
    }
}

TEST(ShowValidatingLabel, CaptionOfTheControl)
{
    QLabel label;
    ShowValidatingLabel(&label, 0);
    EXPECT_EQ(label.text(), QStringLiteral("Validating..."));
    ShowValidatingLabel(&label, kLabelProblem);
    EXPECT_EQ(label.text(), QStringLiteral("A problem occurred."));
    // A missing label must be harmless; the test only has to get past this call.
    ShowValidatingLabel(nullptr, 0);
    // Without a main window there is no messages panel, and the given label is left alone.
    ShowValidatingLabel(&label, kLabelMessagesPanel);
    EXPECT_EQ(label.text(), QStringLiteral("A problem occurred."));

    // With a main window, flag 1 shows the text in its messages panel instead.
    QWidget window;
    auto *panel = new QLabel(&window);
    // The panel is found by its object name, so this must be the name the helper looks for.
    panel->setObjectName(QLatin1String(kMessagesPanelName));
    // Declared after the window, so it is destroyed first and does not outlive the widget it
    // points to.
    RecordingMainWindow services;
    services.mainWindow = &window;
    ShowValidatingLabel(&label, kLabelMessagesPanel);
    EXPECT_EQ(panel->text(), QStringLiteral("Validating..."));
    // The label still has its earlier caption, so the text went to the panel alone.
    EXPECT_EQ(label.text(), QStringLiteral("A problem occurred."));
}

TEST(GetListItemSubText, ThirdColumnWithFlagOne)
{
    QTreeWidgetItem item(
        QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    StrStoreW out(u"kept");
    // Without the flag, or without an item, the caller's text stays untouched; it is not cleared.
    GetListItemSubText(out, &item, 0);
    EXPECT_EQ(out.view(), u"kept");
    GetListItemSubText(out, nullptr, 1);
    EXPECT_EQ(out.view(), u"kept");
    // Flag 1 picks the column with index 2, which holds "c".
    GetListItemSubText(out, &item, 1);
    EXPECT_EQ(out.view(), u"c");
}

TEST(ListTextFiles, SortedTextFilesOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Only the last suffix counts, in either case: "Alpha.TXT" is listed, "delta.txt.bak" is not.
    for (const char *name : {"beta.txt", "Alpha.TXT", "gamma.htm", "delta.txt.bak", "zeta.txt"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder whose name ends in .txt must be left out, so the name alone does not decide.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("folder.txt")));
    PointerArrayManagerT<StrStoreExW> list;
    // The temporary string lives until the end of this statement, so the pointer from getString()
    // is good for the whole call.
    ListTextFiles(list, toStrStoreW(root.path() + QStringLiteral("/*")).getString());
    ASSERT_EQ(list.getCount(), 3u);
    EXPECT_EQ(list[0]->view(), u"Alpha.TXT");
    EXPECT_EQ(list[1]->view(), u"beta.txt");
    EXPECT_EQ(list[2]->view(), u"zeta.txt");
    // A pattern that matches nothing leaves the three earlier entries in place: the list is not
    // emptied first.
    ListTextFiles(list, toStrStoreW(root.path() + QStringLiteral("/nothing*")).getString());
    EXPECT_EQ(list.getCount(), 3u);
}

namespace {

// Root > Group > Item, and a second root Other > item.
struct SampleTree
{
    // Creating an item with a parent appends it there, so the order of these lines is the display
    // order. "Item" and "item" differ only in case, which gives a search two matches.
    SampleTree()
    {
        root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Root")});
        group = new QTreeWidgetItem(root, QStringList{QStringLiteral("Group")});
        item = new QTreeWidgetItem(group, QStringList{QStringLiteral("Item")});
        other = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Other")});
        second = new QTreeWidgetItem(other, QStringList{QStringLiteral("item")});
    }
    QTreeWidget tree;
    QTreeWidgetItem *root;   // owned by the tree
    QTreeWidgetItem *group;  // owned by the tree
    QTreeWidgetItem *item;   // owned by the tree
    QTreeWidgetItem *other;  // owned by the tree
    QTreeWidgetItem *second; // owned by the tree
};

} // namespace

TEST(TreeHelpers, FindsTheFirstInDisplayOrderWithoutCase)
{
    SampleTree sample;
    // Both "Item" and "item" match; the one under Root wins because a branch is searched to its
    // end before the next root.
    EXPECT_EQ(FindTreeNodeByText(&sample.tree, u"ITEM"), sample.item);
    EXPECT_EQ(FindTreeNodeByText(&sample.tree, u"other"), sample.other);
    EXPECT_EQ(FindTreeNodeByText(&sample.tree, u"missing"), nullptr);
    EXPECT_EQ(FindTreeNodeByText(nullptr, u"Root"), nullptr);
    QTreeWidget empty;
    EXPECT_EQ(FindTreeNodeByText(&empty, u""), nullptr);

    StrStoreW path;
    EXPECT_EQ(GetTreeNodePath(path, sample.item).view(), u"Root > Group > Item");
    EXPECT_EQ(GetTreeNodePath(path, sample.root).view(), u"Root");
    // The path held "Root" from the call before, so a null node empties it.
    EXPECT_EQ(GetTreeNodePath(path, nullptr).view(), u"");
}

TEST(TreeHelpers, RevealsAndDeletes)
{
    SampleTree sample;
    // Selected beforehand to show that revealing a node replaces the selection instead of adding
    // to it.
    sample.other->setSelected(true);
    EXPECT_EQ(RevealTreeNodeByText(&sample.tree, u"item"), sample.item);
    EXPECT_TRUE(sample.root->isExpanded());
    EXPECT_TRUE(sample.group->isExpanded());
    EXPECT_EQ(sample.tree.selectedItems(), QList<QTreeWidgetItem *>{sample.item});
    EXPECT_EQ(RevealTreeNodeByText(&sample.tree, u"none"), nullptr);

    // Deletes the group with its child, so sample.group and sample.item must not be used from here
    // on.
    EXPECT_TRUE(DeleteTreeNodeByText(&sample.tree, u"group"));
    EXPECT_EQ(sample.root->childCount(), 0);
    // The first "item" went with its group; the next one is found now.
    EXPECT_EQ(FindTreeNodeByText(&sample.tree, u"item"), sample.second);
    // The only match is already gone, so the second attempt reports that nothing was deleted.
    EXPECT_FALSE(DeleteTreeNodeByText(&sample.tree, u"group"));
}
