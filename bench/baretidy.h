#pragma once

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <climits>

// The peer of the validator library's HTML check: libtidy called directly with the options the
// library uses, every message text fetched and counted. Returns the number of messages.
inline long checkWithLibtidy(const char *page)
{
    // As in the library: a chosen language keeps the engine from setting the process locale
    // for every document.
    static const bool english = tidySetLanguage("en");
    (void)english;
    long messages = 0;
    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, &messages);
    tidySetMessageCallback(doc, [](TidyMessage message) -> Bool {
        auto *count = static_cast<long *>(tidyGetAppData(tidyGetMessageDoc(message)));
        const char *text = tidyGetMessage(message);
        if (text && *text)
            ++*count;
        return no;
    });
    tidySetCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetInt(doc, TidyShowErrors, INT_MAX / 2);
    tidyOptSetInt(doc, TidyTabSize, 1);
    tidyOptSetBool(doc, TidyMark, no);
    tidyOptSetBool(doc, TidyShowInfo, yes);
    tidyOptSetBool(doc, TidyShowMarkup, no);
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    if (tidyParseString(doc, page) >= 0) {
        tidyCleanAndRepair(doc);
        tidyRunDiagnostics(doc);
    }
    tidyRelease(doc);
    tidyBufFree(&errors);
    return messages;
}
