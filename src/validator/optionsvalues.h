#pragma once

#include <cstdint>
#include <string>

namespace validator {

// The settings the library's options window edits, copied out of a configuration for the
// window and back once the user accepts. The window lives in a module of its own
// (libvyxvalidatoroptions.so) that the library loads only when the window is asked for, so a
// program that never opens it (the batch run without a window) never maps a graphical library.
struct OptionsValues
{
    // The checks a validation runs.
    bool tidyMessages = true;
    bool cssChecks = true;
    bool accessibility = false;
    bool javaScriptLint = false; // flag word 1032
    bool jsLint = false;         // flag word 1037
    bool spelling = false;
    bool repeatedWords = false;
    int32_t checkTimeLimit = 30; // seconds; 0: no limit
    // The link check.
    bool offline = false;
    bool recheckBadLinks = false;
    int32_t linkTimeout = 30;        // seconds for one address
    int32_t linkConnections = 16;    // transfers at once
    int32_t linkHostConnections = 4; // at once to one server
    // The proxy of the library's web requests.
    enum class Proxy : int32_t { None, System, Given };
    Proxy proxy = Proxy::System;
    std::u16string proxyHost;
    std::u16string proxyPort;
    std::u16string proxyUser;
    std::u16string proxyPassword;
    // The template tool's pictures.
    std::u16string timeFormat;
    std::u16string dateFormat;
};

// Pages of the window, as the callers' page bits name them; any other value opens the first.
inline constexpr int32_t kOptionsPageProxy = 2;
inline constexpr int32_t kOptionsPageChecks = 4;
inline constexpr int32_t kOptionsPageTemplates = 8;
inline constexpr int32_t kOptionsPageLinks = 32;

// The module's file and entry. The entry shows the window over owner (a QWidget pointer, or
// 0) on the page the bits name: 1 when the user accepted and values holds the new settings,
// 0 when cancelled, negative when no window can be shown in this process.
inline constexpr const char *kOptionsModuleFile = "libvyxvalidatoroptions.so";
inline constexpr const char *kOptionsModuleEntry = "VyxValidatorOptionsWindow";
using OptionsWindowFunction = int32_t (*)(intptr_t owner, int32_t pageBits,
                                          OptionsValues *values);

} // namespace validator
