#include "batchjob/batchwiztargetclass.h"

#include "batchjob/nodeattributes.h"
#include "batchjob/targetlistviewservices.h"
#include "batchjob/targettextpools.h"
#include "foundation/qvnodeclassw.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/formatter.h"

#include <string_view>

namespace {

constexpr std::u16string_view kDefaultList = u"(default)";

// A follow list read from a file: "(default)" is none, that is the wizard's default.
const StrStoreW *readList(InternPool &pool, const StrStoreW &value)
{
    return value.view() == kDefaultList ? nullptr : pool.intern(value.view());
}

std::u16string_view listText(const StrStoreW *list)
{
    return list != nullptr ? list->view() : std::u16string_view();
}

} // namespace

int BatchWizTargetClass::loadFromNode(const QvNodeClassW &element)
{
    batchwiztargetextraclass &data = makeDisplayData();
    if (data.listView == nullptr)
        data.listView = targetListViewServices();
    QvNodeClassW *copy = new QvNodeClassW(element);
    copy->setFlags(copy->flags() | QvNodeClassW::kKeepLayout);
    delete data.keptElement;
    data.keptElement = copy;

    auto attribute = [&element](const char16_t *name) {
        return element.getAttributeValue(name, -1);
    };
    if (const StrStoreW *value = attribute(u"errors"))
        errors = StrStoreW::parseInt(value->getString(), nullptr);
    if (const StrStoreW *value = attribute(u"warnings"))
        warnings = StrStoreW::parseInt(value->getString(), nullptr);
    if (const StrStoreW *value = attribute(u"flags"))
        flags = static_cast<uint32_t>(StrStoreW::parseInt(value->getString(), nullptr));
    if (const StrStoreW *value = attribute(u"target"))
        setString(value->getString(), kStringText);
    if (const StrStoreW *value = attribute(u"dayslimit"))
        dayLimit = StrStoreW::parseDouble(value->getString(), nullptr);
    if (const StrStoreW *value = attribute(u"fllimitto"))
        setString(value->getString(), kStringLimitTo);
    if (const StrStoreW *value = attribute(u"flextensions"))
        followExtensions = readList(followExtensionsPool(), *value);
    if (const StrStoreW *value = attribute(u"flextnofollow"))
        noFollowExtensions = readList(noFollowExtensionsPool(), *value);
    if (const StrStoreW *value = attribute(u"flmimetypes"))
        mediaTypes = readList(mediaTypesPool(), *value);
    if (const StrStoreW *value = attribute(u"fldepthlimit"))
        setValue(nullptr, StrStoreW::parseInt(value->getString(), nullptr), kValueDepth);

    int result = 0;
    if (const QvNodeClassW *request = element.findChildTag(u"fiec", QvNodeClassW::kExact)) {
        delete webRequest;
        webRequest = fileinfoextraclass::LoadFromNode(request);
        if (webRequest == nullptr)
            result = -6;
    }
    // An address without a request element still gets one, as every web-address target has.
    if (isUrl() && webRequest == nullptr) {
        webRequest = new fileinfoextraclass();
        webRequest->URL = text;
    }
    return result;
}

void BatchWizTargetClass::saveToNode(QvNodeClassW &root) const
{
    QvNodeClassW *element;
    if (displayData != nullptr && displayData->keptElement != nullptr) {
        element = new QvNodeClassW(*displayData->keptElement);
        root.appendChild(element);
    } else {
        element = root.addChildTag(u"target", 0);
    }
    if (webRequest != nullptr) {
        QvNodeClassW *request = element->findChildTag(u"fiec", QvNodeClassW::kExact);
        if (request == nullptr)
            request = element->addChildTag(u"fiec", 0);
        webRequest->StoreToNode(*request);
    } else {
        element->deleteChildTags(u"fiec");
    }
    const std::u16string flagWord = formatText(u"%u", {flags.load()});
    element->setAttributeValue(u"flags", flagWord.c_str(), QvNodeClassW::kAddMissing);
    element->setAttributeValue(u"target", text.getString(), QvNodeClassW::kAddMissing);
    setOrRemoveAttribute(*element, u"dayslimit",
                         dayLimit != 0.0 ? formatGeneral(dayLimit, 15) : std::u16string());
    setOrRemoveAttribute(*element, u"fllimitto", listText(limitTo));
    setOrRemoveAttribute(*element, u"flextensions", listText(followExtensions));
    setOrRemoveAttribute(*element, u"flextnofollow", listText(noFollowExtensions));
    setOrRemoveAttribute(*element, u"flmimetypes", listText(mediaTypes));
    setOrRemoveAttribute(*element, u"fldepthlimit",
                         depth != -1 ? formatText(u"%d", {depth}) : std::u16string());
}
