// The rule checks and text conversions on any text: every check number, test bit
// and conversion gives an answer and reads nothing outside the text. The input's
// bytes are taken as UTF-16 code units, so NULs and lone surrogates occur.
#include "script/interpreterw.h"
#include "script/rulechecks.h"
#include "script/textconversions.h"
#include "script/textdissect.h"
#include "script/variablestore.h"

#include "foundation/errorstorew.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    static InterpreterW interpreter;
    ErrorStoreW errors;

    VariableStore words;
    words.split(text, u" ");
    for (const int32_t check : {1, 9, 11, 12}) {
        checkArrayRP(interpreter, &errors, 0, check, words);
        checkArrayRP(interpreter, &errors, 1, check, words);
    }
    for (int bit = 0; bit < 32; ++bit)
        checkStringRP(interpreter, int32_t(uint32_t(1) << bit), text);
    checkStringRP(interpreter, -1, text);
    for (int32_t check = 0; check <= 90; ++check) {
        for (const int32_t flags : {0, 1, 0x3ff, -1})
            checkStringExRP(interpreter, flags, check, text);
    }

    StrStoreW out;
    for (int bit = 0; bit < 32; ++bit)
        convertStringRP(out, int32_t(uint32_t(1) << bit), text);
    convertStringRP(out, -1, text);
    for (int32_t conversion = 0; conversion <= 7; ++conversion)
        convertStringExRP(out, conversion, text);
    for (const int32_t mode : {1, 4, 5}) {
        VariableStore pairs;
        dissectRP(pairs, mode, text);
    }
    return 0;
}
