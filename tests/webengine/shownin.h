#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files the preview's folder shows the engine now (its links, followed: in this process
// they lead to the files held). The empty folders a style sheet's link lay in go on a thread of
// their own, after the link: a walk that meets one going walks again. None in a folder gone.
inline std::vector<std::string> shownIn(const std::string &folder)
{
    for (int walk = 1;; ++walk) {
        try {
            std::vector<std::string> shown;
            for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    shown.push_back(entry.path().string());
            return shown;
        } catch (const std::filesystem::filesystem_error &) {
            std::error_code error;
            if (!std::filesystem::exists(folder, error) && !error)
                return {}; // the folder went with its engine
            if (walk == 100)
                throw;
        }
    }
}
