#pragma once

#include "app/settings/webpasswordstore.h"

#include <QString>

#include <map>
#include <optional>

// A secret store in memory, so tests never reach the desktop's. With running false it acts as
// a desktop where no secret service runs.
class MemorySecrets : public WebPasswordStore::Backend
{
public:
    std::optional<QString> read(const QString &key) override
    {
        if (!running)
            return std::nullopt;
        auto found = secrets.find(key);
        return found == secrets.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    bool write(const QString &key, const QString &secret) override
    {
        if (!running)
            return false;
        secrets[key] = secret;
        return true;
    }
    bool remove(const QString &key) override
    {
        secrets.erase(key);
        return true;
    }
    // A store that runs answers through the session bus: the caller waits with events running.
    bool waitsForTheStore() override { return running; }

    std::map<QString, QString> secrets;
    bool running = true;
};
