#pragma once

// TESSALINE_ADDRESS_SANITIZER is defined when AddressSanitizer builds this
// code (gcc says so with a macro, clang through __has_feature). The pools and
// arenas of our own then step aside, so it can watch every allocation.
// TESSALINE_THREAD_SANITIZER likewise for ThreadSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define TESSALINE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALINE_THREAD_SANITIZER 1
#endif
#endif
