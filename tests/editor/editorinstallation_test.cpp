#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/startup/stubmainwindow.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "support/tempfolder.h"

#include <QStatusBar>

#include <Qsci/qscilexer.h>

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(EditorInstallation, NewDocumentsAreMadeOnTheEditorControl)
{
    {
        EditorInstallation installed;
        EXPECT_NE(dynamic_cast<SciEditDocument *>(createEditDocument(0x40).get()), nullptr);
    }
    EXPECT_EQ(dynamic_cast<SciEditDocument *>(createEditDocument(0x40).get()), nullptr);
}

TEST(EditorInstallation, PlainMainWindowShowsAPageColouredInItsCodePage)
{
    TempFolder folder;
    const std::string page = folder.write(
        "page.html", "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"></head>\n"
                     "<body><p>inscri\xE7\xF5"
                     "es at\xE9 o ver\xE3o</p></body></html>\n");
    EditorInstallation installed;
    StubMainWindow window;
    auto *view = qobject_cast<EditorView *>(window.editorView());
    ASSERT_NE(view, nullptr);
    AddNewFileTabParmClass request;
    assignQString(request.fileName, QString::fromStdString(page));
    ASSERT_EQ(window.AddNewFileTab(request), 0);
    ASSERT_TRUE(view->isColoured());
    EXPECT_STREQ(view->lexer()->language(), "HTML");
    EXPECT_TRUE(view->text().contains(QStringLiteral("inscrições até o verão")));
    EXPECT_EQ(view->editDocument()->codePage(), 1252);

    const std::string binary = folder.write("data.bin", "a\0b\nc"s);
    assignQString(request.fileName, QString::fromStdString(binary));
    ASSERT_EQ(window.AddNewFileTab(request), 0);
    EXPECT_EQ(view->editDocument()->lineText(0), std::u16string(u"a\0b", 3));
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("NUL")));

    assignQString(request.fileName, QString::fromStdString(folder.file("missing.html")));
    EXPECT_EQ(window.AddNewFileTab(request), -1);
    EXPECT_EQ(view->editDocument()->lineText(0), std::u16string(u"a\0b", 3));
}
