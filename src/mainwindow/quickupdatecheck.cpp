#include "mainwindow/quickupdatecheck.h"

#include <cstdlib>

int32_t dayNumber(const QDate &date)
{
    return static_cast<int32_t>(date.year() * 365.24 + date.month() * 30.44 + date.day() + 0.5);
}

bool isQuickUpdateCheckDue(const QuickUpdateCheckState &state)
{
    if (!state.enabled || state.quietStart)
        return false;
    const int64_t distance = std::llabs(int64_t(state.today) - int64_t(state.lastCheckDay));
    return distance >= state.intervalDays;
}
