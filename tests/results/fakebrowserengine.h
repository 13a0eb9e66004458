/*
 * Stands in for a browser engine, so that a test can steer loads and saves by hand and count what
 * was asked of it. Both ways of loading end in load(), which records the address and makes it the
 * page shown; loadFinished then comes at once or from finishLoad(). saveSource() writes what
 * shownBytes() picks for that address. The public fields are both the script a test sets
 * beforehand and the record it reads afterwards.
 */
#pragma once

#include "results/browserengine.h"

#include <QFile>
#include <QWidget>

#include <functional>

// A scripted browser engine: loads finish when the test says (or at once), saving the source
// writes the bytes the page shows (the text given for its address, else its local file's), and
// busy, ready and the save's outcome are set by hand.
class FakeBrowserEngine : public BrowserEngine
{
public:
    explicit FakeBrowserEngine(QWidget *parent) : m_view(new QWidget(parent)) {}
    // The view also has a parent widget. Deleting it here takes it off the parent's list of
    // children, so the engine has to be destroyed before that parent.
    ~FakeBrowserEngine() override { delete m_view; }

    QWidget *view() override { return m_view; }
    QUrl url() const override { return shown; }
    void load(const QUrl &url) override
    {
        loads << url;
        shown = url;
        // busy and ready are settled before the signal goes out, so a slot that asks for them sees
        // the finished state.
        busy = !finishLoadsAtOnce;
        ready = finishLoadsAtOnce ? kReadyComplete : 1;
        if (finishLoadsAtOnce)
            emit loadFinished(true);
    }
    void setLocalPage(const QUrl &address, const QByteArray &bytes,
                      const QByteArray &mimeType) override
    {
        // Only stores the page. It counts as shown once load() is called with the same address.
        localPage = address;
        localBytes = bytes;
        localType = mimeType;
    }
    void loadWebPage(const QUrl &address, const QByteArray &bytes,
                     const QByteArray &mimeType) override
    {
        // The bytes are stored before load(), which may emit loadFinished at once to a slot that
        // saves the page. Only the newest page's bytes are kept.
        webPages << address;
        webBytes = bytes;
        webType = mimeType;
        load(address);
    }
    void reload() override { ++reloads; }
    void back() override { ++backs; }
    void forward() override { ++forwards; }
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    SaveStart saveSource(const QString &path, std::function<void(bool)> done) override
    {
        // Refused saves are counted too. With any saveStart but Started, done is not called;
        // otherwise finishSaves decides whether it is called, and that happens before this method
        // returns.
        ++saves;
        if (saveStart != SaveStart::Started)
            return saveStart;
        if (!finishSaves)
            return SaveStart::Started; // never reports
        QFile::remove(path);
        QFile target(path);
        const QByteArray bytes = shownBytes();
        // Reports true only when the file opened and write() took every byte; an empty page passes
        // as 0 == 0.
        done(target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size());
        return SaveStart::Started;
    }
    // The bytes the page shown holds.
    QByteArray shownBytes() const
    {
        if (!localPage.isEmpty() && shown == localPage)
            return localBytes;
        // back() must not be called on an empty list, hence the check first. Only the last web
        // page can match, because webBytes belongs to that one.
        if (!webPages.isEmpty() && shown == webPages.back())
            return webBytes;
        // An address that is not a local file gives an empty path, the open fails and the result
        // is empty.
        QFile file(shown.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void findText(const QString &text) override { found = text; }
    bool print() override { return false; }
    void setSilent(bool on) override { silent = on; }
    bool isSilent() const override { return silent; }
    QString loadError() const override { return failure; }
    bool isBusy() const override { return busy; }
    void stop() override
    {
        // Emits no loadFinished and leaves ready alone. With stopClearsBusy off, the engine stays
        // busy after the stop.
        ++stops;
        if (stopClearsBusy)
            busy = false;
    }
    int readyState() const override { return ready; }

    // Ends the load under way as the engine would; why: the failure, when it failed.
    void finishLoad(bool ok = true, const QString &why = {})
    {
        // A success clears an earlier failure and ignores why. ready becomes complete after a
        // failure as well, and all three fields are set before the signal.
        failure = ok ? QString() : why;
        busy = false;
        ready = kReadyComplete;
        emit loadFinished(ok);
    }
    void requestClose() { emit closeRequested(); }

    QList<QUrl> loads;
    QUrl shown;
    QUrl localPage; // setLocalPage's
    QByteArray localBytes;
    QByteArray localType;
    QList<QUrl> webPages; // loadWebPage's
    QByteArray webBytes;
    QByteArray webType;
    bool busy = false;
    int ready = kReadyComplete;
    bool finishLoadsAtOnce = false;
    bool finishSaves = true;
    SaveStart saveStart = SaveStart::Started;
    bool silent = false;
    bool stopClearsBusy = true;
    QString failure;
    QString found;
    int reloads = 0, backs = 0, forwards = 0, saves = 0, stops = 0;

private:
    QWidget *m_view;
};
