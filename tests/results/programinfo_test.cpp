/*
 * Checks the program information text, first as built from given values and then as the menu
 * command puts it on the clipboard. The first test compares the complete text, so a label that is
 * added, dropped or moved makes it fail. The second checks only the parts that do not depend on
 * the machine or the time.
 */
#include "resultsfixture.h"

#include "app/qstringadapter.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "results/programinfo.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Fixed values, so the expected text can be written out in full. The speller version and the
// update fields are left unset, and the first test fills them in later to bring up the optional
// lines.
ProgramInfoValues sampleValues()
{
    ProgramInfoValues values;
    values.platform.setString(u"Linux");
    values.libraryVersion.setString(u"15.0401");
    values.date.setString(u"Sunday, 13 December 2026");
    values.time.setString(u"10:20:00");
    values.dialogVersion.setString(u"6.4.2");
    values.connection.setString(u"LAN");
    values.computerName.setString(u"desk");
    values.systemName.setString(u"Debian GNU/Linux 12");
    values.pixelsPerInch = 120;
    values.appDataFolder.setString(u"/home/u/.local/share/Brindlecote/Tessaline/15.0");
    values.installFolder.setString(u"/opt/tessaline");
    values.tempFolder.setString(u"/tmp/tessaline-1000");
    values.messageWindowName.setString(u"Vyx Editor Message Window");
    values.browserSourceFile.setString(u"/tmp/tessaline-1000/~vyx_WBSource");
    return values;
}

} // namespace

TEST(ProgramInfo, LabelsInTheirOrder)
{
    // The expected text is cut in two where the optional "Addict" line goes. Without a speller
    // version the tail follows directly. The tail stops after the last label, so that each case
    // can add its own ending. "DOC FOLDER" shows that an empty value keeps its line.
    const std::u16string head = u"PROGRAM NAME: Tessaline Professional\n"
                                u"VERSIONSTRING: 15.04\n"
                                u"VERSIONINTERNALSTRING: 15.0401\n"
                                u"PLATFORM: Linux\n"
                                u"DLLVERSIONSTRING: 15.0401\n"
                                u"DATE: Sunday, 13 December 2026\n"
                                u"TIME: 10:20:00\n"
                                u"EUREKALOG: NO\n"
                                u"PORTABLE MODE: NOT AVAILABLE\n"
                                u"TAdvTaskDialog: v6.4.2\n";
    const std::u16string tail = u"WebConnectionType: LAN\n"
                                u"ComputerName: desk\n"
                                u"OSName: Debian GNU/Linux 12\n"
                                u"PixelsPerInch: 120\n"
                                u"\n--- ADVANCED ---\n"
                                u"APP DATA FOLDER: /home/u/.local/share/Brindlecote/Tessaline/15.0\n"
                                u"DOC FOLDER: \n"
                                u"INSTALL FOLDER: /opt/tessaline\n"
                                u"WINDOWS TEMP FOLDER: /tmp/tessaline-1000\n"
                                u"MESSAGEWINDOWNAME: Vyx Editor Message Window\n"
                                u"WB SOURCE FILENAME: /tmp/tessaline-1000/~vyx_WBSource\n"
                                u"ISUPDATEREADYTOINSTALL: ";
    ProgramInfoValues values = sampleValues();
    EXPECT_EQ(programInfoText(values).view(), head + tail + u"false\n");

    values.spellerVersion.setString(u"1.7.1");
    // Turns the last value from "false" to "true" and adds the file name as a further line. The
    // speller version 1.7.1 appears as "v1.7.1" between head and tail.
    values.updateReady = true;
    values.updateFileName.setString(u"/home/u/updates/setup-15.05.run");
    EXPECT_EQ(programInfoText(values).view(),
              head + u"Addict: v1.7.1\n" + tail +
                  u"true\nUPDATEFILENAME: /home/u/updates/setup-15.05.run\n");
}

TEST_F(ResultsWindowTest, CopyProgramInfoFillsTheClipboard)
{
    // A caption of its own proves that the command reads the name from the runtime when it runs,
    // since the copied text must contain "Second Editor".
    StrStoreW *caption = new StrStoreW(u"Second Editor");
    std::swap(caption, prg->runtime->messageWindowCaption);
    ASSERT_TRUE(form->router().run(ActionId::HelpCopyProgramInfo));
    std::swap(caption, prg->runtime->messageWindowCaption);
    delete prg->runtime->messageWindowCaption;
    prg->runtime->messageWindowCaption = caption;

    const QString text = QGuiApplication::clipboard()->text();
    // Only the start, the caption line and the end are compared, because the date, folders and
    // system name differ between runs and machines.
    EXPECT_TRUE(text.startsWith(QStringLiteral("PROGRAM NAME: Tessaline Professional\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMESSAGEWINDOWNAME: Second Editor\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("ISUPDATEREADYTOINSTALL: false\n")));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Information Copied"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Program information has been copied."));
}
