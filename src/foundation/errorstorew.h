#pragma once

#include "foundation/strstorew.h"

#include <cstdint>
#include <memory>

// The error record components hand to each other for expected failures: a
// code and a message, rendered as "<code>: <message>" (a negative code renders
// the bare message).
class ErrorStoreW
{
public:
    // Flag bit 1: keep the first error; later ones are ignored while code != 0.
    static constexpr uint32_t kKeepFirstError = 1;

    explicit ErrorStoreW(uint32_t flags = 0);
    ErrorStoreW(const ErrorStoreW &source);
    ErrorStoreW &operator=(const ErrorStoreW &source);
    ~ErrorStoreW();

    int32_t getCode() const { return m_code; }
    bool hasError() const { return m_hasError; }
    uint32_t getFlags() const { return m_flags; }
    // Null until the first setError.
    const StrStoreW *getMessage() const { return m_message.get(); }

    // Without arguments (null, null, 0, 0) the format is stored as it stands;
    // otherwise each %s takes text1 then text2 and each %d number1 then number2.
    bool setError(int32_t code, const char16_t *format, const char16_t *text1 = nullptr,
                  const char16_t *text2 = nullptr, int32_t number1 = 0, int32_t number2 = 0);
    // Adds an error after the rendered earlier ones, joined with "; ".
    void appendError(int32_t code, const char16_t *message);
    void appendErrorStore(const ErrorStoreW &other);
    void appendErrorText(StrStoreW &out) const;
    StrStoreW &getErrorText(StrStoreW &out) const;
    // The rendered text, kept in the record's cache.
    const StrStoreW &getText();
    // Frees the message, sets the code to 0 and clears has-error.
    void clear();

private:
    std::unique_ptr<StrStoreW> m_message; // created on the first setError
    std::unique_ptr<StrStoreW> m_text;    // cache of getText
    int32_t m_code = 0;                   // 0 = none; -1 = a message without a code
    uint32_t m_flags = 0;
    bool m_hasError = false;
};
