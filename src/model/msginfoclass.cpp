/*
 * Sorts a message into its group, builds the bracketed label that goes before its text, and on
 * destruction deals with its mark in the owner's document.
 */
#include "model/msginfoclass.h"

#include "model/fileinfoclass.h"

msginfoclass::~msginfoclass()
{
    if (owner != nullptr && owner->editDocument && markNumber >= 0)
        fileinfoclass::findMessageMark(owner->editDocument.get(), markNumber, 1);
    delete extraText;
}

int32_t msginfoclass::getGroupKind() const
{
    if (flags & kStyles)
        return kGroupStyles;
    if (flags & kAccessibility)
        return kGroupAccessibility;
    return kGroupGrouped;
}

void msginfoclass::getGroupLabel(StrStoreW &out, bool append) const
{
    if (!append)
        out.setString(u"");
    StrStoreW label((flags & kAccessibility) ? u"Accessibility"
                    : (flags & kStyles)      ? u"Styles"
                                             : u"");
    if (!category.isEmpty()) {
        // Category "Links" without either flag gives "(Grouped->Links) "; with no flag and no
        // category the text goes out without brackets.
        label.append(label.isEmpty() ? u"Grouped->" : u"->");
        label.append(category);
    }
    if (!label.isEmpty()) {
        out.appendChar(u'(');
        out.append(label);
        out.append(u") ");
    }
    out.append(text);
}
