/*
 * Turns the text of the option fields into numbers within their limits, and the options back into
 * text. Applying runs in two passes: first the readable fields overwrite their options, then the
 * limits are put on the options themselves, whatever their source. The target limit is compared
 * with its earlier value last, to decide what the user is told.
 */
#include "batchwizard/wizardoptionnumbers.h"

#include "app/settings/batchwizclass.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// A decimal number saturated to 32 bits; none for text that is not one.
std::optional<int32_t> parsed(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const qlonglong value = trimmed.toLongLong(&ok);
    // For example "3000000000" fits 64 bits but not 32 and becomes 2147483647.
    if (ok)
        return static_cast<int32_t>(std::clamp<qlonglong>(
            value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // Longer than 64 bits: only the sign decides.
    if (!trimmed.isEmpty() && trimmed.size() > 18) {
        // Text of 18 characters or fewer does not get here: it cannot overflow 64 bits, so having
        // failed it is no number.
        const bool negative = trimmed.startsWith(u'-');
        const QString digits = negative ? trimmed.mid(1) : trimmed;
        if (!digits.isEmpty() &&
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return negative ? std::numeric_limits<int32_t>::min()
                            : std::numeric_limits<int32_t>::max();
    }
    return std::nullopt;
}

void readInto(int32_t &option, const QString &text)
{
    if (const std::optional<int32_t> value = parsed(text))
        option = *value;
}

} // namespace

TargetLimitNotes applyWizardOptionNumbers(batchwizclass &options, const WizardOptionNumbers &texts)
{
    const uint32_t limitBefore = options.TargetListLimit;
    readInto(options.ReportsPerPage, texts.reportsPerPage);
    readInto(options.ReportNavSpread, texts.navigationSpread);
    readInto(options.ReportSourceSpread, texts.sourceSpread);
    // A negative entry wraps to a huge unsigned limit: -1 becomes 4294967295, for the maximum
    // below to cut.
    if (const std::optional<int32_t> limit = parsed(texts.targetLimit))
        options.TargetListLimit = static_cast<uint32_t>(*limit);
    readInto(options.MaxConcurrentHTTPRequests, texts.httpRequests);
    readInto(options.URLDownloadTimeout, texts.urlTimeout);
    readInto(options.PreRequestWait_ms, texts.preRequestWait);

    // The limits also correct an option whose field was unreadable and which was already out of
    // range.
    options.ReportsPerPage = std::max(options.ReportsPerPage, 1);
    options.ReportNavSpread = std::max(options.ReportNavSpread, 0);
    // A negative spread falls back to 10, not to the nearest limit; 0 is kept.
    if (options.ReportSourceSpread < 0)
        options.ReportSourceSpread = 10;
    if (options.TargetListLimit == 0)
        options.TargetListLimit = 1;
    options.MaxConcurrentHTTPRequests = std::clamp(options.MaxConcurrentHTTPRequests, 1, 100);
    options.URLDownloadTimeout = std::clamp(options.URLDownloadTimeout, 1, 1000);
    if (options.PreRequestWait_ms < 1)
        options.PreRequestWait_ms = 0;
    options.PreRequestWait_ms = std::min(options.PreRequestWait_ms, 1000000);

    TargetLimitNotes notes;
    if (options.TargetListLimit > options.TargetListLimitMaximum) {
        options.TargetListLimit = options.TargetListLimitMaximum;
        notes.overMaximum = true;
    }
    // Checked after the cut: with both the old limit and the maximum at 5000, typing 9000 sets
    // overMaximum but not large, because the limit ends up unchanged.
    notes.large = options.TargetListLimit != limitBefore && options.TargetListLimit > 1000;
    return notes;
}

WizardOptionNumbers wizardOptionNumbers(const batchwizclass &options)
{
    WizardOptionNumbers texts;
    texts.reportsPerPage = QString::number(options.ReportsPerPage);
    texts.navigationSpread = QString::number(options.ReportNavSpread);
    texts.sourceSpread = QString::number(options.ReportSourceSpread);
    texts.targetLimit = QString::number(options.TargetListLimit);
    texts.httpRequests = QString::number(options.MaxConcurrentHTTPRequests);
    texts.urlTimeout = QString::number(options.URLDownloadTimeout);
    texts.preRequestWait = QString::number(options.PreRequestWait_ms);
    return texts;
}
