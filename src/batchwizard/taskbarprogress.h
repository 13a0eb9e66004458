#pragma once

#include <cstdint>

// Progress on the window's taskbar button. Linux desktops offer no common way to show it, so
// the window uses the implementation that does nothing; the interface keeps the calls in
// place for a desktop that has one.
class TaskbarProgress
{
public:
    enum class State { None, Normal, Paused, Error };

    virtual ~TaskbarProgress() = default;
    virtual void setValue(int32_t value, int32_t maximum) = 0;
    virtual void setState(State state) = 0;
};

class NoTaskbarProgress : public TaskbarProgress
{
public:
    void setValue(int32_t, int32_t) override {}
    void setState(State) override {}
};
