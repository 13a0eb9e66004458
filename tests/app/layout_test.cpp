#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include "testpaths.h"

// The README's layout table names only folders that are there.
TEST(ReadmeLayout, NamesOnlyFoldersThatExist)
{
    const std::filesystem::path root(TESSALINE_SOURCE_DIR);
    std::ifstream readme(root / "README.md");
    ASSERT_TRUE(readme.is_open());
    // A row names a folder as "| `path/` |"; rows with placeholders ("<...>") are skipped.
    const std::string open = "| `", close = "/` |";
    std::string line;
    int rows = 0;
    while (std::getline(readme, line)) {
        if (line.rfind(open, 0) != 0)
            continue;
        const std::size_t end = line.find(close, open.size());
        if (end == std::string::npos)
            continue;
        const std::string folder = line.substr(open.size(), end - open.size());
        if (folder.empty() || folder.find_first_of("`<") != std::string::npos)
            continue;
        ++rows;
        EXPECT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
    }
    EXPECT_GT(rows, 3);
}

// Folders of the sources that the table left out (src/results/, src/webengine/,
// src/batchwizard/): every folder of src/ has its row.
TEST(ReadmeLayout, HasARowForEveryFolderOfTheSources)
{
    const std::filesystem::path root(TESSALINE_SOURCE_DIR);
    std::ifstream readme(root / "README.md");
    ASSERT_TRUE(readme.is_open());
    std::set<std::string> named;
    std::string line;
    while (std::getline(readme, line)) {
        const std::string open = "| `src/";
        if (line.rfind(open, 0) != 0)
            continue;
        const std::size_t end = line.find("/`", open.size());
        if (end != std::string::npos)
            named.insert(line.substr(open.size(), end - open.size()));
    }
    for (const auto &entry : std::filesystem::directory_iterator(root / "src")) {
        if (entry.is_directory()) {
            EXPECT_TRUE(named.contains(entry.path().filename().string()))
                << "no row for src/" << entry.path().filename().string() << "/";
        }
    }
}
