#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// getUserAgentText flags.
constexpr uint32_t kAgentVersionForm = 0x1; // "Tessaline Pro 15.04 (<web site>)"
constexpr uint32_t kAgentEditionForm = 0x2; // with 0x1: "Tessaline Professional (<web site>)"

// The program's own User-Agent text; empty without kAgentVersionForm. Returns out.
StrStoreW &getUserAgentText(StrStoreW &out, uint32_t flags);
