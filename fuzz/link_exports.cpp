// A page's links as the editor handles them: found by the library's link job, built into
// the link store, and exported as text and as CSV. Every CSV row keeps its eight columns and
// every link appears in the text export, whatever the addresses hold.
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

prgclass *g_program = nullptr;
int32_t g_config = -1;

std::vector<std::u16string> linesOf(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    for (;;) {
        const size_t end = text.find(u'\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::u16string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

// The number of fields of each CSV record of the lines; a field may hold a line break inside
// its quotes. -1 for a record whose quotes never close.
std::vector<int> csvRecordFields(const EditDocument &lines)
{
    std::vector<int> records;
    int fields = 1;
    bool quoted = false;
    for (int32_t i = 0; i < lines.lineCount(); ++i) {
        for (char16_t c : lines.lineText(i)) {
            quoted = c == u'"' ? !quoted : quoted;
            fields += !quoted && c == u',' ? 1 : 0;
        }
        if (!quoted) {
            records.push_back(fields);
            fields = 1;
        }
    }
    if (quoted)
        records.push_back(-1);
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The library is linked in: its functions fill the slots the editor binds by name.
#define FUZZ_BIND(name) vyxFn.name = &::name;
    VYX_FUNCTIONS(FUZZ_BIND)
#undef FUZZ_BIND
    g_program = new prgclass(); // lives as long as the process
    g_config = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
    vyxFn.VyxSetInteger(g_config, vyx::kCfgProxyMode, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::u16string text =
        utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(data), size));
    fileinfoclass document(nullptr);
    document.path.setString(u"/site/page.html");
    document.isFile = 1;
    document.editDocument->setLines(linesOf(text));
    const int32_t job = vyxFn.VyxGetNewHandle(vyx::kHandleJob);
    vyxFn.VyxSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ExtractLinks));
    if (!sendDocumentLines(document.editDocument.get(), job, &document))
        __builtin_trap();
    vyxFn.VyxSetStringW(job, vyx::kJobName, document.path.getString());
    vyxFn.VyxSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, 1);
    const int32_t result = vyxFn.VyxRunJob(0, g_config, job, 0);
    vyxFn.VyxFreeHandle(job, 0);
    if (result < 0)
        return 0;
    document.setValidationHandle(result, 0);
    document.updateResults(fileinfoclass::kReadLinks | fileinfoclass::kCountLinks);

    fileinfoclass output(nullptr);
    if (!document.exportLinksText(&output, 0x21))
        __builtin_trap();
    for (int fields : csvRecordFields(*output.editDocument))
        if (fields != 8)
            __builtin_trap(); // a link broke its row
    fileinfoclass plain(nullptr);
    if (!document.exportLinksText(&plain, 1) || !document.exportLinksText(&plain, 0x3))
        __builtin_trap();
    return 0;
}
