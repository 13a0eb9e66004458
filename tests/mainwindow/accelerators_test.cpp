#include "mainwindowfixture.h"

#include "app/spelling/spellchecker.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/editoroptionsform.h"
#include "mainwindow/editparserform.h"
#include "mainwindow/fileencodingdialog.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/findreplacedialog.h"
#include "mainwindow/gotolineform.h"
#include "mainwindow/listeditorform.h"
#include "mainwindow/spellingoptions.h"
#include "support/accelerators.h"

#include <QDialog>

#include <memory>
#include <vector>

// Alt+A belonged to both "Replace &All" and "&All text": the first press went to the radio
// button, the second to the button, and nothing was replaced; in Find, Alt+F to both "&Forward"
// and "&Find". Each accelerator of the editor's dialogs names one control, on every page, in
// every mode.
TEST_F(MainWindowTest, EachAcceleratorOfADialogNamesOneControl)
{
    const SearchDialogOptions search;
    SpellChecker checker;
    std::vector<std::unique_ptr<QDialog>> dialogs;
    for (const auto mode : {FindReplaceDialog::Mode::Find, FindReplaceDialog::Mode::Replace})
        dialogs.push_back(
            std::make_unique<FindReplaceDialog>(form.get(), mode, QString(), search, QString()));
    dialogs.push_back(std::make_unique<TEditorOptionsForm>(*form));
    dialogs.push_back(std::make_unique<SpellingOptionsDialog>(form.get(), checker));
    dialogs.push_back(std::make_unique<TGoToLineForm>(form.get()));
    dialogs.push_back(std::make_unique<TEditParserForm>(form.get()));
    dialogs.push_back(std::make_unique<TQvListEditorForm>(form.get()));
    for (const std::unique_ptr<QDialog> &dialog : dialogs)
        EXPECT_EQ(duplicateAccelerators(*dialog), "") << dialog->metaObject()->className();

    // The encoding dialog shows its signature box for saving only.
    TFileEncodingDlg &encoding = form->documentTabsController()->encodingDialog();
    std::string twice;
    encoding.runModal = [&twice](TFileEncodingDlg &shown) {
        twice += duplicateAccelerators(shown);
        return static_cast<int>(QDialog::Rejected);
    };
    QStringList files;
    QString path;
    int32_t codePage = 65001;
    bool flag = false;
    encoding.ExecuteOpen(FileDialogRequest(), files, path, codePage, flag);
    encoding.ExecuteSave(FileDialogRequest(), path, codePage, flag);
    EXPECT_EQ(twice, "");
}
