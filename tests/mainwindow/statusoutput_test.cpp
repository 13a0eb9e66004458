/*
 * Tests the texts, fields, beeps and message boxes that a StatusOutput sends out, and the window
 * title built from a document's state. The output writes into a RecordingStatusBar, whose members
 * the tests then read back. Its clock stands still until a test moves it, which makes the hold
 * times exact. Boxes end up in a ScriptedPresenter that is never handed to the output, so it has
 * to be alive when a message is shown. The table-driven StatusOutput tests build a new bar and
 * output for each case, so no hold or earlier text carries over.
 */
#include "appfakes/scriptedpresenter.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/titletext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Records what the status output shows, on a clock the test moves.
class RecordingStatusBar : public StatusBarPort
{
public:
    void setStatusText(std::u16string_view text, StatusEmphasis shown) override
    {
        // The parameter hides the member of the same name, so the member needs this->.
        this->text = text;
        emphasis = shown;
        ++textChanges;
    }
    // Leaves textChanges alone: that counter covers texts written through setStatusText, not
    // clearing.
    void clearStatusText() override { text.clear(); }
    void setField(Field field, std::u16string_view value) override
    {
        fields[field] = value;
        ++fieldChanges[field];
    }
    bool isStatusBarVisible() const override { return visible; }
    void setWindowCaption(std::u16string_view value) override { caption = value; }
    void beep() override { ++beeps; }
    uint32_t tickCount() override { return now; }

    std::u16string text;
    StatusEmphasis emphasis = StatusEmphasis::Plain;
    int textChanges = 0;
    std::map<Field, std::u16string> fields;
    // Counts writes even when the value stays the same, which fields alone could not show.
    std::map<Field, int> fieldChanges;
    std::u16string caption;
    bool visible = true;
    int beeps = 0;
    uint32_t now = 1000000;
};

// The base state for the field tests: with these three set, the caret position is shown. Tests
// take a copy and switch single members off to see the field go blank.
StatusSnapshot startedSnapshot()
{
    StatusSnapshot snapshot;
    snapshot.started = true;
    snapshot.hasView = true;
    snapshot.viewHasDocument = true;
    return snapshot;
}

} // namespace

TEST(StatusText, EmphasisedTextsHoldThePlainOnesForTwoSeconds)
{
    using namespace StatusFlags;
    struct Step
    {
        uint32_t afterMs; // since the step before
        uint32_t flags;
        // 1 when the text was shown, 2 when the hold dropped it.
        int result;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        uint32_t startMs = 1000000;
    };
    // The hold runs from the last emphasised text that was shown. In the restart case red comes at
    // 0 ms, a plain text is dropped at 1500 ms, and the next one at 2100 ms gets through; had the
    // dropped text restarted the hold, only 600 ms would have passed. In the wrap case the counter
    // goes from 0xFFFFFF00 past zero to 744, which unsigned subtraction still sees as 1000 ms, so
    // the text is held; at 2600 ms it is shown.
    const Case cases[] = {
        {"plain 1 s after red is dropped", {{0, kError, 1}, {1000, 0, 2}}},
        {"plain 2.5 s after red is shown", {{0, kError, 1}, {2500, 0, 1}}},
        {"exactly 2 s is still held", {{0, kError, 1}, {2000, 0, 2}}},
        {"green at once after red is dropped", {{0, kError, 1}, {0, kProgress, 2}}},
        {"navy at once after green is shown", {{0, kProgress, 1}, {0, kNotice, 1}}},
        {"red always gets through", {{0, kError, 1}, {0, kError, 1}}},
        {"clearing is held like plain text", {{0, kNotice, 1}, {500, kClear, 2}}},
        {"a dropped text does not restart the hold", {{0, kError, 1}, {1500, 0, 2}, {600, 0, 1}}},
        {"plain texts never hold", {{0, 0, 1}, {0, 0, 1}}},
        {"the tick counter may wrap", {{0, kError, 1}, {1000, 0, 2}, {1600, 0, 1}}, 0xFFFFFF00u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStatusBar bar;
        bar.now = c.startMs;
        StatusOutput output(bar, nullptr);
        for (const Step &step : c.steps) {
            bar.now += step.afterMs;
            EXPECT_EQ(output.ShowStatusText(u"text", step.flags), step.result);
        }
    }
}

TEST(StatusText, ShownAsOneLineWithTheAmpersandKept)
{
    RecordingStatusBar bar;
    StatusOutput output(bar, nullptr);
    EXPECT_EQ(output.ShowStatusText(u"Save & Close", 0), 1);
    EXPECT_EQ(bar.text, u"Save & Close");
    // A run of line breaks becomes a single blank, so the three breaks after "first" do not leave
    // three blanks.
    output.ShowStatusText(u"first\n\n\nsecond\nthird", 0);
    EXPECT_EQ(bar.text, u"first second third");
    output.ShowStatusText(u"<b>Validated</b> with <i>no</i> errors", StatusFlags::kMarkup);
    EXPECT_EQ(bar.text, u"Validated with no errors");
    // Empty and null texts both report 1 but write no text, so the counter must not move.
    const int before = bar.textChanges;
    EXPECT_EQ(output.ShowStatusText(u"", 0), 1);
    EXPECT_EQ(output.ShowStatusText(nullptr, 0), 1);
    EXPECT_EQ(bar.textChanges, before);
}

TEST(StatusText, ColoursCaptionAndBeep)
{
    RecordingStatusBar bar;
    StatusOutput output(bar, nullptr);
    output.ShowStatusText(u"Running...", 0x104);
    EXPECT_EQ(bar.emphasis, StatusEmphasis::Success);
    EXPECT_EQ(bar.caption, u"Running...");
    EXPECT_EQ(bar.beeps, 0);
    // Sent at the same tick as the text before it: an error does not wait for any hold.
    output.ShowStatusText(u"Failed.", 18);
    EXPECT_EQ(bar.emphasis, StatusEmphasis::Error);
    EXPECT_EQ(bar.beeps, 1);
    bar.now += 3000; // past the hold of the red text
    bar.visible = false;
    output.ShowStatusText(u"Notice.", 24);
    EXPECT_EQ(bar.beeps, 1) << "no beep for a hidden status bar";
    // 56 is 24 plus 0x20, and the bar is still hidden, so the added bit alone accounts for the
    // second beep.
    output.ShowStatusText(u"<b>Notice.</b>", 56);
    EXPECT_EQ(bar.beeps, 2) << "markup beeps all the same";
    EXPECT_EQ(bar.emphasis, StatusEmphasis::Notice);
}

TEST(StatusText, ANewServerNoticeShowsABoxOnce)
{
    ScriptedPresenter presenter;
    RecordingStatusBar bar;
    StatusOutput output(bar, nullptr);
    const uint32_t flags = 0x68 | 0x10 | 0x80;
    output.ShowStatusText(u"<b>Version 15.05</b> is out.", flags);
    // Five seconds are well past the two-second hold, so the second call is not dropped for its
    // timing; the box stays away because this notice was shown before.
    bar.now += 5000;
    output.ShowStatusText(u"<b>Version 15.05</b> is out.", flags);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: New Update Notification"));
    EXPECT_EQ(presenter.dialogs[0].instruction,
              QStringLiteral("A new update notification is available:"));
    // The box gets the text with its tags taken out.
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("Version 15.05 is out."));
}

TEST(StatusBarItems, DocumentStateIsWrittenOnlyWhenItChanges)
{
    RecordingStatusBar bar;
    StatusOutput output(bar, nullptr);
    const StatusSnapshot snapshot = startedSnapshot();
    using Field = StatusBarPort::Field;
    output.UpdateStatusBar(StatusOutput::kChanged, true, false, snapshot);
    // The same call again must not write the field; the count of 1 below proves it.
    output.UpdateStatusBar(StatusOutput::kChanged, true, false, snapshot);
    EXPECT_EQ(bar.fields[Field::DocumentState], u"CHANGED");
    EXPECT_EQ(bar.fieldChanges[Field::DocumentState], 1);
    // kChanged names the state itself, while kChooseState leaves the choice to the two bools:
    // true, false gives UNCHANGED and false, true gives READ ONLY.
    output.UpdateStatusBar(StatusOutput::kChooseState, true, false, snapshot);
    EXPECT_EQ(bar.fields[Field::DocumentState], u"UNCHANGED");
    output.UpdateStatusBar(StatusOutput::kChooseState, false, true, snapshot);
    EXPECT_EQ(bar.fields[Field::DocumentState], u"READ ONLY");
    EXPECT_EQ(output.stateShown(), StatusOutput::kShowsReadOnly);
    output.UpdateStatusBar(StatusOutput::kDocumentState, true, false, snapshot);
    // The field held READ ONLY until now, so an empty value means it was really blanked and not
    // just left unwritten.
    EXPECT_EQ(bar.fields[Field::DocumentState], u"") << "no current document";
    EXPECT_EQ(output.stateShown(), 0u);
}

TEST(StatusBarItems, CaretAndInsertMode)
{
    RecordingStatusBar bar;
    StatusOutput output(bar, nullptr);
    StatusSnapshot snapshot = startedSnapshot();
    // Line and column count from zero in the snapshot and from one on the bar: 11 and 4 are shown
    // as "12: 5".
    snapshot.line = 11;
    snapshot.column = 4;
    snapshot.overwrite = true;
    using Field = StatusBarPort::Field;
    output.UpdateStatusBar(StatusOutput::kLocation | StatusOutput::kInsertMode, true, false,
                           snapshot);
    EXPECT_EQ(bar.fields[Field::Location], u"12: 5");
    EXPECT_EQ(bar.fields[Field::InsertMode], u"OVR");
    // Without a document in the view the location goes blank, but the insert mode is still
    // written.
    snapshot.viewHasDocument = false;
    snapshot.overwrite = false;
    output.UpdateStatusBar(StatusOutput::kLocation | StatusOutput::kInsertMode, true, false,
                           snapshot);
    EXPECT_EQ(bar.fields[Field::Location], u"");
    EXPECT_EQ(bar.fields[Field::InsertMode], u"INS");
    // The view has its document again, so the start-up state alone keeps the location blank.
    snapshot.started = false;
    snapshot.viewHasDocument = true;
    output.UpdateStatusBar(StatusOutput::kLocation, true, false, snapshot);
    EXPECT_EQ(bar.fields[Field::Location], u"") << "nothing before the start-up ends";
}

TEST(MessageBox, FlagsChooseTheBoxTheStatusAndTheResult)
{
    struct Case
    {
        uint32_t flags;
        uint32_t boxes;        // boxes shown
        int result;            // with the presenter answering IDYES
        StatusEmphasis status; // of the status text
        const char16_t *text;  // status text
    };
    // Rows that differ by one bit show what that bit does. 0x201 against 0x1: the added 0x200
    // drops the box and keeps the status text. 0x402 against 0x102, both with 0x2: the first
    // returns the presenter's answer and sets the status, the second returns 0 and leaves the
    // status text empty.
    const Case cases[] = {
        {0x201, 0, 0, StatusEmphasis::Error, u"content"},
        {0x1, 1, 0, StatusEmphasis::Error, u"content"},
        {0x4, 1, IDYES, StatusEmphasis::Plain, u"content"},
        {0x402, 1, IDYES, StatusEmphasis::Plain, u"content"},
        {0x102, 1, 0, StatusEmphasis::Plain, u""},
    };
    for (const Case &c : cases) {
        // The trace prints the flags in decimal, so a failure in the 0x402 row is reported as
        // 1026.
        SCOPED_TRACE(c.flags);
        ScriptedPresenter presenter;
        // Answering IDYES throughout shows which flags pass the answer on: the 0x1 row has a box
        // too, but returns 0.
        presenter.defaultResult = IDYES;
        RecordingStatusBar bar;
        StatusOutput output(bar, nullptr);
        EXPECT_EQ(output.ShowMessageBox(u"content", nullptr, nullptr, u"instruction", c.flags),
                  c.result);
        EXPECT_EQ(presenter.dialogs.size(), c.boxes);
        EXPECT_EQ(bar.text, c.text);
        // With no status text the emphasis would only be the recorder's initial Plain, so it is
        // not checked.
        if (*c.text) {
            EXPECT_EQ(bar.emphasis, c.status);
        }
    }
}

TEST(MessageBox, TypeFollowsTheFlags)
{
    struct Case
    {
        uint32_t flags;
        TaskDialogIcon icon;
        int buttons;
    };
    const Case cases[] = {
        {0x4, TaskDialogIcon::Question, 2},
        {0x2, TaskDialogIcon::Information, 1},
        {0x1, TaskDialogIcon::Error, 1},
        {0x0, TaskDialogIcon::None, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        ScriptedPresenter presenter;
        RecordingStatusBar bar;
        StatusOutput output(bar, nullptr);
        // The empty second argument gives the box the product name as its title.
        output.ShowMessageBox(u"content", u"", nullptr, nullptr, c.flags);
        ASSERT_EQ(presenter.dialogs.size(), 1u);
        EXPECT_EQ(presenter.dialogs[0].icon, c.icon);
        EXPECT_EQ(static_cast<int>(presenter.dialogs[0].buttons.size()), c.buttons);
        EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline Pro"));
    }
}

TEST(TitleText, FollowsTheDocument)
{
    struct Case
    {
        TitleDocument document;
        const char16_t *title;
    };
    // The change mark follows the path directly and the read-only mark comes last. An empty path
    // also drops the " - " before it, while the change mark stays.
    const Case cases[] = {
        {{u"[Untitled]", false, false}, u"Tessaline Pro v15.04 - [Untitled]"},
        {{u"/site/index.html", true, false}, u"Tessaline Pro v15.04 - /site/index.html**"},
        {{u"/site/index.html", false, true},
         u"Tessaline Pro v15.04 - /site/index.html - [READ-ONLY]"},
        {{u"/site/index.html", true, true},
         u"Tessaline Pro v15.04 - /site/index.html** - [READ-ONLY]"},
        {{u"", true, false}, u"Tessaline Pro v15.04**"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildTitleText(&c.document).view(), std::u16string_view(c.title));
    // Without a document only the product name and version remain.
    EXPECT_EQ(buildTitleText(nullptr).view(), u"Tessaline Pro v15.04");
}
