// A document loaded from any bytes and saved unchanged: the save gives the same bytes (or,
// where the code page reads two byte forms as one character, bytes that read back as the same
// text). A load that read every byte and found every character writable must lead to a save
// that writes; only a load that said it could not (bytes that did not decode, characters with
// no bytes that read back as them) may lead to a refusal. The first byte picks the code page the
// file is read in; the rest is the file.
#include "model/documentfile.h"
#include "model/fileinfoclass.h"
#include "model/memoryeditdocument.h"
#include "platform/codepage.h"
#include "platform/utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// -1: detected from a byte order mark or a declaration, as the editor opens files.
constexpr int32_t kCodePages[] = {-1,    65001, 1200,  1201,  12000, 12001, 1252,  1251,
                                  1250,  28591, 28595, 20127, 932,   936,   949,   950,
                                  951,   54936, 51932, 50220, 866,   874,   1253,  1255,
                                  10007, 21866, 28606, 38598, 50000, 437,   51949, 52936};

std::string g_folder;

void removeFolder()
{
    std::remove((g_folder + "/in").c_str());
    std::remove((g_folder + "/out").c_str());
    ::rmdir(g_folder.c_str());
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char folder[] = "/tmp/fuzz-document-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_folder = folder;
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t codePage = kCodePages[data[0] % std::size(kCodePages)];
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string in = g_folder + "/in";
    const std::string out = g_folder + "/out";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            std::abort();
    }
    MemoryEditDocument document;
    StrStoreW error;
    UndecodedText undecoded;
    if (loadDocumentFromFile(StrStoreW(utf8ToUtf16(in)), &document, codePage, error, &undecoded) !=
        0)
        return 0;
    if (undecoded.count > 0)
        return 0; // the editor refuses to save this document as it stands
    if (undecoded.notWrittenBack > 0) {
        // Only an ICU converter reads a byte form it has no bytes for: the encodings the
        // program reads itself write back every character they read.
        if (encodedBytesReadBack(static_cast<uint32_t>(document.codePage()))) {
            std::fprintf(stderr, "code page %d: a character read whole cannot be written back\n",
                         document.codePage());
            __builtin_trap();
        }
        return 0;
    }
    std::u16string message;
    const DocumentWrite written =
        writeDocumentFile(out, document, document.codePage(), document.hasByteOrderMark(),
                          UnwritableCharacters::Refuse, message);
    if (written == DocumentWrite::Refused) {
        std::fprintf(stderr, "code page %d: a text read whole was refused: %s\n",
                     document.codePage(), utf16ToUtf8(message).c_str());
        __builtin_trap();
    }
    if (written != DocumentWrite::Written)
        return 0;
    if (undecoded.otherByteForms) {
        // The code page reads two byte forms as one character and writes one of them: the
        // save reads back as the same text.
        MemoryEditDocument again;
        UndecodedText againUndecoded;
        if (loadDocumentFromFile(StrStoreW(utf8ToUtf16(out)), &again, document.codePage(), error,
                                 &againUndecoded) != 0 ||
            againUndecoded.count > 0 || again.text() != document.text()) {
            std::fprintf(stderr, "code page %d: the saved bytes read back as another text\n",
                         document.codePage());
            __builtin_trap();
        }
    } else if (readBytes(out) != bytes) {
        std::fprintf(stderr, "code page %d: the saved bytes differ from the loaded ones\n",
                     document.codePage());
        __builtin_trap();
    }
    return 0;
}
