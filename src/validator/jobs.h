#pragma once

#include "validator/handletable.h"
#include "validator/settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace validator {

// Failure results of VyxRunJob besides a bad handle (-1); the job's string 8007 says why.
inline constexpr int32_t kRunNoJobCode = -2;
inline constexpr int32_t kRunNotAvailable = -3;
inline constexpr int32_t kRunInputUnreadable = -4;
inline constexpr int32_t kRunInternalFailure = -5;
inline constexpr int32_t kRunFileOnly = -6;

// Runs a job whose object the caller holds locked. On success `result` is set and 0 returned;
// otherwise a negative code and `errorText`.
int32_t runJob(JobObject &job, const CheckSettings &settings,
               std::shared_ptr<ResultObject> &result, std::u16string &errorText);

// Name of a job code for table 27002, null for an unknown code.
const char16_t *jobName(int32_t code);

} // namespace validator
