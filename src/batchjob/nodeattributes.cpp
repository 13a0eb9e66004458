/*
 * Sets or removes one attribute of a tag node, treating an empty value as a removal.
 */
#include "batchjob/nodeattributes.h"

#include "foundation/qvnodeclassw.h"

#include <string>

void setOrRemoveAttribute(QvNodeClassW &element, const char16_t *name, std::u16string_view value)
{
    if (value.empty()) {
        removeAttribute(element, name);
        return;
    }
    // The view may lack a closing zero, which the c_str() passed on needs.
    const std::u16string text(value);
    element.setAttributeValue(name, text.c_str(), QvNodeClassW::kAddMissing);
}

void removeAttribute(QvNodeClassW &element, const char16_t *name)
{
    // Nodes other than tags are left unchanged, as are tags without the attribute.
    if (element.type() != QvNodeClassW::NodeType::Tag)
        return;
    // Index 0 is the element's name.
    if (QvNodeAttributeStoreW *attribute =
            element.findAttribute(std::u16string_view(name), QvNodeClassW::kExact))
        element.attributes()->removePointer(attribute);
}
