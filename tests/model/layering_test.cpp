#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

// The model runs in tests and in the batch engine without a screen: it reaches windows only
// through the core's service interfaces and never includes widget or editor-control headers.
TEST(ModelLayering, IncludesNoWidgetsAndNoEditorControl)
{
    const std::filesystem::path model = std::filesystem::path(TESSALINE_SOURCE_DIR) / "src/model";
    const std::regex forbidden(
        R"re(#include\s*[<"](QtWidgets|QtGui|Qsci|qsci|QWidget|QApplication|QGui|Q[A-Za-z]*(Edit|View|Widget|Dialog|Box|Window)\b))re");
    int filesRead = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(model)) {
        const std::filesystem::path path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        ++filesRead;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            EXPECT_FALSE(std::regex_search(line, forbidden)) << path.string() << ": " << line;
    }
    EXPECT_GT(filesRead, 0);
}
