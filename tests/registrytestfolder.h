#pragma once

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh temporary folder that holds the registry files of one test.
class RegistryTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "regtest.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // A suite may run with a registry folder of its own; it comes back after the test.
        if (const char *previous = ::getenv("TESSALINE_REGISTRY_DIR"))
            m_previousFolder = previous;
        ::setenv("TESSALINE_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_previousFolder.empty())
            ::unsetenv("TESSALINE_REGISTRY_DIR");
        else
            ::setenv("TESSALINE_REGISTRY_DIR", m_previousFolder.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string path(const std::string &name) const { return m_folder + "/" + name; }
    void writeFile(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string readFile(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A value of the user's key, read without any fallback.
    static std::optional<RegistryValue> storedValue(std::u16string_view key,
                                                    std::u16string_view name)
    {
        Registry registry(kKeyRead);
        if (!registry.openKeyReadOnly(key))
            return std::nullopt;
        return registry.readValue(name);
    }
    static void storeValue(std::u16string_view key, std::u16string_view name,
                           const RegistryValue &value)
    {
        Registry registry;
        ASSERT_TRUE(registry.openKey(key, true));
        registry.writeValue(name, value);
        ASSERT_TRUE(registry.closeKey());
    }

    std::string m_folder;
    std::string m_previousFolder;
};
