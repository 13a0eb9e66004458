/*
 * Turns the dialog's field values into a request object, translating the placeholder texts of the
 * histories into absent values and the check boxes into flag bits. The address is copied as given,
 * so normalizedWebAddress has to be applied beforehand.
 */
#include "results/openfromwebrequest.h"

#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/charclass.h"
#include "results/openfromwebhistories.h"

namespace {

bool isNotSpecified(const StrStoreW &text)
{
    return compareNoCase(text.getString(), kNotSpecified) == 0;
}

} // namespace

StrStoreW normalizedWebAddress(const StrStoreW &typed)
{
    StrStoreW address(typed);
    address.trim(StrStoreW::kTrimBoth);
    if (address.isEmpty() || compareNoCaseN(address.getString(), u"http", 4) == 0)
        return address;
    StrStoreW prefixed(u"http://");
    prefixed.append(address);
    return prefixed;
}

std::unique_ptr<fileinfoextraclass> buildWebRequest(const OpenFromWebFields &fields)
{
    auto request = std::make_unique<fileinfoextraclass>();
    request->URL = fields.url;
    request->userAgent =
        userAgentPool().intern(isNotSpecified(fields.agent) ? u"" : fields.agent.view());

    // A new request may already hold form data, so it is freed before the pointer is cleared.
    delete request->formData;
    request->formData = nullptr;
    // An empty field is remembered as "(none)", so it means no POST data as well.
    if (!fields.postData.isEmpty() && fields.postData.view() != kNoPostData)
        request->formData = new StrStoreW(fields.postData); // owned by the request

    if (!isNotSpecified(fields.acceptLanguage))
        request->acceptLanguage = fields.acceptLanguage;

    // A name or a password alone is enough. They are stored even when useCredentials is off;
    // kSendCredentials below records that choice separately.
    if (!fields.userName.isEmpty() || !fields.password.isEmpty()) {
        request->credentials = new QvAuthStore; // owned by the request
        request->credentials->userName = fields.userName;
        request->credentials->password = fields.password;
    }

    uint32_t &flags = request->flags;
    if (fields.setsCookieBit) {
        if (fields.cookiesEnabled)
            flags &= ~fileinfoextraclass::kCookiesOff;
        else
            flags |= fileinfoextraclass::kCookiesOff;
    }
    // The bit means HTTP 1.0, so the 1.1 choice clears it.
    if (fields.http11)
        flags &= ~fileinfoextraclass::kHttp10;
    else
        flags |= fileinfoextraclass::kHttp10;
    if (fields.useCredentials)
        flags |= fileinfoextraclass::kSendCredentials;
    else
        flags &= ~fileinfoextraclass::kSendCredentials;
    return request;
}
