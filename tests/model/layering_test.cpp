#include "support/includescan.h"

#include <gtest/gtest.h>
#include "testpaths.h"

// The model runs in tests and in the batch engine without a screen: it reaches windows only
// through the core's service interfaces and never includes widget or editor-control headers.
TEST(ModelLayering, IncludesNoWidgetsAndNoEditorControl)
{
    const std::vector<IncludeLine> includes =
        includesUnder(std::filesystem::path(TESSALINE_SOURCE_DIR) / "src/model");
    for (const IncludeLine &include : includes)
        EXPECT_FALSE(isWindowHeader(include.header)) << include.file << ": " << include.header;
    EXPECT_FALSE(includes.empty());
}

TEST(ModelLayering, RecognisesWindowHeaders)
{
    for (const char *header : {"QWidget", "QtWidgets/QWidget", "Qsci/qsciscintilla.h", "QTabBar",
                               "QMessageBox", "QMainWindow", "QPlainTextEdit"})
        EXPECT_TRUE(isWindowHeader(header)) << header;
    for (const char *header : {"QObject", "QPointer", "QTimer", "QString", "QByteArray",
                               "model/editdocument.h", "QCoreApplication"})
        EXPECT_FALSE(isWindowHeader(header)) << header;
}
