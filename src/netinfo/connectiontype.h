#pragma once

// The module's file and entry, and what the entry answers.
constexpr const char *kConnectionModuleFile = "libtessalinenetinfo.so";
constexpr const char *kConnectionModuleEntry = "TessalineConnectionType";

enum class ConnectionType : int
{
    Unknown = 0, // no backend, or it cannot tell
    None = 1,    // disconnected
    Modem = 2,   // a cellular connection
    Lan = 3,     // any other connection
};

using ConnectionTypeFunction = int (*)();
