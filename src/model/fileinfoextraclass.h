#pragma once

#include "app/opaqueowner.h"
#include "foundation/filestorew.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <functional>
#include <string_view>

class AddNewFileTabParmClass;
class FetchProgressWindow;
class HttpTransfer;
class QByteArray;
class QvNodeClassW;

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
    // The code page the response's charset names; fallback when it names none we know.
    int GetCodePage(int fallback) const;
    // 1 (HTML) for a response of a "text/html" media type, else the kind of the URL by its
    // extension.
    int GetFileKind() const;

    // Target-list forms and inheritance (fileinfoextraclass_forms.cpp).

    // InheritFrom flags.
    static constexpr uint32_t kInheritAgent = 0x1; // agent, Accept-Language, HTTP/1.0, cookies
    static constexpr uint32_t kInheritCredentials = 0x2; // never across origins
    static constexpr uint32_t kInheritReferer = 0x4;
    // Gives a new request the settings of the request it was reached from; a null referrer
    // puts the program's defaults back.
    void InheritFrom(const fileinfoextraclass *referrer, uint32_t inheritFlags);
    // Appends the "<FIEC>" ... "</FIEC>" block of the settings.
    void SaveToText(FileStoreW &lines) const;
    // Reads the block that starts at line first (the line after "<FIEC>"); *next becomes the
    // index after "</FIEC>". Null, *next untouched, when the block does not end.
    static fileinfoextraclass *LoadFromText(const FileStoreW &lines, int first, int *next);
    // The same from lines handed over one at a time, from the one after "<FIEC>" (nextLine
    // gives false past the last): the lines are taken up to "</FIEC>"; null when it is missing.
    static fileinfoextraclass *
    LoadFromText(const std::function<bool(std::u16string_view &)> &nextLine);
    // Whether the record holds nothing a new record for the address would not: the default
    // settings, no credentials, no form data and no response. Lists hold many such records,
    // so their holders may leave them to be made when wanted.
    bool isPlainFor(std::u16string_view url) const;
    // Writes the settings as attributes of a "fiec" element; 0.
    int StoreToNode(QvNodeClassW &node) const;
    // A record from a "fiec" element; null for a null node.
    static fileinfoextraclass *LoadFromNode(const QvNodeClassW *node);

    // Fetching over HTTP (fileinfoextraclass_fetch.cpp). Interface thread only.

    // Starts fetching the URL into the receive file with a progress window; in waiting mode
    // (state kWaiting) returns once the fetch is over, the main windows disabled meanwhile.
    // Returns the result member: 0 started (or done), -1 failed, -3 HTTPS not available,
    // -4 the client is busy, -5 no progress window. Unless waiting, the main window's
    // OpenDownloadedDocument gets the record from the event loop after the fetch.
    int OpenFromWeb();
    // Stops the running fetch; it ends as cancelled, with its failure box.
    void Cancel();
    // The client's events.
    void HttpCliHeaderData(HttpTransfer &client);
    void HttpCliLocationChange(HttpTransfer &client);
    // Records a redirect: kRedirected, the final location, receive stream and header lines
    // emptied. A null client throws.
    void SetLocation(HttpTransfer *client);
    void HttpCliCommand(HttpTransfer &client, std::u16string_view command);
    void HttpCliCookie(HttpTransfer &client, std::u16string_view cookie);
    void HttpCliRequestDone(HttpTransfer &client, int errorCode);
    // A response of a binary media type gets kRefusedBinary and the refusal box.
    static void RefuseBinaryMediaType(HttpTransfer &client, fileinfoextraclass &record);
    // The bookkeeping of a finished response; returns the result member.
    int CompleteRequest();
    // Content-Type, media type and charset from the client's content type.
    void TakeContentType(const HttpTransfer &client);
    // Fetches of the interface thread waiting in their nested event loop now. While one
    // waits, queued commands must not run: they could close the document being reloaded.
    static int waitingFetches();

    // Every web-address target of a list keeps a request whose texts are mostly empty, so
    // they start without the usual spare room.
    static constexpr StrStoreW::flags_t kNoRoom = StrStoreW::kExactSize;
    StrStoreW URL{u"", kNoRoom};            // as the user gave it
    StrStoreW acceptLanguage{u"", kNoRoom}; // empty: no Accept-Language header
    StrStoreW referer{u"", kNoRoom};
    QvAuthStore *credentials = nullptr;    // owned; null: none
    StrStoreW receiveFile{u"", kNoRoom};   // path of the file that receives the body
    StrStoreW requestUrl{u"", kNoRoom};    // the URL requested: URL without its fragment
    StrStoreW finalLocation{u"", kNoRoom}; // after the last redirect
    QByteArray *receivedData = nullptr;    // owned; the body of a batch download; null: none
    StrStoreW charset{u"", kNoRoom};       // of the response's Content-Type
    uint32_t state = 0;
    int32_t result = 0; // 0 ok, -1 failed, -3 HTTPS not available, -4 busy, -5 no window
    AddNewFileTabParmClass *openParameters = nullptr; // not owned; set and freed by the opener
    const StrStoreW *userAgent = nullptr;             // into userAgentPool(); not owned
    const StrStoreW *mediaType = nullptr;             // into mediaTypePool(); not owned; null: none
    StrStoreW *formData = nullptr;                    // owned; the POST body; null: GET
    uint32_t flags = 0;
    FileStoreW headerLines;                        // the response header lines
    StrStoreW contentType{u"", kNoRoom};           // as received
    FetchProgressWindow *progressWindow = nullptr; // not owned; the running fetch's window
    OpaqueOwner<HttpTransfer> client;              // the network client of the last fetch
};
