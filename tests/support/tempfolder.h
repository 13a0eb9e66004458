#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// A private folder under the system temp folder, removed with its contents at
// scope end.
class TempFolder
{
public:
    // Private: in the test run's own temporary folder. Everyone: every user of the machine
    // may reach it and read what it holds (in /tmp, mode 0755), as files a page may link to
    // from anywhere must be.
    enum class Readers { Private, Everyone };

    explicit TempFolder(Readers readers = Readers::Private)
    {
        const std::filesystem::path base = readers == Readers::Everyone
                                               ? std::filesystem::path("/tmp")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = base / "tessaline-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        if (readers == Readers::Everyone)
            std::filesystem::permissions(m_path, std::filesystem::perms(0755));
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

    // Writes bytes to a file of the folder (making the folders on its way) and returns its
    // path.
    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string target = file(name);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
        std::ofstream out(target, std::ios::binary);
        out << bytes;
        return target;
    }

    static std::string read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
