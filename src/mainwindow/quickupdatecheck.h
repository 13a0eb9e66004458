#pragma once

#include <QDate>

#include <cstdint>

// The day number of a local date: year x 365.24 + month x 30.44 + day + 0.5, truncated.
int32_t dayNumber(const QDate &date);

struct QuickUpdateCheckState
{
    bool enabled = false;    // the user's option
    bool quietStart = false; // the program runs a command line's work without the user
    int32_t today = 0;       // day numbers
    int32_t lastCheckDay = 0;
    int32_t intervalDays = 7;
};

// Whether the quick check is due: enabled, not a quiet start, and at least the interval
// between the last check and today, either way round (a clock set back counts too).
bool isQuickUpdateCheckDue(const QuickUpdateCheckState &state);
