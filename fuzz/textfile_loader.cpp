// The text-file loader with its charset detection: the first byte picks the
// code page and the load flags, the rest is the file.
#include "foundation/filestorew.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kCodePages[] = {-1, 0, 65001, 1200, 1201, 1252, 1251, 932, 936, 950, 20127, 12000};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[0];
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    FILE *stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (stream == nullptr)
        return 0;
    FileStoreW file;
    file.setSniffMode(choice & 0x80 ? 1 : 0);
    const int codePage = kCodePages[(choice >> 3) % std::size(kCodePages)];
    // Flag 8 (retry the open) means nothing to an open stream.
    const uint32_t flags = choice & 0x17;
    if (file.loadOpenFile(stream, true, codePage, flags) == 1) {
        (void)file.looksLikeHtml();
        (void)file.looksLikeCss();
        (void)file.looksLikeXml();
        (void)file.looksLikeJavaScript();
    }
    (void)detectCharsetInBuffer(bytes.c_str(), 0);
    (void)detectCharsetInBuffer(bytes.c_str(), 1);
    return 0;
}
