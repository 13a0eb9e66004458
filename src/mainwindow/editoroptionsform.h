#pragma once

#include "mainwindow/editoroptionstable.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class EditorView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SciEditDocument;
class TVYXQEForm;

// "Tessaline Editor Options": the editor preferences and most interface flags on a tree of
// pages. Every control works on copies taken as the dialog shows; OK writes them back, Cancel
// drops them. The buttons of the pages act at once. Made on first use and kept for the run.
class TEditorOptionsForm : public QDialog
{
    Q_OBJECT

public:
    // startPage values.
    static constexpr int kNoStartPage = 0;
    static constexpr int kStartFileTypes = 1;
    static constexpr int kStartResultsWindow = 2;
    static constexpr int kStartPageUsed = -1;
    // filledPages bits.
    static constexpr uint32_t kFileTypesFilled = 0x1;
    static constexpr uint32_t kFontsFilled = 0x2;

    explicit TEditorOptionsForm(TVYXQEForm &owner);
    // Stores the placement.
    ~TEditorOptionsForm() override;
    TEditorOptionsForm(const TEditorOptionsForm &) = delete;
    TEditorOptionsForm &operator=(const TEditorOptionsForm &) = delete;

    // Takes the copies and shows them; runs each time the dialog is shown.
    void FormShow();
    // Writes the copies back (ApplyChanges), then closes with OK.
    void OKBtnClick();
    void HelpBtnClick();
    void EditorOptionsTreeViewChange();
    // Fills the File Types and Fonts and Colors pages the first time they show.
    void EditorOptionsPageControlChange();
    void SetFlagBit(OptionWord word, uint32_t bit, bool on);
    void ApplyChanges();
    void UpdateFontPreview();
    // The spell checker's live spelling from the copy, and back into the copy and the settings.
    void PushLiveSpellingOption();
    void PullLiveSpellingOption();

    // Buttons.
    void ChooseFontBtnClick();
    void FontColorBtnClick();
    void BackgroundColorBtnClick();
    void LineNumberColorBtnClick();
    void HighlightColorBtnClick();
    void FocusColorBtnClick();
    void ValidatorSpellingOptionsBtnClick();
    void MoreSpellingOptionsBtnClick();
    void LiveSpellingCheckBoxClick();
    void AddFileAssociationsBtnClick();
    void RemoveFileAssociationsBtnClick();
    void EditSelectedRowBtnClick();
    void MoreLinkCheckingOptionsBtnClick();
    void ValidatorEngineOptionsBtnClick();

    OptionPage currentPage() const;
    // Selects the page's node (and so shows the page).
    void selectPage(OptionPage page);
    QCheckBox *checkBox(const char *control) const;

    int startPage = kNoStartPage;
    uint32_t filledPages = 0;
    EditorOptionsCopy copy;

    // The controls, owned by the dialog.
    QTreeWidget *EditorOptionsTreeView = nullptr;
    QStackedWidget *EditorOptionsPageControl = nullptr;
    QLabel *HeaderLabel = nullptr;
    QLineEdit *FocusTimeEdit = nullptr;
    QLineEdit *TabWidthEdit = nullptr;
    QLineEdit *IndentWidthEdit = nullptr;
    QLineEdit *RightMarginEdit = nullptr;
    QLineEdit *MaxLineLengthEdit = nullptr;
    QLineEdit *PreviewExtensionsEdit = nullptr;
    QLineEdit *DefaultExtEdit = nullptr;
    QComboBox *NoExtensionFileTypeComboBox = nullptr;
    QFontComboBox *ResultsFontComboBox = nullptr;
    QButtonGroup *SaveFileFormatRadioGroup = nullptr;
    QButtonGroup *DocumentChangesRadioGroup = nullptr;
    QTreeWidget *FileTypesListView = nullptr;
    QLabel *FontLabel = nullptr;
    EditorView *LMDEditView1 = nullptr; // the Fonts and Colors preview

protected:
    void showEvent(QShowEvent *event) override;
    // Stores the placement as the dialog closes.
    void done(int result) override;
    // A click on the font label chooses the font.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPage(OptionPage page);
    void addPageExtras(OptionPage page, QWidget *sheet);
    void addButton(QWidget *sheet, const char *name, const QString &caption,
                   void (TEditorOptionsForm::*handler)());
    void fillFileTypesPage();
    void fillFontsPage();
    void showFileTypeRow(QTreeWidgetItem *item);
    // Runs a colour dialog on the value (0x00BBGGRR); false when it was cancelled.
    bool chooseColour(uint32_t &value);
    // Offers to switch on the highlighting the colour is for, when it is off.
    void askToEnableHighlighting(const char *control, const char16_t *text,
                                 const char16_t *caption);
    void openValidatorOptions(int32_t pageBits);

    TVYXQEForm &m_owner;
    std::shared_ptr<SciEditDocument> m_preview;
    QString m_shownResultsFont; // the results font family the page showed as it opened
};
