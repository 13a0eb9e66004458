#pragma once

#include <string>

// Creates the folder and any missing parents (new ones with mode 0700).
[[nodiscard]] bool makeFolders(const std::string &path, std::u16string &error);

// The C library's text for an errno value, in UTF-16, the same under every locale.
std::u16string errnoText(int error);
