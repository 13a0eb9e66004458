/*
 * Creates, copies and frees the record of one HTTP request, and answers from its last response
 * which code page and file kind the document has. Owned members are copied in depth, while a
 * running client and its window stay out of the copy. After a fetch, the same response data can be
 * handed to a validation job.
 */
#include "model/fileinfoextraclass.h"

#include "app/bridge/validatorfunctions.h"
#include "app/services/resultsservices.h"
#include "model/fileinfoclass.h"
#include "model/httpsettings.h"
#include "model/httptransfer.h"
#include "platform/codepage.h"

#include <QByteArray>

namespace {

// getFileKindFromPath flags: the path is a URL.
constexpr uint32_t kKindOfUrl = 2;

// Gives the target an object of its own, reusing one it already has, so two records do not share
// and later delete the same object.
template <class T> void copyOwned(T *&target, const T *source)
{
    if (source == nullptr) {
        delete target;
        target = nullptr;
    } else if (target == nullptr) {
        target = new T(*source);
    } else {
        *target = *source;
    }
}

} // namespace

fileinfoextraclass::fileinfoextraclass() : userAgent(programUserAgent())
{
}

fileinfoextraclass::~fileinfoextraclass()
{
    // The window must let go of the record before its members disappear.
    if (progressWindow != nullptr)
        progressWindow->attachRequest(nullptr);
    delete credentials;
    // The client goes while the form data it was given still exists.
    client.reset();
    delete receivedData;
    delete formData;
}

fileinfoextraclass &fileinfoextraclass::operator=(const fileinfoextraclass &other)
{
    if (this == &other)
        return *this;
    acceptLanguage = other.acceptLanguage;
    userAgent = other.userAgent;
    contentType = other.contentType;
    receiveFile = other.receiveFile;
    flags = other.flags;
    state = other.state;
    result = other.result;
    // Like userAgent, this points into a shared pool, so copying the pointer is enough.
    mediaType = other.mediaType;
    finalLocation = other.finalLocation;
    referer = other.referer;
    requestUrl = other.requestUrl;
    URL = other.URL;
    copyOwned(receivedData, other.receivedData);
    copyOwned(credentials, other.credentials);
    copyOwned(formData, other.formData);
    client.reset();
    if (progressWindow != nullptr)
        progressWindow->attachRequest(nullptr);
    progressWindow = nullptr;
    return *this;
}

int fileinfoextraclass::GetCodePage(int fallback) const
{
    // A label read as nothing (the replacement encoding) gives no code page to edit in.
    const int codePage = StrStoreW::charsetToCodePage(charset.getString());
    return codePage >= 0 && isSupportedCodePage(static_cast<uint32_t>(codePage)) ? codePage
                                                                                 : fallback;
}

int fileinfoextraclass::GetFileKind() const
{
    // Other media types do not decide: a "text/plain" response for page.htm is still judged by the
    // URL.
    if (mediaType != nullptr && getFileTypeFromContentType(*mediaType) == fileinfoclass::kKindHtml)
        return fileinfoclass::kKindHtml;
    return getFileKindFromPath(URL, nullptr, kKindOfUrl);
}

// The setting bits in flags survive. Header lines, state and result are not touched either;
// OpenFromWeb resets those itself.
void fileinfoextraclass::ClearResponse()
{
    flags &= ~kRedirected;
    finalLocation.setString(u"");
    requestUrl.setString(u"");
    contentType.setString(u"");
    charset.setString(u"");
    mediaType = nullptr;
}

void fileinfoextraclass::SendHeadersToValidator(int32_t job)
{
    // Without the library function nothing is sent; below, empty texts are skipped and header
    // lines keep their order.
    if (vyxFn.VyxSetStringW == nullptr)
        return;
    if (!charset.isEmpty())
        vyxFn.VyxSetStringW(job, vyx::kJobCharset, charset.getString());
    if (!contentType.isEmpty())
        vyxFn.VyxSetStringW(job, vyx::kJobContentType, contentType.getString());
    const int count = headerLines.getLineCount();
    for (int i = 0; i < count; ++i)
        if (const StrStoreW *line = headerLines.getAt(static_cast<uint32_t>(i)))
            vyxFn.VyxSetStringW(job, vyx::kJobHeaderLine, line->getString());
}
