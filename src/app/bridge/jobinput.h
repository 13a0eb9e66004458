#pragma once

#include <cstdint>

// Hands downloaded bytes to a job as its input lines (integer 5000 = 2), decoded by the given
// charset name, or by the byte-order mark and the charset the first detectionLength bytes
// declare when charset is null. The job gets the code page when one is known. Nothing happens
// without bytes or with a negative job. The bytes are only read; any thread whose job it is.
void FeedBytesToJob(const char *bytes, int64_t size, int32_t job, const char16_t *charset,
                    int detectionLength);
