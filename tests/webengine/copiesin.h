#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The copies lying in a folder of the preview's copies (the folder where they are written
// before they are moved in aside). The empty folders a style sheet's copy lay in go on a thread
// of their own, after the copy: a walk that meets one going walks again. None in a folder gone.
inline std::vector<std::string> copiesIn(const std::string &folder)
{
    for (int walk = 1;; ++walk) {
        try {
            std::vector<std::string> copies;
            for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && entry.path().parent_path().filename() != "making")
                    copies.push_back(entry.path().string());
            return copies;
        } catch (const std::filesystem::filesystem_error &) {
            std::error_code error;
            if (!std::filesystem::exists(folder, error) && !error)
                return {}; // the folder went with its engine
            if (walk == 100)
                throw;
        }
    }
}
