#include "vyxlibrary.h"

#include "support/changedfilelimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Puts a folder first on PATH, and PATH back when it goes.
class FolderFirstOnPath
{
public:
    explicit FolderFirstOnPath(const std::string &folder)
    {
        const char *path = std::getenv("PATH");
        m_had = path != nullptr;
        m_path = m_had ? path : "";
        ::setenv("PATH", (folder + ":" + m_path).c_str(), 1);
    }
    ~FolderFirstOnPath()
    {
        if (m_had)
            ::setenv("PATH", m_path.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    FolderFirstOnPath(const FolderFirstOnPath &) = delete;
    FolderFirstOnPath &operator=(const FolderFirstOnPath &) = delete;

private:
    std::string m_path;
    bool m_had = false;
};

} // namespace

// The library is loaded as the editor starts; the browser engine raises the editor's soft
// open-file limit once a page loads, and the desktop's opener the library started for an
// address or a report got the raised one.
TEST(DisplayHelp, OpenerGetsTheFileLimitTheProgramStartedWith)
{
    ASSERT_NE(vyxLib().VyxDisplayHelpW, nullptr);
    FileLimitProbe probe;
    const std::string report = probe.folder.write("report.html", "<p>r</p>\n");
    struct Case
    {
        std::u16string target;
        int32_t flags;
    };
    const Case cases[] = {
        {u"https://example.com/a", 0},
        {utf8ToUtf16(report), vyx::kHelpOpenWithProgram},
    };
    probe.script("xdg-open");
    const FolderFirstOnPath path(probe.folder.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.target));
        std::remove(probe.output().c_str());
        const ChangedFileLimit limit;
        ASSERT_NE(limit.changed(), limit.started());
        // The opener is waited for: what it wrote is there when the call returns.
        EXPECT_EQ(vyxLib().VyxDisplayHelpW(0, vyx::kHelpOpenAddress, c.target.c_str(), c.flags), 0);
        EXPECT_EQ(TempFolder::read(probe.output()), limit.started());
    }
}
