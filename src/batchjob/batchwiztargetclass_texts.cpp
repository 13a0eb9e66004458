/*
 * Turns a batch target into the texts and numbers shown for it: names, sort key, flag letters,
 * result counts and request details. getStringAux and getInfo take a selector of bits and answer
 * for the first tested bit that is set; getStringAux leaves the work to getStringAuxUnguarded and
 * logs an Exception before passing it on. A target stands either for an open editor document or
 * for its own text, so several methods look at editorDocument first. Display names pass through
 * hideAddressPassword, while getSortKey, getEffectiveTarget and getBaseLocation leave that to
 * their caller.
 */
#include "batchjob/batchwiztargetclass.h"

#include "app/productinfo.h"
#include "app/services/batchjobservices.h"
#include "foundation/addresstext.h"
#include "foundation/pathprocessorw.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/exception.h"
#include "platform/formatter.h"
#include "platform/pathnames.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// The Target column keeps the start of a long address.
constexpr int kTargetColumnLength = 80;

// Copies by pointer and length, so the view needs no terminating null; an empty view empties out.
void assign(StrStoreW &out, std::u16string_view text)
{
    out.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
}

// Keeps a count within the two digits of the results text: 120 becomes 99. Only the upper end is
// limited, a negative count comes back unchanged.
int32_t capped(int32_t count)
{
    return std::min(count, 99);
}

} // namespace

void BatchWizTargetClass::getDisplayName(StrStoreW &out) const
{
    if (editorDocument != nullptr) {
        editorDocument->getFileName(out, fileinfoclass::kNamePath | fileinfoclass::kNameUrl);
        if (out.isEmpty())
            out.setString(u"[Untitled]");
    } else {
        out.assignFrom(text);
    }
    // Runs for both branches, since a document's name can be a URL just as the target's text can.
    hideAddressPassword(out);
}

std::u16string BatchWizTargetClass::quotedDisplayName() const
{
    StrStoreW name;
    getDisplayName(name);
    return u"\"" + printableName(name.view()) + u"\"";
}

// The reference is to a member of webRequest or of this target, so it holds only while that object
// lives and keeps its string.
const StrStoreW &BatchWizTargetClass::getEffectiveTarget() const
{
    if (webRequest != nullptr && !webRequest->finalLocation.isEmpty())
        return webRequest->finalLocation;
    return text;
}

const StrStoreW &BatchWizTargetClass::getSortKey(StrStoreW &out) const
{
    const std::u16string_view key = cachedSortKey();
    out.setStringAndStringLength(key.data(), static_cast<int>(key.size()));
    return out;
}

// Returns a view into text, valid only until text changes. The place is packed into one atomic
// number, start in the high 32 bits and length in the low: a key of 12 characters starting at 2 is
// stored as 2 << 32 | 12. A stored span is used until sortKeySpan is kNoSortKey again, so whatever
// changes text must reset it.
std::u16string_view BatchWizTargetClass::cachedSortKey() const
{
    if (editorDocument != nullptr)
        return {};
    // Relaxed order is enough: the span is a single value worked out from text alone, so two
    // threads that both find it unset store the same number.
    uint64_t span = sortKeySpan.load(std::memory_order_relaxed);
    if (span == kNoSortKey) {
        // The key is the text trimmed and less its last component: always a part of the text,
        // so a list keeps where it lies rather than a copy.
        StrStoreW key(text);
        key.removeLastPathComponent(1);
        const size_t start = key.isEmpty() ? 0 : text.view().find(key.view());
        // A key not found in text is stored as span 0, which reads back as an empty key and is not
        // searched for again.
        span = start == std::u16string_view::npos
                   ? 0
                   : static_cast<uint64_t>(start) << 32 | key.getLength();
        sortKeySpan.store(span, std::memory_order_relaxed);
    }
    return text.view().substr(static_cast<size_t>(span >> 32), span & UINT32_MAX);
}

// Resolves "./" against base, or against the target's own text when base is null; the kind of this
// target picks the rules even for a given base. A target of no known kind leaves out empty. base
// must not point into out, which is emptied before base is read.
void BatchWizTargetClass::getBaseLocation(StrStoreW &out, const char16_t *base) const
{
    const char16_t *from = base != nullptr ? base : text.getString();
    assign(out, u"");
    if (isUrl())
        PathProcessorW::resolveRelativePath(out, from, u"./",
                                            PathProcessorW::kUrl | PathProcessorW::kDropBaseFile);
    else if (isFile())
        PathProcessorW::resolveRelativePath(
            out, from, u"./", PathProcessorW::kLocalPath | PathProcessorW::kDropBaseFile);
    else if (isFolder())
        PathProcessorW::resolveRelativePath(out, from, u"./", PathProcessorW::kLocalPath);
}

// The order of the tests decides when several bits are set: kInfoIcon with kInfoDepth gives the
// icon. Yes or no answers are 1 or 0, and a selector with no known bit gives -1.
int32_t BatchWizTargetClass::getInfo(uint32_t selector)
{
    if (selector & kInfoIcon) {
        // A job's clone has no row and so no icon.
        if (job != nullptr)
            return -1;
        return makeDisplayData().getIconIndex();
    }
    if (selector & kInfoHasErrors)
        return errors > 0;
    if (selector & kInfoHasWarnings)
        return warnings > 0;
    if (selector & kInfoClean)
        return errors < 1 && warnings < 1;
    if (selector & kInfoMinusOne)
        return -1;
    if (selector & kInfoHasBadLinks)
        return badLinks > 0;
    if (selector & kInfoNoProblems)
        return errors < 1 && warnings < 1 && badLinks < 1;
    if (selector & kInfoUsesCredentials)
        return usesCredentials() ? 1 : 0;
    if (selector & kInfoDepth)
        return depth;
    return -1;
}

// The kind's letter comes first, then its details, then the general flags: a folder with
// kSubfolders and kFollowLinks gives "DIL", a URL with form data and credentials "UOP".
void BatchWizTargetClass::getFlagsText(StrStoreW &out) const
{
    assign(out, u"");
    if (editorDocument != nullptr)
        return;
    if (isFile()) {
        out.appendChar(u'F');
    } else if (isFolder()) {
        out.appendChar(u'D');
        if (flags & kSubfolders)
            out.appendChar(u'I');
    } else if (isUrl()) {
        out.appendChar(u'U');
        if (webRequest != nullptr && webRequest->formData != nullptr &&
            !webRequest->formData->isEmpty())
            out.appendChar(u'O');
        if (usesCredentials())
            out.appendChar(u'P');
    }
    if (flags & kFollowLinks)
        out.appendChar(u'L');
    if (flags & kNeverValidate)
        out.appendChar(u'N');
}

void BatchWizTargetClass::getStringAux(StrStoreW &out, uint32_t selector)
{
    try {
        getStringAuxUnguarded(out, selector);
    } catch (const Exception &caught) {
        BatchJobServices *services = batchJobServices();
        // Without a job or services there is nowhere to log, and the exception is only passed on.
        if (job != nullptr && services != nullptr) {
            StrStoreW line(u"2011032407 in getStringAux(): jobconfig: ptr:");
            line.append(formatText(u"%u", {reinterpret_cast<uintptr_t>(job)}));
            line.append(u". ");
            StrStoreW::appendExceptionText(line, caught);
            line.append(u". Please report this to ");
            line.append(kSupportEmailAddress);
            line.append(u".");
            services->addMessage(job, 1, line.getString(), 0x83);
        }
        throw;
    }
}

// A selector that matches no branch leaves out as it was.
void BatchWizTargetClass::getStringAuxUnguarded(StrStoreW &out, uint32_t selector)
{
    if (selector & kTextTargetColumn) {
        assign(out, u"");
        if (editorDocument != nullptr)
            return;
        if (isUrl()) {
            PathProcessorW::getLastUrlSegment(out, text.getString(), 1);
            if (out.isEmpty())
                out.assignFrom(text);
            // Hidden while the address is whole: shortening first could cut off the "@" that ends
            // the password.
            hideAddressPassword(out);
            out.shortenWithEllipsis(kTargetColumnLength);
        } else {
            // Only '/' separates here: a colon is an ordinary character of a file name.
            PathProcessorW::getFileNamePart(out, text.getString(), false);
        }
    } else if (selector & kTextFlags) {
        getFlagsText(out);
    } else if (selector & kTextResults) {
        assign(out, u"");
        // A negative error count gives a blank cell instead of zeros.
        if (editorDocument != nullptr || errors < 0)
            return;
        // With 120 errors, 3 warnings, 0 bad links and -1 misspellings the text is
        // "99e,03w,00b,00m".
        assign(out, formatText(u"%02de,%02dw,%02db,%02dm",
                               {capped(errors), capped(warnings), capped(badLinks),
                                capped(std::max(misspellings, 0))}));
    } else if (selector & (kTextDisplayName | kTextFullTarget)) {
        getDisplayName(out);
    } else if (selector & kTextSortKey) {
        getSortKey(out);
        hideAddressPassword(out);
    } else if (selector & (kTextUserAgent | kTextUserName | kTextPassword | kTextAcceptLanguage)) {
        // Declared out here so that a request placed in it outlasts the call and can be read
        // below.
        std::optional<fileinfoextraclass> plain;
        const fileinfoextraclass *request = requestOrPlain(plain);
        // Returns before out is emptied, so the caller's text stays.
        if (request == nullptr)
            return;
        assign(out, u"");
        if (selector & kTextUserAgent) {
            if (request->userAgent != nullptr)
                out.assignFrom(*request->userAgent);
        } else if (selector & (kTextUserName | kTextPassword)) {
            if (request->credentials != nullptr)
                out.assignFrom((selector & kTextUserName) ? request->credentials->userName
                                                          : request->credentials->password);
        } else {
            out.assignFrom(request->acceptLanguage);
        }
    } else if (selector & kTextLimitTo) {
        assign(out, u"");
        if (limitTo != nullptr)
            out.assignFrom(*limitTo);
    } else if (selector & kTextRefused) {
        throw Exception(u"2012091000");
    } else if (selector & kTextDiagnostic) {
        // A copy, so that hiding the password does not alter the target's own text.
        StrStoreW shown(text);
        hideAddressPassword(shown);
        assign(out, formatText(u"target: \"%s\", flags: %u, flags2: %u",
                               {shown.view(), flags.load(), typeFlags.load()}));
    } else if (selector & kTextProc) {
        assign(out, u"");
        if (editorDocument == nullptr)
            out.setString((flags & kProcess) ? u"Yes" : u"No");
    }
}

// Adds a separating space only when line already holds text; without a parent line stays
// unchanged.
void BatchWizTargetClass::appendParentInfo(StrStoreW &line) const
{
    if (parent == nullptr)
        return;
    if (!line.isEmpty())
        line.appendChar(u' ');
    StrStoreW name;
    parent->getDisplayName(name);
    line.append(u"The parent target is \"");
    line.append(name);
    line.append(u"\".");
}
