#pragma once

#include "app/services/serviceregistration.h"

#include <cstdint>

// The splash window's start-up status line, as the core reaches it; the splash
// registers itself while it is shown.
class StartupStatusServices
{
public:
    virtual ~StartupStatusServices() = default;
    virtual void ShowStartupStatus(const char16_t *text, uint32_t flags) = 0;
};

inline StartupStatusServices *startupStatusServices()
{
    return ServiceRegistration<StartupStatusServices>::get();
}
