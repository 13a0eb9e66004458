#pragma once

#include "app/opaqueowner.h"
#include "foundation/filestorew.h"
#include "foundation/strstorew.h"

#include <cstdint>

class AddNewFileTabParmClass;
class FetchProgressWindow;
class HttpTransfer;
class QByteArray;

// User name and password for HTTP authentication.
class QvAuthStore
{
public:
    StrStoreW userName;
    StrStoreW password; // never logged or shown
};

// One HTTP request and what its response said: the settings the user chose and the state of
// the last response. A web document keeps one as its request; Batch Wizard targets and
// one-off fetches keep their own. Owned by exactly one holder.
class fileinfoextraclass
{
public:
    // flags
    static constexpr uint32_t kSendCredentials = 0x1;
    static constexpr uint32_t kRedirected = 0x2; // finalLocation is valid
    static constexpr uint32_t kHttp10 = 0x4;
    static constexpr uint32_t kCookiesOff = 0x8;
    // state
    static constexpr uint32_t kOpenWhenDone = 0x1;
    static constexpr uint32_t kOpenWithParameters = 0x2;
    static constexpr uint32_t kWaiting = 0x4;
    static constexpr uint32_t kDone = 0x8;
    static constexpr uint32_t kCancelled = 0x10;
    static constexpr uint32_t kRefusedBinary = 0x20;
    static constexpr uint32_t kFailed = 0x40;

    // The initial values; the user agent is the program's agent text from the pool.
    fileinfoextraclass();
    fileinfoextraclass(const fileinfoextraclass &) = delete;
    // Deletes the credentials, the client with its streams, the received data and the form
    // data; not the open parameters, not the progress window.
    ~fileinfoextraclass();
    // Copies the settings and the response state (not the charset, header lines or open
    // parameters); this record's own client is deleted and its progress window forgotten.
    fileinfoextraclass &operator=(const fileinfoextraclass &other);

    // Empties the response members at the start of a fetch.
    void ClearResponse();
    // Hands the response to a validation job: charset (8006), Content-Type (8008), each
    // header line (8009).
    void SendHeadersToValidator(int32_t job);

    StrStoreW URL;            // as the user gave it
    StrStoreW acceptLanguage; // empty: no Accept-Language header
    StrStoreW referer;
    QvAuthStore *credentials = nullptr; // owned; null: none
    StrStoreW receiveFile;              // path of the file that receives the body
    StrStoreW requestUrl;               // the URL requested: URL without its fragment
    StrStoreW finalLocation;            // after the last redirect
    QByteArray *receivedData = nullptr; // owned; the body of a batch download; null: none
    StrStoreW charset;                  // of the response's Content-Type
    uint32_t state = 0;
    int32_t result = 0; // 0 ok, -1 failed, -3 HTTPS not available, -4 busy, -5 no window
    AddNewFileTabParmClass *openParameters = nullptr; // not owned; set and freed by the opener
    const StrStoreW *userAgent = nullptr;             // into userAgentPool(); not owned
    const StrStoreW *mediaType = nullptr;             // into mediaTypePool(); not owned; null: none
    StrStoreW *formData = nullptr;                    // owned; the POST body; null: GET
    uint32_t flags = 0;
    FileStoreW headerLines;                        // the response header lines
    StrStoreW contentType;                         // as received
    FetchProgressWindow *progressWindow = nullptr; // not owned; the running fetch's window
    OpaqueOwner<HttpTransfer> client;              // the network client of the last fetch
};
