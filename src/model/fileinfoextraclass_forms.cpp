/*
 * Moves a request record between three forms: the object itself, a text block of KEY=value lines
 * and the attributes of a node; it also lets a request take settings over from a referrer. Both
 * writers leave out an agent that is null, empty or the program's own, and write a password only
 * when the flags ask for credentials to be sent. Both readers start from a default record, share
 * the helpers for flags, credentials and form data, and hand the result to the caller, who then
 * owns it.
 */
#include "model/fileinfoextraclass.h"

#include "foundation/qvnodeclassw.h"
#include "model/httpsettings.h"
#include "model/internpool.h"
#include "platform/exception.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The keys of the text block, in the order the writer puts them.
constexpr char16_t kBlockStart[] = u"<FIEC>";
constexpr char16_t kBlockEnd[] = u"</FIEC>";
constexpr char16_t kKeyVersion[] = u"VERSION=";
constexpr char16_t kKeyAgent[] = u"AGENT=";
constexpr char16_t kKeySendStream[] = u"SENDSTREAM=";
constexpr char16_t kKeyAcceptLanguage[] = u"ACCEPTLANGUAGE=";
constexpr char16_t kKeyFlags[] = u"FLAGS=";
constexpr char16_t kKeyPassword[] = u"PASSWORD=";
constexpr char16_t kKeyUrl[] = u"URL=";
constexpr char16_t kKeyUserName[] = u"USERNAME=";
// A form-data value that stands for "no form data".
constexpr char16_t kNoFormData[] = u"(none)";

// One line of the block. A line break inside a value would end the line there and let the
// rest be read as a key of its own (form data "x\nURL=..." would rewrite the URL), and a NUL
// ends the line's text for whatever reads it as a C string, so both become blanks.
void addBlockLine(FileStoreW &lines, std::u16string_view key, std::u16string_view value)
{
    std::u16string text(key);
    for (char16_t c : value)
        text += c == u'\r' || c == u'\n' || c == 0 ? u' ' : c;
    auto *line = new StrStoreW(text); // handed to the line store
    lines.addLine(&line, 0);
}

bool isProgramAgent(const StrStoreW *agent)
{
    const StrStoreW *program = programUserAgent();
    // The same pointer settles it at once; equal text at another address still counts, whatever
    // its case.
    return agent == program ||
           (agent->getLength() == program->getLength() && agent->isEqualNoCase(*program));
}

// Whether the user agent is worth writing: set, not empty and not the program's own.
bool hasOwnAgent(const StrStoreW *agent)
{
    return agent != nullptr && !agent->isEmpty() && !isProgramAgent(agent);
}

const StrStoreW &passwordOf(const fileinfoextraclass &record)
{
    return record.credentials != nullptr ? record.credentials->password : emptyStrStoreW();
}

const StrStoreW &userNameOf(const fileinfoextraclass &record)
{
    return record.credentials != nullptr ? record.credentials->userName : emptyStrStoreW();
}

// Creates the store on demand, so call it only to write: a store made by a mere read would leave
// credentials non-null, and isPlainFor would answer false.
QvAuthStore &credentialsOf(fileinfoextraclass &record)
{
    if (record.credentials == nullptr)
        record.credentials = new QvAuthStore(); // owned by the record
    return *record.credentials;
}

// A value read for the password or the user name changes the record only when it differs,
// so reading an empty one creates no credentials.
void readCredential(fileinfoextraclass &record, StrStoreW QvAuthStore::*member,
                    std::u16string_view value)
{
    const StrStoreW &current =
        record.credentials != nullptr ? record.credentials->*member : emptyStrStoreW();
    if (current.view() == value)
        return;
    credentialsOf(record).*member = StrStoreW(value);
}

// Null and empty form data are different states: "(none)" gives null, an empty value gives an
// empty string, and the writers leave out only the null one.
void readFormData(fileinfoextraclass &record, std::u16string_view value)
{
    if (value == kNoFormData) {
        delete record.formData;
        record.formData = nullptr;
    } else if (record.formData == nullptr) {
        record.formData = new StrStoreW(value); // owned by the record
    } else {
        *record.formData = StrStoreW(value);
    }
}

// Flags are written as an unsigned decimal and read back only in that form: a sign, other
// characters or a value beyond 32 bits would switch on options nobody chose, so such a value
// is refused and the flags stay as they were.
std::optional<uint32_t> readFlags(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    // Ten digits are enough for the largest accepted value, 4294967295, and cap the sum at
    // 9999999999, which cannot overflow the 64-bit total. Leading zeros count towards the ten.
    // "4294967296" gets past this test and is refused by the range check below.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

bool startsWith(std::u16string_view line, std::u16string_view key)
{
    // substr stops at the end of the line, so a line shorter than the key just compares unequal.
    return line.substr(0, key.size()) == key;
}

// Removing the attribute when there is nothing to write keeps a node that is stored to again from
// holding on to an old value. The value is used only when present is true, so callers may pass
// null otherwise.
void setOrRemove(QvNodeClassW &node, const char16_t *name, bool present, const char16_t *value)
{
    if (present) {
        node.setAttributeValue(name, value, QvNodeClassW::kAddMissing);
    } else if (QvNodeAttributeStoreW *attribute =
                   node.findAttribute(std::u16string_view(name), QvNodeClassW::kExact)) {
        node.attributes()->removePointer(attribute);
    }
}

} // namespace

// Each tested bit of inheritFlags selects one group of fields. A null referrer resets a chosen
// group instead of leaving it as it was.
void fileinfoextraclass::InheritFrom(const fileinfoextraclass *referrer, uint32_t inheritFlags)
{
    if (inheritFlags & kInheritAgent) {
        mediaType = nullptr;
        if (referrer != nullptr) {
            userAgent = referrer->userAgent;
            acceptLanguage = referrer->acceptLanguage;
            // Only these two option bits come from the referrer; the record's other flags survive
            // the masking.
            flags =
                (flags & ~(kCookiesOff | kHttp10)) | (referrer->flags & (kCookiesOff | kHttp10));
        } else {
            userAgent = programUserAgent();
            acceptLanguage.setString(u"");
        }
    }
    if (inheritFlags & kInheritCredentials) {
        if (referrer != nullptr) {
            if (referrer->credentials == nullptr) {
                delete credentials;
                credentials = nullptr;
            } else {
                // Assigned into this record's own store: sharing the referrer's pointer would have
                // two records delete the same object.
                credentialsOf(*this) = *referrer->credentials;
            }
            // Set even when the referrer had no credentials; the writers also test for an empty
            // password, so none is written then.
            flags |= kSendCredentials;
        } else {
            delete credentials;
            credentials = nullptr;
            flags &= ~kSendCredentials;
        }
    }
    // For a redirected referrer the address it ended at counts: a request for /a that finished at
    // /b gives /b. Without the flag, or with an empty finalLocation, URL is used.
    if (inheritFlags & kInheritReferer) {
        if (referrer == nullptr)
            referer.setString(u"");
        else if ((referrer->flags & kRedirected) && !referrer->finalLocation.isEmpty())
            referer = referrer->finalLocation;
        else
            referer = referrer->URL;
    }
}

void fileinfoextraclass::SaveToText(FileStoreW &lines) const
{
    addBlockLine(lines, kBlockStart, u"");
    addBlockLine(lines, kKeyVersion, u"1");
    if (hasOwnAgent(userAgent))
        addBlockLine(lines, kKeyAgent, userAgent->view());
    if (formData != nullptr)
        addBlockLine(lines, kKeySendStream, formData->view());
    if (!acceptLanguage.isEmpty())
        addBlockLine(lines, kKeyAcceptLanguage, acceptLanguage.view());
    StrStoreW number;
    number.appendUnsigned(flags);
    addBlockLine(lines, kKeyFlags, number.view());
    // The user name further down does not depend on the flag, so a block can carry a name without
    // a password.
    if ((flags & kSendCredentials) && !passwordOf(*this).isEmpty())
        addBlockLine(lines, kKeyPassword, passwordOf(*this).view());
    if (!URL.isEmpty())
        addBlockLine(lines, kKeyUrl, URL.view());
    if (!userNameOf(*this).isEmpty())
        addBlockLine(lines, kKeyUserName, userNameOf(*this).view());
    addBlockLine(lines, kBlockEnd, u"");
}

// Feeds the stored lines to the other overload and counts them as they are taken. With first 3 and
// the end line at 7, *next becomes 8, so the caller can go on from there; if no end line is found,
// *next keeps its value.
fileinfoextraclass *fileinfoextraclass::LoadFromText(const FileStoreW &lines, int first, int *next)
{
    const int count = lines.getLineCount();
    int index = first < 0 ? 0 : first;
    fileinfoextraclass *record = LoadFromText([&](std::u16string_view &line) {
        if (index >= count)
            return false;
        const StrStoreW *stored = lines.getAt(static_cast<uint32_t>(index++));
        line = stored != nullptr ? stored->view() : u"";
        return true;
    });
    if (record != nullptr && next != nullptr)
        *next = index;
    return record;
}

// Tests each line against the keys, so their order does not matter. Lines that match none, among
// them the start and version lines, are skipped. nextLine must keep the text it hands out alive
// until its next call. Without an end line the partly filled record is freed and the result is
// null.
fileinfoextraclass *
fileinfoextraclass::LoadFromText(const std::function<bool(std::u16string_view &)> &nextLine)
{
    auto record = std::make_unique<fileinfoextraclass>();
    std::u16string_view line;
    while (nextLine(line)) {
        const size_t equals = line.find(u'=');
        // Only the first '=' splits, so "URL=/p?a=b" yields "/p?a=b". Without the npos test, npos
        // + 1 would wrap to 0 and give the whole line.
        const std::u16string_view value =
            equals == std::u16string_view::npos ? u"" : line.substr(equals + 1);
        if (startsWith(line, kBlockEnd))
            return record.release(); // transfers ownership
        if (startsWith(line, kKeyAcceptLanguage))
            record->acceptLanguage = StrStoreW(value);
        else if (startsWith(line, kKeyAgent))
            record->userAgent = userAgentPool().intern(value);
        else if (startsWith(line, kKeyFlags))
            record->flags = readFlags(value).value_or(record->flags);
        else if (startsWith(line, kKeyPassword))
            readCredential(*record, &QvAuthStore::password, value);
        else if (startsWith(line, kKeyUrl))
            record->URL = StrStoreW(value);
        else if (startsWith(line, kKeyUserName))
            readCredential(*record, &QvAuthStore::userName, value);
        else if (startsWith(line, kKeySendStream))
            readFormData(*record, value);
    }
    return nullptr;
}

// The agent is compared by pointer, which is stricter than isProgramAgent. A field added to the
// record needs a test here, or a record that uses it would pass as plain.
bool fileinfoextraclass::isPlainFor(std::u16string_view url) const
{
    return URL.view() == url && flags == 0 && state == 0 && result == 0 &&
           userAgent == programUserAgent() && acceptLanguage.isEmpty() && referer.isEmpty() &&
           credentials == nullptr && formData == nullptr && receivedData == nullptr &&
           mediaType == nullptr && openParameters == nullptr && progressWindow == nullptr &&
           !client && receiveFile.isEmpty() && requestUrl.isEmpty() && finalLocation.isEmpty() &&
           charset.isEmpty() && contentType.isEmpty() && headerLines.getLineCount() == 0;
}

int fileinfoextraclass::StoreToNode(QvNodeClassW &node) const
{
    StrStoreW number;
    number.appendUnsigned(flags);
    node.setAttributeValue(u"flags", number.getString(), QvNodeClassW::kAddMissing);
    // Worked out beforehand because the arguments are evaluated before setOrRemove looks at
    // present, and a null agent must not be dereferenced.
    const bool ownAgent = hasOwnAgent(userAgent);
    setOrRemove(node, u"agent", ownAgent, ownAgent ? userAgent->getString() : nullptr);
    setOrRemove(node, u"acceptlanguage", !acceptLanguage.isEmpty(), acceptLanguage.getString());
    setOrRemove(node, u"password", (flags & kSendCredentials) && !passwordOf(*this).isEmpty(),
                passwordOf(*this).getString());
    setOrRemove(node, u"sendstream", formData != nullptr,
                formData != nullptr ? formData->getString() : nullptr);
    setOrRemove(node, u"url", !URL.isEmpty(), URL.getString());
    setOrRemove(node, u"username", !userNameOf(*this).isEmpty(), userNameOf(*this).getString());
    return 0;
}

// An absent attribute leaves its field at the default, so a node without any still gives a record;
// a null node gives null.
fileinfoextraclass *fileinfoextraclass::LoadFromNode(const QvNodeClassW *node)
{
    if (node == nullptr)
        return nullptr;
    std::unique_ptr<fileinfoextraclass> record;
    try {
        record = std::make_unique<fileinfoextraclass>();
    } catch (const std::bad_alloc &) {
        throw EOutOfMemoryError(u"fileinfoextraclass::LoadFromNode(): fiecptr is NULL");
    }
    auto attribute = [node](const char16_t *name) { return node->getAttributeValue(name, -1); };
    if (const StrStoreW *agent = attribute(u"agent"))
        record->userAgent = userAgentPool().intern(agent->view());
    if (const StrStoreW *language = attribute(u"acceptlanguage"))
        record->acceptLanguage = *language;
    if (const StrStoreW *number = attribute(u"flags"))
        record->flags = readFlags(number->view()).value_or(record->flags);
    if (const StrStoreW *password = attribute(u"password"))
        readCredential(*record, &QvAuthStore::password, password->view());
    if (const StrStoreW *form = attribute(u"sendstream"))
        readFormData(*record, form->view());
    if (const StrStoreW *url = attribute(u"url"))
        record->URL = *url;
    if (const StrStoreW *userName = attribute(u"username"))
        readCredential(*record, &QvAuthStore::userName, userName->view());
    return record.release(); // transfers ownership
}
