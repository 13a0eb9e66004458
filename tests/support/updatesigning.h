#pragma once

#include <openssl/evp.h>

#include <QByteArray>

#include <memory>
#include <string>

// A throwaway Ed25519 key that signs test installers the way the update server would.
class TestSigningKey
{
public:
    TestSigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

    // The public key as the UpdateSigningKeys setting holds it.
    std::string publicKeyBase64() const
    {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key.get(), raw, &length);
        return QByteArray(reinterpret_cast<const char *>(raw), static_cast<int>(length))
            .toBase64()
            .toStdString();
    }
    // The 64 raw bytes of the detached signature of data.
    std::string sign(const std::string &data) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), signature, &length,
                       reinterpret_cast<const unsigned char *>(data.data()), data.size());
        return std::string(reinterpret_cast<const char *>(signature), length);
    }
    EVP_PKEY *key() const { return m_key.get(); }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};
