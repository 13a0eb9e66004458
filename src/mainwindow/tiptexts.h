#pragma once

// The built-in tips, ended by an empty one.
extern const char16_t *const kBuiltInTips[];
