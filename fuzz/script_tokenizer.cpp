// The script tokenizer on any text: a functions file gives a program or an error.
#include "script/qvprogramstore.h"
#include "platform/utf.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::u16string text =
        utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(data), size));
    QvProgramStore program;
    program.loadProgram(text, QvProgramStore::kBuildFunctionIndex);
    if (program.hasError())
        return 0;
    // What the evaluator relies on: partners inside the program.
    for (uint32_t index = 0; index < program.getCount(); ++index) {
        const QvToken::QvTokenClass *token = program.tokenAt(index);
        if ((token->flags & QvToken::QvTokenClass::kMatchedOpen) &&
            (uint32_t(token->value) <= index || uint32_t(token->value) >= program.getCount()))
            __builtin_trap();
    }
    return 0;
}
