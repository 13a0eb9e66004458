#pragma once

#include <cstdint>

// Hands downloaded bytes to a job as its input lines (integer 5000 = 2), decoded by the given
// charset name, or by the byte-order mark and the charset the first detectionLength bytes
// declare when charset is null. The job gets the code page when one is known, and so does the
// caller; -1 when the bytes were read in the system code page for want of one. Nothing happens
// without bytes or with a negative job (-1). The bytes are only read; any thread whose job it is.
int32_t FeedBytesToJob(const char *bytes, int64_t size, int32_t job, const char16_t *charset,
                       int detectionLength);
// The same for a style sheet, read as decodeStyleSheet reads one (charset: the server's, null
// when none; referrerCodePage: the page that links it, 0 or less when none). False, and the
// job given nothing, when no text could be read from the bytes.
bool FeedStyleSheetBytesToJob(const char *bytes, int64_t size, int32_t job,
                              const char16_t *charset, int32_t referrerCodePage);
