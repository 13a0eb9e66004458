/*
 * Walks a source tree for the headers its files include, and tells by name which headers belong to
 * windowed code. includesUnder() yields the header text in the form isWindowHeader() takes. Both
 * go by text alone: nothing is preprocessed, so an include inside an inactive #if counts too.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// Reads the #include lines of a source folder, for tests that hold a library to its layer.
struct IncludeLine
{
    std::string file;   // the source file
    std::string header; // as written between <> or ""
};

inline std::vector<IncludeLine> includesUnder(const std::filesystem::path &folder)
{
    std::vector<IncludeLine> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::filesystem::path path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include", 0) != 0)
                continue;
            const size_t open = line.find_first_of("<\"");
            // Without an opening mark, open + 1 wraps to 0 and the search stays valid; the check
            // below then drops the line, as it does for an include of a macro.
            const size_t close = line.find_first_of(">\"", open + 1);
            if (open == std::string::npos || close == std::string::npos)
                continue;
            // For #include "app/a.h", open is 9 and close is 17, so the 7 characters from 10 are
            // kept.
            found.push_back({path.string(), line.substr(open + 1, close - open - 1)});
        }
    }
    return found;
}

// A header of the widget or GUI modules or of the editor control.
inline bool isWindowHeader(std::string_view header)
{
    auto endsWith = [](std::string_view text, std::string_view suffix) {
        return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
    };
    for (std::string_view prefix : {"QtWidgets", "QtGui", "Qsci", "qsci"})
        if (header.substr(0, prefix.size()) == prefix)
            return true;
    if (header == "QApplication" || header == "QGuiApplication" || header == "QColor" ||
        header == "QFont" || header == "QPainter" || header == "QIcon" || header == "QAction")
        return true;
    // The suffixes below are tried only on names that start with Q: QLineEdit matches by Edit,
    // while ui/FindDialog stops here.
    if (header.empty() || header[0] != 'Q')
        return false;
    for (std::string_view suffix : {"Edit", "View", "Widget", "Dialog", "Box", "Window", "Bar"})
        if (endsWith(header, suffix))
            return true;
    return false;
}
