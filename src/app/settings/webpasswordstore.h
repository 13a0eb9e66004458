#pragma once

#include <QString>

#include <optional>

class StringArrayStoreW;

// The open-from-the-web passwords, kept in the desktop's secret store rather than
// in the settings file. Where no secret service runs, passwords are simply not
// remembered. Nothing here ever logs or shows a password.
class WebPasswordStore
{
public:
    // Where the secrets go; the desktop's secret store unless a test sets another.
    class Backend
    {
    public:
        virtual ~Backend() = default;
        // The stored text; nullopt when none is stored or the store cannot be reached.
        virtual std::optional<QString> read(const QString &key) = 0;
        virtual bool write(const QString &key, const QString &secret) = 0;
        // True also when nothing was stored.
        virtual bool remove(const QString &key) = 0;
        // Whether asking the store may wait for it with events running.
        virtual bool waitsForTheStore() { return true; }
    };

    // Fills the list with the remembered passwords; false (list empty) when none can be had.
    static bool loadPasswords(StringArrayStoreW &passwords);
    static bool savePasswords(const StringArrayStoreW &passwords);
    static bool deletePasswords();
    // Reading, writing or deleting would wait for the store with events running (another
    // window's input among them).
    static bool waitsForTheStore();
    // Not owned; null restores the desktop's secret store.
    static void setBackend(Backend *backend);
};
