/*
 * Guards the layering of src/app by reading its sources as text and comparing their includes with
 * a table of which room may use which. A room is a folder named in the table, and files whose
 * folder is not in it are passed over. A new dependency between rooms fails here until the table
 * allows it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include "testpaths.h"

namespace {

// Which rooms of the core each room may include; the top of src/app is open to all.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"services", {}},
    {"ui", {"services"}},
    {"spelling", {"services"}},
    {"settings", {"ui"}},
    {"bridge", {"services", "ui", "spelling", "settings"}},
    {"windows", {"services", "ui"}},
    {"desktop", {"services", "ui", "settings", "bridge"}},
    {"update", {"services", "settings"}},
    {"startup",
     {"services", "ui", "spelling", "settings", "bridge", "windows", "desktop", "update"}},
};

} // namespace

TEST(AppRooms, IncludeOnlyTheRoomsTheyMayUse)
{
    const std::filesystem::path app = std::filesystem::path(TESSALINE_SOURCE_DIR) / "src/app";
    // Matched from the first column, so an indented include is not seen.
    const std::string include = "#include \"app/";
    int filesRead = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(app)) {
        const std::filesystem::path path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        const std::string room = path.parent_path().filename().string();
        const auto allowed = kAllowed.find(room);
        if (allowed == kAllowed.end())
            continue; // the top of the core
        ++filesRead;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(include, 0) != 0)
                continue;
            const std::size_t start = include.size();
            const std::size_t slash = line.find('/', start);
            // No slash before the closing quote means no room is named: "app/prgclass.h" is
            // skipped, while "app/ui/x.h" gives "ui".
            if (slash == std::string::npos || line.find('"', start) < slash)
                continue; // a header at the top of the core
            const std::string used = line.substr(start, slash - start);
            // A room may always include its own headers, so the table does not list that.
            EXPECT_TRUE(used == room || allowed->second.count(used))
                << path.string() << " includes the room " << used;
        }
    }
    // Without this, a wrong source path or renamed folders would let the test pass having read
    // nothing.
    EXPECT_GT(filesRead, 0);
}
