/*
 * Decides whether an installer carries a valid Ed25519 signature by one of the configured keys.
 * verifyFileSignature opens the installer and hands its descriptor, the signature's path and the
 * keys to verifyUpdateSignature, which reads the signature, maps the installer and tries the keys
 * in turn through verifyWithKey. The OpenSSL functions come from a library loaded when the first
 * key is tried. Missing settings, files or library functions all end in false, never in an
 * accepted update.
 */
#include "app/update/updatesignature.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "platform/lazylibrary.h"
#include "platform/utf.h"

#include <QByteArray>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// The signature file's bytes; false when it is missing, a link, too long or unreadable.
bool readSignature(const std::string &path, std::vector<unsigned char> &signature)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    // The size is checked before the buffer is made, so a huge file costs no memory. Only a
    // regular file has a size that can be relied on here.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              info.st_size <= kMaxSignatureBytes;
    if (ok) {
        signature.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // One read may deliver less than asked, hence the loop. A result of 0, when the file has
        // shrunk since fstat, or -1 clears ok and ends it. An empty file passes with an empty
        // signature, which the caller refuses by its length.
        while (ok && done < signature.size()) {
            const ssize_t n = ::read(fd, signature.data() + done, signature.size() - done);
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// Deleter for a mapped file: munmap needs the length, so it travels with the pointer.
struct Unmap
{
    size_t length;
    void operator()(void *address) const { ::munmap(address, length); }
};

// The few libcrypto functions the check needs, from the library opened the first time an
// update is checked rather than by every start; null members when it cannot be opened.
struct CryptoApi
{
    // decltype only takes the type from the OpenSSL header and does not call the function, so the
    // pointers match the declarations without linking to the library for them.
    decltype(&::EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&::EVP_PKEY_free) freeKey = nullptr;
    decltype(&::EVP_MD_CTX_new) newContext = nullptr;
    decltype(&::EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&::EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&::EVP_DigestVerify) verify = nullptr;

    bool complete() const
    {
        return newRawPublicKey && freeKey && newContext && freeContext && verifyInit && verify;
    }
};

const CryptoApi &cryptoApi()
{
    // The library name below is tied to major version 3, so the pointer types must come from
    // headers of the same version.
    static_assert(OPENSSL_VERSION_MAJOR == 3, "libcrypto.so.3 is the library of OpenSSL 3");
    // Initialised once, even when several threads arrive together. A failed load is kept as well:
    // later calls get the same null members without another try.
    static const CryptoApi api = [] {
        // Static so that it outlives the lambda, because the returned pointers lead into this
        // library.
        static LazyLibrary library("libcrypto.so.3");
        CryptoApi functions;
        if (!library.load())
            return functions;
        library.bind(functions.newRawPublicKey, "EVP_PKEY_new_raw_public_key", {});
        library.bind(functions.freeKey, "EVP_PKEY_free", {});
        library.bind(functions.newContext, "EVP_MD_CTX_new", {});
        library.bind(functions.freeContext, "EVP_MD_CTX_free", {});
        library.bind(functions.verifyInit, "EVP_DigestVerifyInit", {});
        library.bind(functions.verify, "EVP_DigestVerify", {});
        return functions;
    }();
    return api;
}

// Without libcrypto nothing is verified, so the update is refused.
bool verifyWithKey(const UpdateSigningKey &key, const unsigned char *data, size_t length,
                   const std::vector<unsigned char> &signature)
{
    const CryptoApi &crypto = cryptoApi();
    if (!crypto.complete())
        return false;
    // unique_ptr does not call its deleter for null, so a key that could not be made needs no
    // special care. The context is declared later and therefore freed first.
    std::unique_ptr<EVP_PKEY, decltype(crypto.freeKey)> publicKey(
        crypto.newRawPublicKey(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        crypto.freeKey);
    std::unique_ptr<EVP_MD_CTX, decltype(crypto.freeContext)> context(crypto.newContext(),
                                                                       crypto.freeContext);
    // The digest argument is null because Ed25519 does its own hashing and OpenSSL accepts no
    // separate digest for it.
    if (!publicKey || !context ||
        crypto.verifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // The result can be negative on an error, so only an exact 1 counts; a plain truth test would
    // accept errors.
    return crypto.verify(context.get(), signature.data(), signature.size(), data, length) == 1;
}

} // namespace

std::vector<UpdateSigningKey> parseUpdateSigningKeys(const StrStoreW &text)
{
    // A run of separators counts as one: "A, B;C" gives three entries.
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    std::vector<UpdateSigningKey> keys;
    for (const QString &entry : toQString(text).split(separators, Qt::SkipEmptyParts)) {
        const auto decoded = QByteArray::fromBase64Encoding(
            entry.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // A padded key is 44 characters of base64. An entry that decodes to 31 bytes is skipped
        // and the others still count; the memcpy below relies on exactly 32.
        if (!decoded || decoded.decoded.size() != 32)
            continue;
        UpdateSigningKey key;
        std::memcpy(key.data(), decoded.decoded.constData(), key.size());
        keys.push_back(key);
    }
    return keys;
}

std::vector<UpdateSigningKey> updateSigningKeys()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return {};
    return parseUpdateSigningKeys(prg->interfaceSettings->UpdateSigningKeys);
}

StrStoreW updateSignaturePath(const StrStoreW &installerPath)
{
    StrStoreW path(installerPath);
    path.append(u".sig");
    return path;
}

bool verifyUpdateSignature(int installerFd, const std::string &signaturePath,
                           const std::vector<UpdateSigningKey> &keys)
{
    std::vector<unsigned char> signature;
    // Without keys no file is touched. The signature must be exactly 64 bytes, so one saved with a
    // trailing newline has 65 and fails.
    if (keys.empty() || !readSignature(signaturePath, signature) ||
        signature.size() != kSignatureBytes)
        return false;
    struct stat info = {};
    if (::fstat(installerFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxInstallerBytes)
        return false;
    // Ed25519 reads the message twice: the file is mapped rather than copied.
    const auto length = static_cast<size_t>(info.st_size);
    // Maps from offset 0 wherever the descriptor stands, and does not move it.
    void *mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, installerFd, 0);
    if (mapped == MAP_FAILED)
        return false;
    std::unique_ptr<void, Unmap> mapping(mapped, Unmap{length});
    const auto *data = static_cast<const unsigned char *>(mapped);
    for (const UpdateSigningKey &key : keys)
        if (verifyWithKey(key, data, length, signature))
            return true;
    return false;
}

bool verifyFileSignature(const StrStoreW &path)
{
    if (path.isEmpty())
        return false;
    const std::string name = utf16ToUtf8(path.view());
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool valid =
        verifyUpdateSignature(fd, utf16ToUtf8(updateSignaturePath(path).view()), updateSigningKeys());
    ::close(fd);
    return valid;
}
