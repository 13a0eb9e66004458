#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

#include <cstdint>

class ErrorStoreW;

// A URL split into its parts, with the parser of the URL Standard (2014 form,
// no state override). Every parse error is kept as a
// validation message; parsing gives up only where the standard does.
class QvURL
{
public:
    static constexpr uint32_t kRelativeFlag = 1;
    static constexpr uint32_t kAtFlag = 2;      // an '@' was seen in the authority
    static constexpr uint32_t kBracketFlag = 4; // inside brackets in the host

    // Flags of getHref.
    static constexpr uint32_t kNoFragment = 1;
    static constexpr uint32_t kNoQuery = 2;

    QvURL();
    QvURL(const QvURL &) = delete;
    QvURL &operator=(const QvURL &) = delete;
    ~QvURL();

    // Parses text against base (ignored when it holds an error). An absolute local
    // path is taken as its file URL. False for null text or when parsing fails.
    [[nodiscard]] bool setURL(const char16_t *text, const QvURL *base);
    // queryCodePage: the encoding of the document the text is in, which writes the query of
    // a web address (URL Standard's encoding override); UTF-8 by default.
    [[nodiscard]] bool parseURL(const char16_t *text, const QvURL *base,
                                uint32_t queryCodePage = 65001);
    void reset();

    bool isRelativeScheme() const;
    // Null for "file", an unknown or an empty scheme.
    const char16_t *getDefaultPort() const;
    void addValidationMessage(const char16_t *message);

    // Null parts play the standard's null.
    uint32_t getFlags() const { return m_flags; }
    const ErrorStoreW *getErrors() const { return m_errors; }
    const StrStoreW *getHost() const { return m_host; }
    const StrStoreW *getPort() const { return m_port; }
    const StrStoreW *getScheme() const { return m_scheme; }
    const StrStoreW *getSchemeData() const { return m_schemeData; }
    const StrStoreW *getUsername() const { return m_username; }
    const StrStoreW *getFragment() const { return m_fragment; }
    const StrStoreW *getPassword() const { return m_password; }
    const StrStoreW *getQuery() const { return m_query; }
    const PointerArrayManagerT<StrStoreW> &getPath() const { return *m_path; }

    // The serialised URL; flag 1 leaves out the fragment, flag 2 the query.
    void getHref(StrStoreW &out, uint32_t flags) const;

    // Host parser: true with out set, or false with out empty. Messages go to
    // *errors, created when null (owned by the caller).
    [[nodiscard]] static bool parseHost(StrStoreW &out, const char16_t *input, ErrorStoreW **errors);
    // Empty for a null host; an IPv6 address gets its brackets.
    static void serializeHost(StrStoreW &out, const StrStoreW *host);

private:
    friend class QvURLParser;

    static StrStoreW *cloneSegment(const StrStoreW *segment);
    void copyPath(const QvURL &base);
    void removeLastSegment();

    uint32_t m_flags = 0;
    ErrorStoreW *m_errors = nullptr;      // owned; the validation messages
    StrStoreW *m_host = nullptr;          // owned; serialised host
    StrStoreW *m_port = nullptr;          // owned; decimal, empty for the default port
    StrStoreW *m_scheme = nullptr;        // owned; lower case, without ':'
    StrStoreW *m_schemeData = nullptr;    // owned; the rest of a non-relative URL
    StrStoreW *m_username = nullptr;      // owned; percent-encoded
    StrStoreW *m_fragment = nullptr;      // owned; percent-encoded, without '#'
    StrStoreW *m_password = nullptr;      // owned; percent-encoded
    StrStoreW *m_query = nullptr;         // owned; percent-encoded, without '?'
    // Owned, never null; the segments in order, each percent-encoded.
    PointerArrayManagerT<StrStoreW> *m_path;
};

// The URL code points of the standard: ASCII letters and digits, a few
// punctuation characters and most non-ASCII code points.
bool isUrlCodePoint(char32_t c);
// True when text begins with a relative scheme ("http", "https", "ftp", "file",
// "gopher", "ws", "wss") and ':', compared without case.
bool startsWithRelativeScheme(const char16_t *text);
// Appends c, or its UTF-8 bytes as "%XX" when c is in the simple or the default
// encode set; c = 0 appends nothing.
void percentEncodeChar(char32_t c, StrStoreW &out, bool simpleSet);
// IPv6 parser: true with the eight 16-bit pieces, or false with a message.
[[nodiscard]] bool parseIPv6(uint32_t pieces[8], const char16_t *input, ErrorStoreW **errors);
// The shortest form, the first longest run of zero pieces written as "::".
void serializeIPv6(StrStoreW &out, const uint32_t pieces[8], bool brackets);
// out empty when text is not an IPv6 address.
void serializeIPv6Text(StrStoreW &out, const char16_t *text, bool brackets);
// The normalised form of a target's address: true with out = the serialised URL
// (validation messages alone do not fail it), false with out unchanged.
[[nodiscard]] bool normalizeTargetUrl(StrStoreW &out, const char16_t *address);
