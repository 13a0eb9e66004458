#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// An index file of the Encoding Standard (data/encoding): its pointers and code points, the
// header lines ('#') aside. Empty when the file cannot be read.
inline std::map<uint32_t, char32_t> readEncodingIndexFile(const std::string &path)
{
    std::ifstream file(path);
    std::map<uint32_t, char32_t> index;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        uint32_t pointer = 0;
        std::string codePoint;
        if (fields >> pointer >> codePoint)
            index[pointer] = static_cast<char32_t>(std::stoul(codePoint, nullptr, 16));
    }
    return index;
}
