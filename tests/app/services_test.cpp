/*
 * Checks that constructing a recording fake registers it behind a global accessor, that the main
 * window accessor falls back to its former value when a fake is destroyed, and that the fakes log
 * calls as text and answer from public fields. The remaining tests convert single texts and string
 * lists between the program's own string classes and Qt's, in both directions. The fakes need no
 * explicit registration, so a test calls through the accessor and reads the outcome from its local
 * object.
 */
#include "app/qstringadapter.h"
#include "appfakes/recordingservices.h"

#include <gtest/gtest.h>

TEST(ServiceRegistration, NullUntilRegisteredAndRestoredAfterTheScope)
{
    EXPECT_EQ(mainWindowServices(), nullptr);
    EXPECT_EQ(resultsServices(), nullptr);
    EXPECT_EQ(scriptServices(), nullptr);
    EXPECT_EQ(batchWizardServices(), nullptr);
    EXPECT_EQ(batchJobServices(), nullptr);
    {
        RecordingMainWindow outer;
        EXPECT_EQ(mainWindowServices(), &outer);
        {
            // Registrations nest: the inner fake hides the outer one, and its destructor brings
            // the outer one back instead of null.
            RecordingMainWindow inner;
            EXPECT_EQ(mainWindowServices(), &inner);
        }
        EXPECT_EQ(mainWindowServices(), &outer);
    }
    EXPECT_EQ(mainWindowServices(), nullptr);
}

TEST(RecordingServices, RecordCallsAndAnswerAsSet)
{
    RecordingMainWindow window;
    window.closeAllFilesResult = 1;
    mainWindowServices()->ShowStatusText(u"Quit signal received.", 8);
    EXPECT_EQ(mainWindowServices()->CloseALLFiles(24), 1);
    // The log spells null arguments as null and writes numbers in decimal: 0x201 is 2 * 256 + 1 =
    // 513.
    mainWindowServices()->ShowMessageBox(u"t", nullptr, nullptr, nullptr, 0x201);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowStatusText(Quit signal received.,8)",
                                                      "CloseALLFiles(24)",
                                                      "ShowMessageBox(t,null,null,null,513)"}));

    RecordingBatchWizard wizard;
    wizard.busy = true;
    ASSERT_TRUE(batchWizardServices()->isBusy());
    batchWizardServices()->pendingCommands().addStringEx2(u"-Quit", StringArrayStoreW::kPtrText,
                                                          nullptr, StringArrayStoreW::kAppend);
    EXPECT_EQ(wizard.pending.getInArray(), 1u);
    EXPECT_FALSE(batchWizardServices()->openListOptionFlags().has_value());

    RecordingBatchJob job;
    EXPECT_TRUE(batchJobServices()->isMessageLevelShown(nullptr, 1));
    EXPECT_FALSE(batchJobServices()->isMessageLevelShown(nullptr, 2));
    batchJobServices()->countRefusedMediaType(nullptr);
    EXPECT_EQ(job.refusedMediaTypes, 1);

    RecordingResults results;
    results.startLinkCheckResult = 2;
    EXPECT_EQ(resultsServices()->StartLinkCheck(4), 2);
    EXPECT_EQ(results.calls.back(), "StartLinkCheck(4)");

    RecordingScript script;
    int index = -1;
    EXPECT_FALSE(
        scriptServices()->findKey(*reinterpret_cast<VariableStore *>(&index), index, u"k", 1));
}

TEST(QStringAdapter, CopiesBothWays)
{
    StrStoreW text(u"Gr\u00fc\u00dfe \U0001F600");
    QString q = toQString(text);
    // The literal is split before the e because a hex escape takes every hex digit that follows,
    // so \x9f and e would merge into one escape.
    EXPECT_EQ(q, QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                   "e \xf0\x9f\x98\x80"));
    text.setString(u"changed");
    // Eight UTF-16 units: five letters, a space and a surrogate pair for the emoji. The new text
    // "changed" has seven.
    EXPECT_EQ(q.size(), 8); // the QString kept its own copy

    StrStoreW back = toStrStoreW(q);
    EXPECT_EQ(back.view(), std::u16string_view(u"Gr\u00fc\u00dfe \U0001F600"));
    q[0] = QLatin1Char('X');
    EXPECT_EQ(back.view().front(), u'G');

    assignQString(back, QString());
    EXPECT_TRUE(back.isEmpty());
    EXPECT_TRUE(toQString(static_cast<const char16_t *>(nullptr)).isEmpty());
}

TEST(QStringAdapter, StringListsBothWays)
{
    StringArrayStoreW list;
    // The empty entry and the repeated "one" must both survive, hence a count of 4.
    appendQStringList(list, QStringList{"one", "", "one", QString::fromUtf8("dr\xc3\xa9i")});
    EXPECT_EQ(list.getInArray(), 4u);
    EXPECT_EQ(toQStringList(list),
              (QStringList{"one", "", "one", QString::fromUtf8("dr\xc3\xa9i")}));
    EXPECT_TRUE(toQStringList(StringArrayStoreW()).isEmpty());
}
