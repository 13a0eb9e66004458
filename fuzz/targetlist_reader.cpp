// A Batch Wizard target list file of any content, read in whichever of its three forms it
// looks like; a list that was read is written back as XML.
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistfile.h"
#include "foundation/errorstorew.h"
#include "platform/utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One scratch folder for the run: the reader takes a path.
const std::string &scratchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/targetlist-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input = scratchFolder() + "/input.lst";
    FILE *file = std::fopen(input.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    TargetList list;
    OpaqueOwner<batchwizclass2> options;
    ErrorStoreW errors;
    const StrStoreW path(utf8ToUtf16(input));
    if (parseTargetList(list, options, path, nullptr, &errors) == 0) {
        const StrStoreW output(utf8ToUtf16(scratchFolder() + "/output.lst"));
        (void)saveTargetListAsXml(list, options.get(), output, nullptr);
    }
    return 0;
}
