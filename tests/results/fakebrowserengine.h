#pragma once

#include "results/browserengine.h"

#include <QFile>
#include <QWidget>

#include <functional>

// A scripted browser engine: loads finish when the test says (or at once), saving the source
// copies the local file the page shows, and busy, ready and the save's outcome are set by hand.
class FakeBrowserEngine : public BrowserEngine
{
public:
    explicit FakeBrowserEngine(QWidget *parent) : m_view(new QWidget(parent)) {}
    ~FakeBrowserEngine() override { delete m_view; }

    QWidget *view() override { return m_view; }
    QUrl url() const override { return shown; }
    void load(const QUrl &url) override
    {
        loads << url;
        shown = url;
        busy = !finishLoadsAtOnce;
        ready = finishLoadsAtOnce ? kReadyComplete : 1;
        if (finishLoadsAtOnce)
            emit loadFinished(true);
    }
    void reload() override { ++reloads; }
    void back() override { ++backs; }
    void forward() override { ++forwards; }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    SaveStart saveSource(const QString &path, std::function<void(bool)> done) override
    {
        ++saves;
        if (saveStart != SaveStart::Started)
            return saveStart;
        if (!finishSaves)
            return SaveStart::Started; // never reports
        QFile::remove(path);
        const bool copied = QFile::copy(shown.toLocalFile(), path);
        done(copied);
        return SaveStart::Started;
    }
    void findText(const QString &text) override { found = text; }
    bool print() override { return false; }
    void setSilent(bool on) override { silent = on; }
    bool isSilent() const override { return silent; }
    bool isBusy() const override { return busy; }
    void stop() override
    {
        ++stops;
        if (stopClearsBusy)
            busy = false;
    }
    int readyState() const override { return ready; }

    // Ends the load under way as the engine would.
    void finishLoad(bool ok = true)
    {
        busy = false;
        ready = kReadyComplete;
        emit loadFinished(ok);
    }
    void requestClose() { emit closeRequested(); }

    QList<QUrl> loads;
    QUrl shown;
    bool busy = false;
    int ready = kReadyComplete;
    bool finishLoadsAtOnce = false;
    bool finishSaves = true;
    SaveStart saveStart = SaveStart::Started;
    bool silent = false;
    bool stopClearsBusy = true;
    QString found;
    int reloads = 0, backs = 0, forwards = 0, saves = 0, stops = 0;

private:
    QWidget *m_view;
};
