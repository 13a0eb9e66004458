// Reads a validation result of 20,000 messages (the stand-in library's cap) into the
// document's message records, with their counters, categories and labels, and reads the
// same values straight from the library into plain structs. Prints both times and the
// ratio (goal: the records load in well under a second).
//
// Usage: messages_bench [lines]   (default 7000 broken lines, three problems each)
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Processor time of the whole process, summed over its threads. Time spent asleep or waiting for
// the processor does not count, so the figures are not wall-clock times.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Joins whole seconds and nanoseconds: 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps the shortest run, since other load on the machine can only lengthen one. With runs at 0
// the work is not called and the starting 1e9 comes back.
template <class Work> double bestSeconds(int runs, Work &&work)
{
    double least = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double start = processorSeconds();
        work();
        least = std::min(least, processorSeconds() - start);
    }
    return least;
}

// What the library says of one message, read without building a record.
struct RawMessage
{
    // These have no initial values; readRaw assigns each of them before it stores the record.
    int32_t type, line, column, length, flags, programFlag, programFlag2, id, canDisable;
    std::u16string text, category, extra, typeName;
};

// Makes one library call per field and message, the baseline that the records' time is divided by.
std::vector<RawMessage> readRaw(int32_t handle)
{
    std::vector<RawMessage> out;
    const int32_t count = vyxFn.VyxGetIntegerEZ(handle, vyx::kResultMessageCount);
    // A negative count reserves nothing, and the loop below then does not run.
    out.reserve(static_cast<size_t>(std::max(0, count)));
    // Copies the characters into a string of our own; a null pointer becomes an empty string.
    auto text = [](const char16_t *t) { return std::u16string(t ? t : u""); };
    // Messages are numbered from 1, so the last index is count itself.
    for (int32_t i = 1; i <= count; ++i) {
        RawMessage m;
        m.type = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgType, i);
        m.line = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgLine, i);
        m.column = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgColumn, i);
        m.length = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgLength, i);
        m.flags = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgFlags, i);
        m.text = text(vyxFn.VyxGetString2W(handle, vyx::kResultMessageText, i));
        m.extra = text(vyxFn.VyxGetString2W(handle, vyx::kResultExactText, i));
        m.canDisable = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgCanDisable, i);
        m.category = text(vyxFn.VyxGetString2W(handle, vyx::kResultCategory, i));
        m.programFlag = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgProgramFlag, i);
        m.programFlag2 = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgProgramFlag2, i);
        m.id = vyxFn.VyxGetInteger2EZ(handle, vyx::kMsgId, i);
        // Looked up by message type rather than by result handle and index, so m.type must have
        // been read before.
        m.typeName = text(vyxFn.VyxGetString6W(vyx::kTableMessageTypeNames, m.type));
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, which max raises to 1 line.
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7000;
    void *module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr || BindValidatorFunctions(module) != 0) {
        std::fprintf(stderr, "cannot load %s\n", VYX_LIBRARY_PATH);
        return 1;
    }
    // Declared outside the block because the result is read after the page and the job are gone;
    // -1 counts as failure below.
    int32_t result = -1;
    {
        // One page with a few problems on every line: unknown attributes and entities, and
        // elements left open.
        fileinfoclass page(nullptr);
        std::vector<std::u16string> text = {u"<!DOCTYPE html>",
                                            u"<html><head><title>t</title></head><body>"};
        for (int i = 0; i < lines; ++i)
            text.push_back(u"<div><p bogus=\"" + std::u16string(1, u'a' + i % 26) +
                           u"\">caf\u00e9 &nosuch; text</p>");
        text.push_back(u"</body></html>");
        page.editDocument->setLines(text);
        const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
        CheckedSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
        if (!sendDocumentLines(page.editDocument.get(), job, &page)) {
            std::fprintf(stderr, "the library refused the lines\n");
            return 1;
        }
        CheckedSetStringW(job, vyx::kJobName, u"bench.html");
        CheckedSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, true);
        // The clock starts after the page is built and its lines are handed over, so just the
        // validation run is timed.
        const double start = processorSeconds();
        result = CheckedRunJob(nullptr, -1, job, 0);
        std::printf("validation: %.3f s\n", processorSeconds() - start);
        // Frees the job alone; the result has its own handle, which both readers use below.
        CheckedFreeHandle(job, 0);
    }
    if (result < 0) {
        std::fprintf(stderr, "the validation failed (%d)\n", result);
        return 1;
    }

    fileinfoclass document(nullptr);
    // The result must be attached before updateResults can read messages from it.
    document.setValidationHandle(result, 0);
    size_t records = 0;
    size_t raw = 0;
    // Turns in alternation, so a busy machine weighs on both alike.
    double recordsTime = 1e9;
    double rawTime = 1e9;
    for (int turn = 0; turn < 5; ++turn) {
        // One run per call, because the minimum is taken over the five turns out here.
        recordsTime = std::min(recordsTime, bestSeconds(1, [&] {
                                   // Reset on every turn inside the timed work, so its cost
                                   // belongs to the records' time.
                                   document.messages->setUnchanged(false);
                                   document.updateResults(fileinfoclass::kReadMessages);
                                   records = document.messages->getInArray();
                               }));
        // The returned vector is destroyed within the lambda, so freeing the strings is timed too.
        rawTime = std::min(rawTime, bestSeconds(1, [&] { raw = readRaw(result).size(); }));
    }
    std::printf("messages: %zu as records, %zu read straight; %u categories\n", records, raw,
                document.categories->getCount());
    // For example, 0.02 s for 20,000 records prints 1.00 us per message; without records it prints
    // 0 instead of dividing by zero.
    std::printf("records: %.4f s (%.2f us per message)\n", recordsTime,
                records ? recordsTime * 1e6 / static_cast<double>(records) : 0.0);
    std::printf("straight from the library: %.4f s\n", rawTime);
    std::printf("ratio (records / straight reads): %.2f\n", recordsTime / rawTime);
    // Succeeds when both ways found the same number of messages and at least one; the times do not
    // affect the exit code.
    return records == raw && records > 0 ? 0 : 1;
}
