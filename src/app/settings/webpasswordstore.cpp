/*
 * Keeps a list of passwords as one compact JSON array of strings, stored under a single key in the
 * desktop's secret store through QtKeychain. The static methods turn the list into JSON and back,
 * and reach the store through backend(), which picks the replacement set by setBackend or else the
 * built-in one. The built-in backend first checks that a session bus seems to exist, then runs an
 * asynchronous keychain job to its end in a nested event loop, so callers see a plain blocking
 * call during which other events are still handled.
 */
#include "app/settings/webpasswordstore.h"

#include "app/qstringadapter.h"
#include "foundation/stringarraystorew.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

constexpr const char *kService = "Tessaline";
constexpr const char *kPasswordsKey = "OpenFromWebPasswords";
// A secret service that does not answer must not freeze the program.
constexpr int kJobTimeoutMs = 5000;

bool runJob(QKeychain::Job &job)
{
    // The callers keep the job on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    // With the loop as context, the connection ends with it, so a late signal cannot touch these
    // locals.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish inside start(); quitting a loop that is not yet running has no effect, so
    // exec() would then wait out the full 5000 ms.
    if (!finished)
        loop.exec();
    // False means the time ran out; a job that finished with an error still gives true, so callers
    // check error() as well.
    return finished;
}

// The secret service is reached over the session bus: without one named in the environment
// or listening in the runtime folder, nothing can be stored or removed, and asking would only
// load the secret-service libraries (a good part of a quick run's exit).
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

class SecretServiceBackend : public WebPasswordStore::Backend
{
public:
    std::optional<QString> read(const QString &key) override
    {
        if (!sessionBusKnown())
            return std::nullopt;
        QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
        job.setKey(key);
        if (!runJob(job) || job.error() != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    }
    bool write(const QString &key, const QString &secret) override
    {
        if (!sessionBusKnown())
            return false;
        QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
        job.setKey(key);
        job.setTextData(secret);
        return runJob(job) && job.error() == QKeychain::NoError;
    }
    bool remove(const QString &key) override
    {
        if (!sessionBusKnown())
            return true; // as with no secret store at all
        QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
        job.setKey(key);
        if (!runJob(job))
            return false;
        // A missing entry or a missing backend counts as removed, since no password is left to
        // delete there; a timeout above does not.
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound ||
               job.error() == QKeychain::NoBackendAvailable;
    }
    bool waitsForTheStore() override { return sessionBusKnown(); }
};

WebPasswordStore::Backend *s_backend = nullptr; // not owned

WebPasswordStore::Backend &backend()
{
    static SecretServiceBackend secretService;
    // Chosen anew on each call, so a replacement must stay alive until setBackend is given another
    // or null.
    return s_backend ? *s_backend : secretService;
}

} // namespace

bool WebPasswordStore::loadPasswords(StringArrayStoreW &passwords)
{
    passwords.deleteAll();
    const std::optional<QString> stored = backend().read(QString::fromLatin1(kPasswordsKey));
    if (!stored)
        return false;
    // Text that is not a JSON array gives an empty array, hence an empty list and a true result.
    const QJsonArray array = QJsonDocument::fromJson(stored->toUtf8()).array();
    for (const QJsonValue &value : array) {
        const StrStoreW password = toStrStoreW(value.toString());
        // Empty strings are let in so that positions survive a round trip: ["a","","b"] is meant
        // to come back as three entries.
        passwords.addStringEx2(&password, StringArrayStoreW::kPtrStore, nullptr,
                               StringArrayStoreW::kAppend | StringArrayStoreW::kAllowEmpty);
    }
    return true;
}

bool WebPasswordStore::savePasswords(const StringArrayStoreW &passwords)
{
    QJsonArray array;
    for (uint32_t i = 0; i < passwords.getInArray(); ++i)
        array.append(toQString(passwords.entry(i)->text()));
    return backend().write(QString::fromLatin1(kPasswordsKey),
                           QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

bool WebPasswordStore::deletePasswords()
{
    return backend().remove(QString::fromLatin1(kPasswordsKey));
}

bool WebPasswordStore::waitsForTheStore()
{
    return backend().waitsForTheStore();
}

void WebPasswordStore::setBackend(Backend *replacement)
{
    s_backend = replacement;
}
