/*
 * Both calls store their arguments before returning succeed, so a test that sets it to false still
 * sees the failed attempts, in call order within each vector.
 */
#pragma once

#include "app/services/desktoplauncher.h"

#include <QUrl>

#include <utility>
#include <vector>

// Records what would have been opened or started; registered for its lifetime.
class RecordingLauncher : public DesktopLauncher
{
public:
    RecordingLauncher() : m_registration(this) {}

    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url);
        return succeed;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started.emplace_back(program, arguments);
        return succeed;
    }

    std::vector<QUrl> opened;
    std::vector<std::pair<QString, QStringList>> started;
    bool succeed = true;

private:
    // Declared last, so it is created after the vectors and destroyed before them.
    ScopedServiceRegistration<DesktopLauncher> m_registration;
};
