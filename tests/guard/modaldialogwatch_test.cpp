#include "testguard/modaldialogwatch.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <gtest/gtest-spi.h>

namespace {

int g_unansweredResult = -1;

// The only dialog of the test programs that nobody answers.
void runUnansweredDialog()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Nobody answers this"));
    g_unansweredResult = dialog.exec();
}

} // namespace

TEST(ModalDialogWatchTest, ADialogNobodyAnswersFailsTheTestWithItsTitleAndEnds)
{
    QElapsedTimer waited;
    waited.start();
    EXPECT_NONFATAL_FAILURE(runUnansweredDialog(), "\"Nobody answers this\"");
    EXPECT_EQ(g_unansweredResult, QDialog::Rejected);
    EXPECT_LT(waited.elapsed(), 60000) << "ended long after its grace time";
}

// A dialog the test answers from a timer set before exec() is the test's own business.
TEST(ModalDialogWatchTest, ADialogTheTestAnswersIsLeftToIt)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Answered"));
    QTimer::singleShot(50, &dialog, &QDialog::accept);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}
