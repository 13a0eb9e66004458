/*
 * Checks the editor options dialog at three levels: free functions and the check box table without
 * a window, the form driven directly, and the modal form opened by ShowEditorOptions and answered
 * by queued scripts. Values go from the live settings into the controls at FormShow and back at
 * ApplyChanges, so tests set the settings, call FormShow, change controls and then apply, in that
 * order. Live spelling differs, as its click reaches the settings at once. The last test saves
 * with OK, rebuilds the settings and the window, and reads the values back.
 */
#include "mainwindowfixture.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "app/spelling/spellchecker.h"
#include "appfakes/scripteddialogs.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/editoroptionsform.h"
#include "mainwindow/editparserform.h"
#include "model/parserclass.h"
#include "support/tempfolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <set>
#include <string>

namespace {

// Gives a reference into the global settings, so callers can both set and read a word through it.
// Options maps to the preferences object, the other words to the interface settings. TipFlags
// leaves the switch and reaches the final return, so the function returns a reference on every
// path.
uint32_t &liveWord(OptionWord word)
{
    interfaceclass &settings = *prg->interfaceSettings;
    switch (word) {
    case OptionWord::Options:
        return prg->preferences->Flags40;
    case OptionWord::Flags40:
        return settings.Flags40;
    case OptionWord::Flags2V45:
        return settings.Flags2V45;
    case OptionWord::Flags3:
        return settings.Flags3;
    case OptionWord::Flags4:
        return settings.Flags4;
    case OptionWord::Flags5:
        return settings.Flags5;
    case OptionWord::TipFlags:
        break;
    }
    return settings.TipFlags;
}

// Holds the seven words liveWord handles. The round trip test zeroes them through this list, so a
// new word must be added here too, or its leftover bits would keep other boxes checked.
constexpr OptionWord kWords[] = {OptionWord::Options, OptionWord::Flags40, OptionWord::Flags2V45,
                                 OptionWord::Flags3,  OptionWord::Flags4,  OptionWord::Flags5,
                                 OptionWord::TipFlags};

// Points the settings at a folder of the test's own while it lives.
class SettingsFolder
{
public:
    SettingsFolder()
    {
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        // The value is copied because the setenv below may replace the storage that getenv pointed
        // to.
        if (const char *previous = std::getenv("TESSALINE_REGISTRY_DIR"))
            m_previous = previous;
        ::setenv("TESSALINE_REGISTRY_DIR", m_folder.path().c_str(), 1);
    }
    // A destructor body runs before the members are destroyed, so the variable stops pointing at
    // the folder before m_folder goes.
    ~SettingsFolder() { ::setenv("TESSALINE_REGISTRY_DIR", m_previous.c_str(), 1); }

private:
    TempFolder m_folder;
    std::string m_previous;
};

// Keeps one options form per test, built on first use, so tests that open the dialog through the
// main window have no second one beside it.
class EditorOptionsTest : public MainWindowTest
{
protected:
    TEditorOptionsForm &dialog()
    {
        if (!m_dialog)
            m_dialog = std::make_unique<TEditorOptionsForm>(*form);
        return *m_dialog;
    }
    void TearDown() override
    {
        // The form was built on the main window, so it has to go before the base class takes the
        // fixture down.
        m_dialog.reset();
        MainWindowTest::TearDown();
    }

private:
    std::unique_ptr<TEditorOptionsForm> m_dialog;
};

// The cast is unchecked: it holds only for scripts queued for the options form itself, not for the
// colour dialog or row editor opened from it.
TEditorOptionsForm &optionsOf(QDialog &shown)
{
    return static_cast<TEditorOptionsForm &>(shown);
}

} // namespace

// Every row: its bit alone checks its box alone; unchecking and checking again reach the
// settings through OK.
TEST_F(EditorOptionsTest, EveryCheckBoxRoundTripsItsBit)
{
    TEditorOptionsForm &options = dialog();
    std::set<std::string> names;
    for (const OptionCheckBox &row : optionCheckBoxes()) {
        SCOPED_TRACE(row.control);
        // insert reports false for a name already present. Two rows with one name would look up
        // the same box and make the checks below meaningless.
        EXPECT_TRUE(names.insert(row.control).second) << "control names are unique";
        ASSERT_NE(options.checkBox(row.control), nullptr);
        for (OptionWord word : kWords)
            liveWord(word) = 0;
        liveWord(row.word) = row.bit;
        options.FormShow();
        // Rows are told apart by address, so optionCheckBoxes() must give the same table on both
        // calls. With one bit set in otherwise zero words, exactly one box may be checked.
        for (const OptionCheckBox &other : optionCheckBoxes())
            EXPECT_EQ(options.checkBox(other.control)->isChecked(), &other == &row)
                << other.control;

        // The box was shown checked, so this click clears it; the click after the second FormShow
        // sets it again. Comparing the whole word also shows that no other bit of it changed.
        options.checkBox(row.control)->click();
        options.ApplyChanges();
        EXPECT_EQ(liveWord(row.word), 0u);
        options.FormShow();
        options.checkBox(row.control)->click();
        options.ApplyChanges();
        EXPECT_EQ(liveWord(row.word), row.bit);
    }
}

// The captions state the defaults; the default words agree with every one.
TEST(EditorOptionsTable, CaptionsNameTheDefaults)
{
    const interfaceclass settings(ScreenGeometry{1920, 1080, 1920, 1040});
    const prgconfigclass preferences;
    EditorOptionsCopy copy;
    copy.takeFrom(preferences, settings);
    for (const OptionCheckBox &row : optionCheckBoxes()) {
        const std::u16string_view caption = row.caption;
        SCOPED_TRACE(toQString(caption).toStdString());
        const bool checked = caption.find(u"(default: checked)") != std::u16string_view::npos;
        const bool unchecked = caption.find(u"(default: unchecked)") != std::u16string_view::npos;
        // Inequality of the two flags means that exactly one phrase is in the caption: a caption
        // with both or neither stops the test.
        ASSERT_NE(checked, unchecked);
        EXPECT_EQ(copy.isChecked(row), checked);
    }
}

TEST(EditorOptionsTable, NumberFieldsKeepTheOldValueOnBadInput)
{
    struct Case
    {
        const char *text;
        NumberRule rule;
        std::optional<int32_t> accepted;
    };
    // 99999999999 is refused because it exceeds 2147483647, the largest int32_t. Blanks around a
    // number are ignored, but letters after it are not. LineLength lifts small positive values, so
    // 100 and 255 give 256 and 300 stays, while 0 and -3 are refused instead of lifted.
    const Case cases[] = {
        {"abc", NumberRule::Positive, std::nullopt},
        {"-3", NumberRule::Positive, std::nullopt},
        {"0", NumberRule::Positive, std::nullopt},
        {"0x10", NumberRule::Positive, std::nullopt},
        {"", NumberRule::Positive, std::nullopt},
        {"   ", NumberRule::Positive, std::nullopt},
        {"99999999999", NumberRule::Positive, std::nullopt},
        {"12abc", NumberRule::Positive, std::nullopt},
        {" 8 ", NumberRule::Positive, 8},
        {"1", NumberRule::Positive, 1},
        {"1", NumberRule::AboveOne, std::nullopt},
        {"0", NumberRule::AboveOne, std::nullopt},
        {"2", NumberRule::AboveOne, 2},
        {"100", NumberRule::LineLength, 256},
        {"255", NumberRule::LineLength, 256},
        {"300", NumberRule::LineLength, 300},
        {"0", NumberRule::LineLength, std::nullopt},
        {"-3", NumberRule::LineLength, std::nullopt},
        {"99999999999", NumberRule::LineLength, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(acceptedNumber(QString::fromLatin1(c.text), c.rule), c.accepted);
    }
}

TEST(EditorOptionsTable, RadioEntriesAndPreviewLines)
{
    // Stored values do not follow the button order: 1, 3 and 2 belong to entries 0, 1 and 2. A
    // value without a button, such as 7, gives -1.
    EXPECT_EQ(radioEntryOf(OptionRadioGroup::SaveFileFormat, 1), 0);
    EXPECT_EQ(radioEntryOf(OptionRadioGroup::SaveFileFormat, 3), 1);
    EXPECT_EQ(radioEntryOf(OptionRadioGroup::SaveFileFormat, 2), 2);
    EXPECT_EQ(radioEntryOf(OptionRadioGroup::SaveFileFormat, 7), -1);
    EXPECT_EQ(radioValueOf(OptionRadioGroup::DocumentChanges, 2), 3);
    EXPECT_EQ(radioValueOf(OptionRadioGroup::DocumentChanges, -1), std::nullopt);

    EXPECT_EQ(previewLineKind(u"error line"), 1);
    EXPECT_EQ(previewLineKind(u"  warning line -->"), 2);
    EXPECT_EQ(previewLineKind(u"message line"), 3);
    EXPECT_EQ(previewLineKind(u"errorline"), 0) << "only a line holding \" line\"";
    EXPECT_EQ(previewLineKind(u"<p>a line of text</p>"), 0);
}

TEST_F(EditorOptionsTest, BadNumbersKeepTheOldValuesAndShortLineLengthsBecome256)
{
    prgconfigclass &preferences = *prg->preferences;
    preferences.TabWidth = 4;
    preferences.IndentWidth = 2;
    preferences.RightMargin = 80;
    preferences.EditorFocusTime = 500;
    prg->interfaceSettings->EditorMaxLineLengthToParse = 2000;
    TEditorOptionsForm &options = dialog();
    for (const char *bad : {"abc", "-3", "0", "0x10", "", "99999999999"}) {
        SCOPED_TRACE(bad);
        options.FormShow();
        for (QLineEdit *edit : {options.TabWidthEdit, options.IndentWidthEdit,
                                options.RightMarginEdit, options.FocusTimeEdit,
                                options.MaxLineLengthEdit})
            edit->setText(QString::fromLatin1(bad));
        options.ApplyChanges();
        EXPECT_EQ(preferences.TabWidth, 4);
        EXPECT_EQ(preferences.IndentWidth, 2);
        EXPECT_EQ(preferences.RightMargin, 80);
        EXPECT_EQ(preferences.EditorFocusTime, 500);
        EXPECT_EQ(prg->interfaceSettings->EditorMaxLineLengthToParse, 2000u);
    }
    options.FormShow();
    // 1 is a positive number, yet the right margin refuses it and keeps 80; the line length
    // accepts 100 as 256.
    options.RightMarginEdit->setText(QStringLiteral("1"));
    options.MaxLineLengthEdit->setText(QStringLiteral("100"));
    options.ApplyChanges();
    EXPECT_EQ(preferences.RightMargin, 80);
    EXPECT_EQ(prg->interfaceSettings->EditorMaxLineLengthToParse, 256u);
}

TEST_F(EditorOptionsTest, CancelAfterTickingBoxesChangesNothing)
{
    ScriptedDialogs dialogs;
    const uint32_t options = prg->preferences->Flags40;
    const uint32_t flags3 = prg->interfaceSettings->Flags3;
    const int tabWidth = prg->preferences->TabWidth;
    // The script is queued first because ShowEditorOptions is modal: it runs while the dialog is
    // open and must close it for the call to return.
    dialogs.then([](QDialog &shown) {
        TEditorOptionsForm &options = optionsOf(shown);
        options.checkBox("InsertHTMLUppercase")->click();
        options.checkBox("UseStrongAndEmCheckBox")->click();
        options.TabWidthEdit->setText(QStringLiteral("9"));
        shown.reject();
    });
    form->ShowEditorOptions(0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(prg->preferences->Flags40, options);
    EXPECT_EQ(prg->interfaceSettings->Flags3, flags3);
    EXPECT_EQ(prg->preferences->TabWidth, tabWidth);

    // The next opening shows the stored values again.
    bool uppercaseShown = true;
    dialogs.then([&uppercaseShown](QDialog &shown) {
        uppercaseShown = optionsOf(shown).checkBox("InsertHTMLUppercase")->isChecked();
        shown.reject();
    });
    form->ShowEditorOptions(0);
    EXPECT_EQ(uppercaseShown, (options & 0x400) != 0);
}

TEST_F(EditorOptionsTest, StartPagesAndASecondRequestOnlyBringsItForward)
{
    ScriptedDialogs dialogs;
    // Starts at a page neither request asks for, so a script that did not run would fail the
    // check.
    OptionPage shownPage = OptionPage::Editor;
    QString header;
    dialogs.then([&](QDialog &shown) {
        TEditorOptionsForm &options = optionsOf(shown);
        shown.show();
        shownPage = options.currentPage();
        header = options.HeaderLabel->text();
        // This request comes while the first dialog is still open. It opens no second dialog, and
        // page 2 is neither shown nor kept for later.
        form->ShowEditorOptions(2);
        EXPECT_EQ(options.currentPage(), OptionPage::FileTypes) << "the open dialog stays put";
        EXPECT_EQ(options.startPage, TEditorOptionsForm::kStartPageUsed);
        shown.reject();
    });
    form->ShowEditorOptions(1);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(shownPage, OptionPage::FileTypes);
    EXPECT_EQ(header, QStringLiteral("Files > File Types"));

    dialogs.then([&](QDialog &shown) {
        shownPage = optionsOf(shown).currentPage();
        shown.reject();
    });
    form->ShowEditorOptions(2);
    EXPECT_EQ(shownPage, OptionPage::ResultsWindow);
    EXPECT_TRUE(form->commands().action(ActionId::OptionsEditorOptions)->isEnabled());
}

TEST_F(EditorOptionsTest, FileTypesPageListsTheTableAndEditsARowInPlace)
{
    TEditorOptionsForm &options = dialog();
    options.FormShow();
    options.selectPage(OptionPage::FileTypes);
    QTreeWidget *list = options.FileTypesListView;
    ASSERT_GT(list->topLevelItemCount(), 0);
    const ParserTable *table = parserSchemeTable();
    int listed = 0;
    for (uint32_t i = 0; i < table->getCount(); ++i) {
        const parserclass *row = table->getAt(i);
        listed += !row->isColourScheme() && !(row->flags & parserclass::kHidden);
    }
    EXPECT_EQ(list->topLevelItemCount(), listed);
    EXPECT_EQ(options.NoExtensionFileTypeComboBox->itemText(0), QStringLiteral("Unrecognized"));

    // Without a selection: the box, and nothing edited.
    list->clearSelection();
    options.EditSelectedRowBtnClick();
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs.back().title, QStringLiteral("Tessaline: Select Row"));

    QTreeWidgetItem *item = list->topLevelItem(0);
    list->setCurrentItem(item);
    item->setSelected(true);
    // The item's user data holds the scheme name, which finds the live table row. The checks after
    // the editor closes read that row directly.
    const StrStoreW name = toStrStoreW(item->data(0, Qt::UserRole).toString());
    parserclass *row = findParserScheme(table, 1, 0, name.getString());
    ASSERT_NE(row, nullptr);
    const std::u16string extensions(row->extensions.view());
    ScriptedDialogs dialogs;
    dialogs.then([](QDialog &shown) {
        auto &editor = static_cast<TEditParserForm &>(shown);
        editor.ExtensionsEdit->setText(QStringLiteral("xyz,abc"));
        editor.SyntaxHighlightingCheckBox->setChecked(false);
        shown.reject();
    });
    options.EditSelectedRowBtnClick();
    EXPECT_EQ(row->extensions.view(), extensions) << "Cancel leaves the row";

    dialogs.then([](QDialog &shown) {
        auto &editor = static_cast<TEditParserForm &>(shown);
        EXPECT_TRUE(shown.windowTitle().startsWith(QStringLiteral("Edit Options for ")));
        editor.ExtensionsEdit->setText(QString());
        editor.SyntaxHighlightingCheckBox->setChecked(false);
        editor.LiveSpellingCheckBox->setChecked(true);
        editor.OKBtnClick();
        shown.accept();
    });
    options.EditSelectedRowBtnClick();
    EXPECT_EQ(row->extensions.view(), u"") << "an empty list is taken";
    EXPECT_EQ(row->flags & parserclass::kHighlighting, 0u);
    EXPECT_NE(row->flags & parserclass::kLiveSpelling, 0u);
    // item was fetched before the edit, so the list has to refresh this row in place; a rebuilt
    // list would leave the pointer dangling.
    EXPECT_EQ(item->text(1), QStringLiteral("Off"));
    EXPECT_EQ(item->text(2), QString());
}

TEST(EditParserForm, KeepsTheWidthTheUserGaveIt)
{
    TEditParserForm first(nullptr);
    first.show();
    first.resize(640, first.height());
    first.hide();
    // The width is kept in static state, so it outlives the form and sizes the next one.
    EXPECT_EQ(TEditParserForm::rememberedWidth(), 640);
    TEditParserForm second(nullptr);
    EXPECT_EQ(second.width(), 640);
    EXPECT_EQ(second.maximumHeight(), second.minimumHeight());
}

TEST_F(EditorOptionsTest, HighlightColourAsksOnceToSwitchTheHighlightingOn)
{
    prg->interfaceSettings->Flags4 &= ~(0x100000u | 0x400000u);
    TEditorOptionsForm &options = dialog();
    options.FormShow();
    options.selectPage(OptionPage::FontsAndColors);
    ScriptedDialogs dialogs;
    dialogs.then([](QDialog &shown) {
        static_cast<QColorDialog &>(shown).setCurrentColor(QColor(0x12, 0x34, 0x56));
        shown.accept();
    });
    presenter.answer(IDNO);
    options.HighlightColorBtnClick();
    // The stored colour has red in the low byte: 0x12 + 0x34 * 0x100 + 0x56 * 0x10000 is 0x563412.
    EXPECT_EQ(options.copy.options.EditorSelectedLineBgColor, 0x563412u);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title,
              QStringLiteral("Tessaline: Enable Current Line Highlighting?"));
    // Answering No keeps the new colour but leaves the highlighting off.
    EXPECT_FALSE(options.checkBox("HighlightCurrentLineCheckBox")->isChecked());

    dialogs.then([](QDialog &shown) { shown.accept(); });
    presenter.answer(IDYES);
    options.FocusColorBtnClick();
    EXPECT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_TRUE(options.checkBox("HighlightFocusLineCheckBox")->isChecked());
    EXPECT_TRUE(options.FontLabel->text().startsWith(QStringLiteral("Font: ")));
}

TEST_F(EditorOptionsTest, MissingFontsFallBackToInstalledOnes)
{
    assignQString(prg->preferences->editorFont.name, QStringLiteral("No Such Font Family 42"));
    assignQString(prg->interfaceSettings->ResultsWindowFontName,
                  QStringLiteral("No Such Font Family 43"));
    TEditorOptionsForm &options = dialog();
    options.FormShow();
    options.ApplyChanges();
    // ApplyChanges writes the family shown in the form back, so the missing name is replaced by an
    // installed one in the settings too.
    EXPECT_TRUE(QFontDatabase::hasFamily(toQString(prg->preferences->editorFont.name)))
        << toQString(prg->preferences->editorFont.name).toStdString();
    EXPECT_TRUE(
        QFontDatabase::hasFamily(toQString(prg->interfaceSettings->ResultsWindowFontName)));
}

TEST_F(EditorOptionsTest, AnEmptyResultsFontStaysEmptyUnlessOneIsChosen)
{
    prg->interfaceSettings->ResultsWindowFontName = StrStoreW();
    TEditorOptionsForm &options = dialog();
    options.FormShow();
    options.ApplyChanges();
    // A font box displays some family even when the stored name is empty; applying the untouched
    // form must not store that family.
    EXPECT_TRUE(prg->interfaceSettings->ResultsWindowFontName.isEmpty());

    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    options.FormShow();
    QString other;
    for (const QString &family : families)
        if (family != options.ResultsFontComboBox->currentFont().family() &&
            QFontDatabase::isScalable(family))
            other = family;
    if (other.isEmpty())
        GTEST_SKIP() << "a single font installed";
    options.ResultsFontComboBox->setCurrentFont(QFont(other));
    options.ApplyChanges();
    EXPECT_FALSE(prg->interfaceSettings->ResultsWindowFontName.isEmpty());
}

TEST_F(EditorOptionsTest, LiveSpellingGoesBothWaysWithTheSpellChecker)
{
    SpellChecker spelling;
    // Declared after spelling, so the registration ends before the checker it points to is
    // destroyed.
    ScopedServiceRegistration<SpellChecker> registration(&spelling);
    prg->interfaceSettings->Flags3 |= 0x80;
    TEditorOptionsForm &options = dialog();
    options.FormShow();
    // One click clears the bit in the checker, the settings and the form's copy without
    // ApplyChanges.
    options.checkBox("LiveSpellingCheckBox")->click();
    EXPECT_EQ(spelling.options() & SpellChecker::kLiveSpelling, 0u);
    EXPECT_EQ(prg->interfaceSettings->Flags3 & 0x80, 0u);
    EXPECT_EQ(options.copy.Flags3 & 0x80, 0u);

    // The library's window switched it on again.
    spelling.setOptions(spelling.options() | SpellChecker::kLiveSpelling);
    // The checker's option was changed from outside, so the form has to fetch it; the box and the
    // settings then follow.
    options.PullLiveSpellingOption();
    EXPECT_TRUE(options.checkBox("LiveSpellingCheckBox")->isChecked());
    EXPECT_NE(prg->interfaceSettings->Flags3 & 0x80, 0u);
}

// OK saves; a new start on the same settings brings the values back into the editor views.
TEST_F(EditorOptionsTest, OkSurvivesARestart)
{
    // Redirects the settings before OK saves them and lives until the load below, so both use the
    // same folder.
    SettingsFolder folder;
    ScriptedDialogs dialogs;
    std::u16string rowName;
    // Two scripts run nested: this one presses Edit while the options form is open, and the row
    // editor that opens takes the second script.
    dialogs.then([&](QDialog &shown) {
        TEditorOptionsForm &options = optionsOf(shown);
        options.TabWidthEdit->setText(QStringLiteral("7"));
        options.RightMarginEdit->setText(QStringLiteral("101"));
        if (!options.checkBox("InsertHTMLUppercase")->isChecked())
            options.checkBox("InsertHTMLUppercase")->click();
        options.selectPage(OptionPage::FileTypes);
        QTreeWidgetItem *item = options.FileTypesListView->topLevelItem(0);
        options.FileTypesListView->setCurrentItem(item);
        item->setSelected(true);
        rowName = item->data(0, Qt::UserRole).toString().toStdU16String();
        options.EditSelectedRowBtnClick();
        options.OKBtnClick();
    });
    dialogs.then([](QDialog &shown) {
        auto &editor = static_cast<TEditParserForm &>(shown);
        editor.ExtensionsEdit->setText(QStringLiteral("qqq,rrr"));
        editor.OKBtnClick();
        shown.accept();
    });
    form->ShowEditorOptions(0);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(form->editView(0)->tabWidth(), 7);
    EXPECT_EQ(form->editView(0)->edgeColumn(), 101);

    // The window goes before the settings it reads through prg, and the new settings are loaded
    // before the new window is built on them.
    form.reset();
    root.reset();
    root = std::make_unique<prgclass>();
    ASSERT_TRUE(LoadSettingsFromRegistry());
    form = std::make_unique<TVYXQEForm>(editor);
    CloseSplashWindow();
    prg->runtime->startupCompleted = true;
    EXPECT_EQ(prg->preferences->TabWidth, 7);
    EXPECT_EQ(prg->preferences->RightMargin, 101);
    EXPECT_NE(prg->preferences->Flags40 & 0x400, 0u);
    const parserclass *row = findParserScheme(parserSchemeTable(), 1, 0, rowName.c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->extensions.view(), u"qqq,rrr");
    form->ApplyViewOptions(0);
    EXPECT_EQ(form->editView(0)->tabWidth(), 7);
    EXPECT_EQ(form->editView(1)->edgeColumn(), 101);
}
