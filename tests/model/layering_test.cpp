#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A header of the widget or GUI modules or of the editor control.
bool isWindowHeader(std::string_view header)
{
    for (std::string_view prefix : {"QtWidgets", "QtGui", "Qsci", "qsci"})
        if (header.substr(0, prefix.size()) == prefix)
            return true;
    if (header == "QApplication" || header == "QGuiApplication" || header == "QColor" ||
        header == "QFont" || header == "QPainter" || header == "QIcon" || header == "QAction")
        return true;
    if (header.empty() || header[0] != 'Q')
        return false;
    for (std::string_view suffix : {"Edit", "View", "Widget", "Dialog", "Box", "Window", "Bar"})
        if (endsWith(header, suffix))
            return true;
    return false;
}

} // namespace

// The model runs in tests and in the batch engine without a screen: it reaches windows only
// through the core's service interfaces and never includes widget or editor-control headers.
TEST(ModelLayering, IncludesNoWidgetsAndNoEditorControl)
{
    const std::filesystem::path model = std::filesystem::path(TESSALINE_SOURCE_DIR) / "src/model";
    int filesRead = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(model)) {
        const std::filesystem::path path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        ++filesRead;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include", 0) != 0)
                continue;
            const size_t open = line.find_first_of("<\"");
            const size_t close = line.find_first_of(">\"", open + 1);
            if (open == std::string::npos || close == std::string::npos)
                continue;
            const std::string header = line.substr(open + 1, close - open - 1);
            EXPECT_FALSE(isWindowHeader(header)) << path.string() << ": " << line;
        }
    }
    EXPECT_GT(filesRead, 0);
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
