#pragma once

#include <cstdint>

// The editor's identity as it is shown to the user and told to the validator library.
constexpr const char16_t *kEditorVersionText = u"15.0401";
constexpr int32_t kEditorVersion = 150401; // four decimals of minor version
constexpr const char16_t *kEditorEdition = u"Pro";
constexpr const char16_t *kMakerName = u"Brindlecote";
// The maker's web server; help and support pages live below it.
constexpr const char16_t *kMakerWebServer = u"https://www.brindlecote.com";
// Where unexpected failures are to be reported.
constexpr const char16_t *kSupportEmailAddress = u"support@brindlecote.com";
