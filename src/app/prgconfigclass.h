#pragma once

// The persistent editor preferences. Their fields come with the settings records.
class prgconfigclass
{
public:
    prgconfigclass() = default;
    prgconfigclass(const prgconfigclass &) = delete;
    prgconfigclass &operator=(const prgconfigclass &) = delete;
};
