/*
 * Composes the texts by which a document is named, captioned and addressed. getFileName fills the
 * caller's buffer in stages and calls itself or tabCaption for the composed forms; tabCaption
 * calls back with kNameFilePart alone, which ends the recursion. The getters that return a
 * reference or pointer lend storage held elsewhere, so the text lives no longer than its holder.
 * getString and linkResolutionBase share the scratch member, and a later call overwrites what an
 * earlier one returned there.
 */
#include "model/fileinfoclass.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/programfolders.h"
#include "app/volatileclass.h"
#include "foundation/addresstext.h"
#include "foundation/pathprocessorw.h"
#include "model/encodingnames.h"
#include "model/fileinfoextraclass.h"
#include "platform/formatter.h"

namespace {

constexpr const char16_t *kUntitled = u"[Untitled]";
// Serves both as the longest last URL segment a tab shows whole and as the length of the tail
// shown instead.
constexpr uint32_t kCaptionTailLength = 25;

} // namespace

// The running instance's own folder comes first, then the system's temporary folder. If neither
// can be had the result is an empty string, not an error.
StrStoreW documentTemporaryFolder()
{
    if (prg != nullptr && prg->runtime != nullptr && !prg->runtime->instanceFolder.isEmpty())
        return prg->runtime->instanceFolder;
    StrStoreW folder;
    if (!GetTempFolder(folder))
        folder.setString(u"");
    return folder;
}

// Stages run in a fixed order and a later one overwrites out, so flags combine as fallbacks. With
// kNamePath | kNameUrl the path is written first and the URL replaces it if the document is no
// real file and has one.
StrStoreW &fileinfoclass::getFileName(StrStoreW &out, uint32_t nameFlags) const
{
    out.setString(u"");
    // Read before nameFlags may be replaced below; otherwise kNamePathOrUrl would lose the request
    // to hide the password.
    const bool shown = nameFlags & kNameShown;
    if (nameFlags & kNameFolder) {
        out = path;
        out.removeLastPathComponent(1);
    }
    if (nameFlags & kNamePathOrUrl)
        nameFlags = kNamePath | kNameUrl;
    // A dot in a folder name is not an extension.
    if (nameFlags & kNameExtension)
        StrStoreW::getExtension(out, path.getString(), 1);
    if (nameFlags & kNameFileOrTempName) {
        if (isRealFile()) {
            out = path;
        } else {
            // A document without a file gets a name from its serial number: serial 7 becomes
            // 7.html in the temporary folder.
            StrStoreW name;
            name.appendUnsigned(m_serial);
            name.append(u".html");
            appendFileName(out, documentTemporaryFolder(), name.getString());
        }
    }
    if (nameFlags & kNameFilePart) {
        StrStoreW full;
        // The full name goes to a buffer of its own, and kNameUrl is not passed on, so the file
        // part comes from the path even for a document with a URL.
        getFileName(full, kNamePath | (nameFlags & kNameNoUntitled));
        PathProcessorW::getFileNamePart(out, full.getString(), false);
    }
    if (nameFlags & kNamePath) {
        out = path;
        if (out.isEmpty() && !(nameFlags & kNameNoUntitled))
            out.setString(kUntitled);
    }
    if ((nameFlags & kNameUrl) && !isRealFile()) {
        const StrStoreW *url = nullptr;
        if (isBrowserSource()) {
            url = &baseUrl;
        } else if (request != nullptr) {
            url = &request->URL;
            if ((nameFlags & kNameFinalUrl) && (request->flags & fileinfoextraclass::kRedirected) &&
                !request->finalLocation.isEmpty())
                url = &request->finalLocation;
        }
        // An empty URL leaves the text of the earlier stages standing.
        if (url != nullptr && !url->isEmpty())
            out = *url;
    }
    if (nameFlags & kNameTabCaption) {
        tabCaption(out);
        if (!(nameFlags & kNameNoModifiedMark) && editDocument && editDocument->isModified())
            out.append(u"**");
    }
    // Done last so that it covers whichever stage supplied the address.
    if (shown)
        hideAddressPassword(out);
    return out;
}

void fileinfoclass::tabCaption(StrStoreW &out) const
{
    out.setString(u"");
    if (isBrowserSource()) {
        out.setString(u"WB Source");
        return;
    }
    if (isRealFile()) {
        getFileName(out, kNameFilePart);
    } else if (hasRequestUrl()) {
        StrStoreW url = request->URL;
        // The password is hidden while the address is still whole; the cut below may remove the
        // part by which it is recognised.
        hideAddressPassword(url);
        PathProcessorW::getLastUrlSegment(out, url.getString(), 3);
        if (out.isEmpty() || out.getLength() > kCaptionTailLength) {
            out.setString(u"...");
            // A 60-character URL starts at 35 and shows three dots plus its last 25 characters. A
            // shorter one starts at 0, since the unsigned subtraction would wrap.
            const uint32_t from =
                url.getLength() > kCaptionTailLength ? url.getLength() - kCaptionTailLength : 0;
            out.append(url.view().substr(from));
        }
    }
    if (out.isEmpty())
        getFileName(out, kNameFilePart);
}

// Bit 1 is required, otherwise the result is empty. Web documents give the caption in quotes and
// then the path or URL in brackets; others give the quoted file part.
StrStoreW &fileinfoclass::getQuotedName(StrStoreW &out, uint32_t nameFlags) const
{
    out.setString(u"");
    if (!(nameFlags & 1))
        return out;
    StrStoreW name;
    out.appendChar(u'"');
    if (isWebDocument()) {
        out.append(getFileName(name, kNameTabCaption | kNameNoModifiedMark));
        out.append(u"\" [");
        out.append(getFileName(name, kNamePath | kNameUrl));
        out.appendChar(u']');
    } else {
        out.append(getFileName(name, kNameFilePart));
        out.appendChar(u'"');
    }
    return out;
}

const StrStoreW &fileinfoclass::getSourceName() const
{
    return hasRequestUrl() ? request->URL : path.text();
}

// Goes by finalLocation alone and does not consult the kRedirected flag, unlike getFileName.
const StrStoreW &fileinfoclass::getFinalSourceName() const
{
    if (request != nullptr && !request->finalLocation.isEmpty())
        return request->finalLocation;
    return getSourceName();
}

// Bit 2 appends to the text already in out, bit 4 takes the actual code page instead of the
// requested one, bit 1 adds brackets and bit 8 a full stop. An unknown code page adds no name, but
// the full stop still follows.
StrStoreW &fileinfoclass::getEncodingName(StrStoreW &out, uint32_t nameFlags) const
{
    if (!(nameFlags & 2))
        out.setString(u"");
    const int32_t codePage = (nameFlags & 4) ? actualCodePage : requestedCodePage;
    if (const char16_t *name = encodingNameOf(codePage)) {
        if (nameFlags & 1)
            out.append(u" [");
        out.append(name);
        if (nameFlags & 1)
            out.appendChar(u']');
    }
    if (nameFlags & 8)
        out.appendChar(u'.');
    return out;
}

// Later tests override earlier ones: link base, then URL, password, user name and counts, in
// falling priority. With nothing found the result is null, or the empty scratch text under
// kStringNeverNull.
const StrStoreW *fileinfoclass::getString(uint32_t stringFlags)
{
    scratch.setString(u"");
    const StrStoreW *result = nullptr;
    if (stringFlags & kStringCounts) {
        const int32_t errors = resultInteger(vyx::kResultErrors);
        if (errors >= 0) {
            // 3 errors and 12 warnings give 03e,12w.
            scratch.setString(
                formatText(u"%02de,%02dw", {errors, resultInteger(vyx::kResultWarnings)}).c_str());
            result = &scratch;
        }
    }
    if (request != nullptr && (stringFlags & (kStringUserName | kStringPassword))) {
        const QvAuthStore *auth = request->credentials;
        if (stringFlags & kStringUserName)
            result = auth ? &auth->userName : &emptyStrStoreW();
        if (stringFlags & kStringPassword)
            result = auth ? &auth->password : &emptyStrStoreW();
    }
    if ((stringFlags & kStringUrl) && request != nullptr)
        result = &request->URL;
    if (stringFlags & kStringLinkBase) {
        if (const StrStoreW *base = linkResolutionBase())
            result = base;
    }
    if (result == nullptr && (stringFlags & kStringNeverNull))
        result = &scratch;
    return result;
}

// Tries the base address the validator found in the document, then the request's address, then the
// file path. Null means that relative links have nothing to resolve against.
const StrStoreW *fileinfoclass::linkResolutionBase()
{
    if (isBrowserSource())
        return &baseUrl;
    const int32_t handle = validationHandle();
    if (handle >= 0 && vyxFn.VyxGetInteger4EZW && vyxFn.VyxGetString4W) {
        const int32_t index = vyxFn.VyxGetInteger4EZW(handle, vyx::kNamedIndex, u"basehref");
        if (index >= 0) {
            scratch.setString(vyxFn.VyxGetString4W(handle, vyx::kNamedElementText, index, 0));
            scratch.decodeEntities(nullptr, nullptr, 0);
            return &scratch;
        }
    }
    if (request != nullptr) {
        const StrStoreW *url = &request->URL;
        if ((request->flags & fileinfoextraclass::kRedirected) && !request->finalLocation.isEmpty())
            url = &request->finalLocation;
        if (!url->isEmpty())
            return url;
    }
    return isRealFile() ? &path.text() : nullptr;
}
