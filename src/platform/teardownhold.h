#pragma once

// The program may end right after its shutdown has saved everything, without taking its
// objects apart one by one, only while nothing alive would reach beyond the process as it
// is destroyed (a transfer whose half-received file goes, a browser profile written at its
// end). Such an object holds one of these for as long as it lives.
class TeardownHold
{
public:
    TeardownHold();
    ~TeardownHold();
    TeardownHold(const TeardownHold &) = delete;
    TeardownHold &operator=(const TeardownHold &) = delete;

    // For what stays for the rest of the run once it was there.
    static void holdForTheRun();
    // Some object holds one now (any thread).
    static bool isHeld();
};
