// The "<FIEC>" text block of a web document's request settings: any lines are read; what was
// read writes a block that reads back as the same settings and writes the same lines again.
#include "foundation/filestorew.h"
#include "model/fileinfoextraclass.h"
#include "platform/utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

void addLines(FileStoreW &lines, std::u16string_view text)
{
    for (;;) {
        const size_t end = text.find(u'\n');
        auto *line = new StrStoreW(text.substr(0, end)); // handed to the line store
        lines.addLine(&line, 0);
        if (end == std::u16string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

bool sameLines(const FileStoreW &a, const FileStoreW &b)
{
    if (a.getLineCount() != b.getLineCount())
        return false;
    for (int i = 0; i < a.getLineCount(); ++i)
        if (a.getAt(static_cast<uint32_t>(i))->view() != b.getAt(static_cast<uint32_t>(i))->view())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::u16string text =
        utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(data), size));
    FileStoreW lines;
    addLines(lines, text);
    int next = -1;
    std::unique_ptr<fileinfoextraclass> read(fileinfoextraclass::LoadFromText(lines, 0, &next));
    if (read == nullptr)
        return 0;
    if (next < 1 || next > lines.getLineCount())
        __builtin_trap(); // the line after the block
    FileStoreW written;
    read->SaveToText(written);
    int after = -1;
    std::unique_ptr<fileinfoextraclass> again(fileinfoextraclass::LoadFromText(written, 1, &after));
    // What was written reads back (line breaks in values became blanks, so the texts may
    // differ from what was read first; the flags never).
    if (again == nullptr || again->flags != read->flags || after != written.getLineCount())
        __builtin_trap();
    FileStoreW rewritten;
    again->SaveToText(rewritten);
    if (!sameLines(written, rewritten)) {
        for (int i = 0; i < written.getLineCount(); ++i)
            std::fprintf(stderr, "written: %s\n",
                         utf16ToUtf8(written.getAt(static_cast<uint32_t>(i))->view()).c_str());
        for (int i = 0; i < rewritten.getLineCount(); ++i)
            std::fprintf(stderr, "again:   %s\n",
                         utf16ToUtf8(rewritten.getAt(static_cast<uint32_t>(i))->view()).c_str());
        __builtin_trap();
    }
    return 0;
}
