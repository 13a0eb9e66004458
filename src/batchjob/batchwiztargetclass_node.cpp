#include "batchjob/batchwiztargetclass.h"

#include "batchjob/nodeattributes.h"
#include "batchjob/targetlistviewservices.h"
#include "batchjob/targettextpools.h"
#include "foundation/qvnodeclassw.h"
#include "model/fileinfoextraclass.h"
#include "model/internpool.h"
#include "platform/formatter.h"

#include <memory>
#include <optional>
#include <string>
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

bool sameAttributeNames(const QvNodeClassW &a, const QvNodeClassW &b)
{
    if (a.attributeCount() != b.attributeCount())
        return false;
    for (uint32_t i = 0; i < a.attributeCount(); ++i) {
        const QvNodeAttributeStoreW *first = a.attribute(i);
        const QvNodeAttributeStoreW *second = b.attribute(i);
        if (first == nullptr || second == nullptr || first->view() != second->view() ||
            first->hasNoValue() != second->hasNoValue())
            return false;
    }
    return true;
}

// A text node of white space that a kept copy writes as the given text.
bool isLayoutText(const QvNodeClassW *node, std::u16string_view text)
{
    return node != nullptr && node->flags() == 0 && node->lines() != nullptr &&
           node->lines()->isLastLineOpen() && node->lines()->text() == text;
}

// Whether a kept copy of element writes its children as written (children made afresh) is
// written one level below the list's root: each child on a line of its own indented by two
// blanks, the end tag on a line indented by one.
bool sameChildLayout(const QvNodeClassW &element, const QvNodeClassW &written)
{
    if (element.childCount() == 0 || written.childCount() == 0)
        return element.childCount() == written.childCount();
    if (element.childCount() != 2 * written.childCount() + 1)
        return false;
    for (uint32_t i = 0; i < written.childCount(); ++i) {
        const QvNodeClassW *child = element.child(2 * i + 1);
        const QvNodeClassW *fresh = written.child(i);
        if (!isLayoutText(element.child(2 * i), u"\n  ") || child == nullptr || fresh == nullptr ||
            child->childCount() != 0 || fresh->childCount() != 0 ||
            !sameAttributeNames(*child, *fresh))
            return false;
    }
    return isLayoutText(element.child(element.childCount() - 1), u"\n ");
}

} // namespace

int BatchWizTargetClass::loadFromNode(const QvNodeClassW &element)
{
    // Without the window (a headless run) a target needs display data only to keep its element.
    if (displayData != nullptr || targetListViewServices() != nullptr) {
        batchwiztargetextraclass &data = makeDisplayData();
        if (data.listView == nullptr)
            data.listView = targetListViewServices();
        delete data.keptElement;
        data.keptElement = nullptr;
    }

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
    // A copy costs more than the target itself, so only an element that saving the target
    // alone would not write again as it is (an attribute or a child this program does not
    // know, another order or layout) is kept.
    if (!writtenAsRead(element)) {
        auto copy = std::make_unique<QvNodeClassW>(element);
        copy->setFlags(copy->flags() | QvNodeClassW::kKeepLayout);
        makeDisplayData().keptElement = copy.release();
    }
    return result;
}

bool BatchWizTargetClass::writtenAsRead(const QvNodeClassW &element) const
{
    QvNodeClassW root;
    QvNodeClassW &written = *root.addChildTag(u"target", 0);
    writeElement(written);
    // Saving with a copy sets every attribute the target writes (the request's as well), so
    // equal names in equal order write equal attributes.
    return sameAttributeNames(element, written) && sameChildLayout(element, written);
}

void BatchWizTargetClass::saveToNode(QvNodeClassW &root) const
{
    if (displayData != nullptr && displayData->keptElement != nullptr) {
        auto *element = new QvNodeClassW(*displayData->keptElement);
        root.appendChild(element);
        writeElement(*element);
    } else {
        writeElement(*root.addChildTag(u"target", 0));
    }
}

void BatchWizTargetClass::writeElement(QvNodeClassW &element) const
{
    std::optional<fileinfoextraclass> plain;
    if (const fileinfoextraclass *settings = requestOrPlain(plain)) {
        QvNodeClassW *request = element.findChildTag(u"fiec", QvNodeClassW::kExact);
        if (request == nullptr)
            request = element.addChildTag(u"fiec", 0);
        settings->StoreToNode(*request);
    } else {
        element.deleteChildTags(u"fiec");
    }
    const std::u16string flagWord = formatText(u"%u", {flags.load()});
    element.setAttributeValue(u"flags", flagWord.c_str(), QvNodeClassW::kAddMissing);
    element.setAttributeValue(u"target", text.getString(), QvNodeClassW::kAddMissing);
    setOrRemoveAttribute(element, u"dayslimit",
                         dayLimit != 0.0 ? formatGeneral(dayLimit, 15) : std::u16string());
    setOrRemoveAttribute(element, u"fllimitto", listText(limitTo));
    setOrRemoveAttribute(element, u"flextensions", listText(followExtensions));
    setOrRemoveAttribute(element, u"flextnofollow", listText(noFollowExtensions));
    setOrRemoveAttribute(element, u"flmimetypes", listText(mediaTypes));
    setOrRemoveAttribute(element, u"fldepthlimit",
                         depth != -1 ? formatText(u"%d", {depth}) : std::u16string());
}
