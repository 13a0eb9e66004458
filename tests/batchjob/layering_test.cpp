#include "support/includescan.h"

#include <gtest/gtest.h>
#include "testpaths.h"

namespace {

// The folders of the windows, which sit above the batch core.
bool isWindowLayer(std::string_view header)
{
    for (std::string_view folder : {"editor/", "mainwindow/", "results/", "batchwizard/",
                                    "inserterbars/", "app/ui/", "app/windows/"})
        if (header.substr(0, folder.size()) == folder)
            return true;
    return false;
}

} // namespace

// A batch run works without a display: the core includes no widget, GUI, editor, main
// window or results header, so the headless command can run it under a core application.
TEST(BatchJobLayering, IncludesNoWindowHeaders)
{
    const std::vector<IncludeLine> includes =
        includesUnder(std::filesystem::path(TESSALINE_SOURCE_DIR) / "src/batchjob");
    for (const IncludeLine &include : includes) {
        EXPECT_FALSE(isWindowHeader(include.header)) << include.file << ": " << include.header;
        EXPECT_FALSE(isWindowLayer(include.header)) << include.file << ": " << include.header;
    }
    EXPECT_FALSE(includes.empty());
}

TEST(BatchJobLayering, RecognisesTheWindowLayers)
{
    for (const char *header :
         {"editor/editdocumentview.h", "mainwindow/tvyxqeform.h", "results/resultswindow.h",
          "batchwizard/batchwizardform.h", "app/ui/taskdialog.h"})
        EXPECT_TRUE(isWindowLayer(header)) << header;
    for (const char *header : {"model/fileinfoclass.h", "app/prgclass.h", "foundation/qvurl.h"})
        EXPECT_FALSE(isWindowLayer(header)) << header;
}
