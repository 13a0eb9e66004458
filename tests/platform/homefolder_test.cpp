#include "platform/homefolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// HOME as a case sets it, and as it was again at the end.
class HomeScope
{
public:
    explicit HomeScope(const char *value)
    {
        if (const char *was = std::getenv("HOME"))
            m_was = was;
        if (value != nullptr)
            ::setenv("HOME", value, 1);
        else
            ::unsetenv("HOME");
    }
    ~HomeScope()
    {
        if (m_was)
            ::setenv("HOME", m_was->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    HomeScope(const HomeScope &) = delete;
    HomeScope &operator=(const HomeScope &) = delete;

private:
    std::optional<std::string> m_was;
};

} // namespace

// Without HOME (a service started with an empty environment) the home folder was taken to be
// the root folder, and the report went to "//.local/share".
TEST(HomeFolder, IsHomeWhenItNamesAFolderElseTheUserDatabasesOne)
{
    const passwd *entry = ::getpwuid(::getuid());
    const bool named = entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/';
    const std::string listed = named ? entry->pw_dir : "";
    struct Case
    {
        const char *home; // null: not set
        std::string folder;
    };
    const Case cases[] = {
        {"/srv/home/web", "/srv/home/web"},
        {nullptr, listed},
        {"", listed},
        {"relative/home", listed},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.home != nullptr ? test.home : "(not set)");
        HomeScope home(test.home);
        EXPECT_EQ(homeFolder(), test.folder);
    }
}
