// An inserter's configuration file, whatever it holds: read into items, damaged parts left
// out and reported.
#include "foundation/errorstorew.h"
#include "model/inserterclass.h"
#include "platform/utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_file;

void removeFolder()
{
    std::remove(g_file.c_str());
    ::rmdir(g_folder.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char folder[] = "/tmp/fuzz-inserter-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_folder = folder;
    g_file = g_folder + "/inserter.txt";
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *out = std::fopen(g_file.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    if (std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();
    inserterclass inserter;
    inserter.type = 1;
    inserter.configurationFile = StrStoreW(utf8ToUtf16(g_file));
    ErrorStoreW error;
    const int result = inserter.LoadConfiguration(&error);
    if (result == 0 && inserter.items == nullptr)
        __builtin_trap(); // a load that succeeded has its list
    return 0;
}
