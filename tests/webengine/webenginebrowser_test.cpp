#include "webengine/webenginebrowser.h"

#include "support/eventwait.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

std::string readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// One engine over a profile in memory, in a window of its own.
class WebEngineBrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        browser = std::make_unique<WebEngineBrowser>(&window, QString());
        browser->view()->resize(400, 300);
        window.show();
    }
    void TearDown() override { browser.reset(); }
    // Loads the file and waits for the end of the load; false when it did not end well.
    bool loadFile(const std::string &path)
    {
        bool finished = false;
        bool ok = false;
        // The connection ends with this call: a later load must not write to its locals.
        QObject context;
        QObject::connect(browser.get(), &BrowserEngine::loadFinished, &context,
                         [&finished, &ok](bool success) {
                             finished = true;
                             ok = success;
                         });
        browser->load(QUrl::fromLocalFile(QString::fromStdString(path)));
        return runEventsUntil([&finished] { return finished; }) && ok;
    }

    TempFolder folder;
    QWidget window;
    std::unique_ptr<WebEngineBrowser> browser;
};

} // namespace

TEST_F(WebEngineBrowserTest, SavesThePagesBytesAsTheyCameNotAsScriptsChangedThem)
{
    const std::string bytes = "<html><body>  <p>caf\xc3\xa9 &amp; bytes</p>\n"
                              "<script>document.body.appendChild(document.createElement('hr'))"
                              "</script></body></html>\n";
    ASSERT_TRUE(loadFile(folder.write("page.html", bytes)));
    EXPECT_FALSE(browser->isBusy());
    EXPECT_EQ(browser->readyState(), BrowserState::kReadyComplete);

    const QString target = QString::fromStdString(folder.file("source.html"));
    bool finished = false;
    bool saved = false;
    ASSERT_EQ(browser->saveSource(target,
                                  [&finished, &saved](bool ok) {
                                      finished = true;
                                      saved = ok;
                                  }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&finished] { return finished; }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(readAll(target), bytes);
}

TEST_F(WebEngineBrowserTest, APagesCloseRequestIsReportedAndSilentModeKeepsAlertsAway)
{
    QSignalSpy closing(browser.get(), &BrowserEngine::closeRequested);
    browser->setSilent(true);
    // An alert in silent mode returns at once, so the close request after it comes.
    browser->load(QUrl::fromLocalFile(QString::fromStdString(folder.write(
        "close.html", "<html><body><p>x</p><script>alert('hello'); window.close();</script>"
                      "</body></html>\n"))));
    EXPECT_TRUE(runEventsUntil([&closing] { return !closing.isEmpty(); }));
    EXPECT_TRUE(browser->isSilent());
}

// A refresh followed by a save of the page, as the preview does after the document was saved:
// the engine is busy from the refresh on, so the save waits for the new page instead of
// cancelling its load.
TEST_F(WebEngineBrowserTest, ARefreshIsBusyUntilItsPageLoadedAndTheSaveThenHoldsTheNewBytes)
{
    const std::string path = folder.write("page.html", "<p>old</p>\n");
    ASSERT_TRUE(loadFile(path));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    folder.write("page.html", "<p>new</p>\n");
    QSignalSpy finished(browser.get(), &BrowserEngine::loadFinished);
    browser->reload();
    EXPECT_TRUE(browser->isBusy());
    EXPECT_NE(browser->readyState(), BrowserState::kReadyComplete);
    ASSERT_TRUE(runEventsUntil([this] { return !browser->isBusy(); }));
    ASSERT_EQ(finished.size(), 1);

    // A name without an extension is kept as it is (the engine would add ".html").
    const QString target = QString::fromStdString(folder.file("~source"));
    bool saved = false;
    ASSERT_EQ(browser->saveSource(target, [&saved](bool ok) { saved = ok; }),
              BrowserEngine::SaveStart::Started);
    ASSERT_TRUE(runEventsUntil([&saved] { return saved; }));
    EXPECT_EQ(readAll(target), "<p>new</p>\n");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".html")));

    // Stopped before it began, a refresh leaves the engine idle, not busy for ever.
    browser->reload();
    browser->stop();
    EXPECT_FALSE(browser->isBusy());
    EXPECT_EQ(browser->readyState(), BrowserState::kReadyComplete);
}
