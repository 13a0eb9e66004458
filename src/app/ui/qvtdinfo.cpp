/*
 * Collects the optional parts of a task box in one record that owns them. The setters and the part
 * accessors share one helper that allocates a text when it is first asked for, and the destructor
 * frees whatever was made.
 */
#include "app/ui/qvtdinfo.h"

namespace {

// Takes the pointer by reference so that the new object is stored in the caller's member, where
// the destructor finds it.
StrStoreW &createdOnUse(StrStoreW *&part)
{
    if (part == nullptr)
        part = new StrStoreW();
    return *part;
}

} // namespace

QvTDInfo::QvTDInfo(QWidget *owner) : ownerWindow(owner)
{
}

QvTDInfo::~QvTDInfo()
{
    // Parts never used are still null, which delete accepts. Copying is disabled, so no part is
    // freed twice.
    delete verificationText;
    delete collapsedButtonText;
    delete expandedButtonText;
    delete expandedText;
    delete footerText;
    delete inputText;
    delete customButtons;
}

void QvTDInfo::AddButton(const char16_t *caption)
{
    if (caption == nullptr)
        return;
    if (customButtons == nullptr)
        customButtons = new StringArrayStoreW();
    customButtons->addStringEx2(caption, StringArrayStoreW::kPtrText, nullptr,
                                StringArrayStoreW::kAppend | StringArrayStoreW::kAllowEmpty);
}

void QvTDInfo::SetExpandedText(const char16_t *text, uint32_t options)
{
    // Options only add flag bits. From the initial 0x1, option 0x1 gives 0x81; nothing here clears
    // a bit set earlier.
    expanded().setString(text);
    if (options & 0x1)
        flags |= kOneShotExpandedText;
    if (options & 0x2)
        flags |= kLiveLinks;
}

void QvTDInfo::SetInfoFooter(const char16_t *text, uint32_t options)
{
    setFooter(text, options, kFooterIconInformation);
}

void QvTDInfo::SetWarningFooter(const char16_t *text, uint32_t options)
{
    setFooter(text, options, kFooterIconWarning);
}

void QvTDInfo::SetUnsavedChangesFooter(int request)
{
    if (request == 1)
        SetWarningFooter(u"Changes will be lost if not saved.", 0);
}

// Text and icon are replaced by each call, so the last footer set wins. The link bit is shared
// with the expanded text.
void QvTDInfo::setFooter(const char16_t *text, uint32_t options, uint32_t icon)
{
    footer().setString(text);
    footerIcon = icon;
    if (options & 0x1)
        flags |= kOneShotFooter;
    if (options & 0x2)
        flags |= kLiveLinks;
}

StrStoreW &QvTDInfo::verification()
{
    return createdOnUse(verificationText);
}
StrStoreW &QvTDInfo::collapsedButton()
{
    return createdOnUse(collapsedButtonText);
}
StrStoreW &QvTDInfo::expandedButton()
{
    return createdOnUse(expandedButtonText);
}
StrStoreW &QvTDInfo::expanded()
{
    return createdOnUse(expandedText);
}
StrStoreW &QvTDInfo::footer()
{
    return createdOnUse(footerText);
}
StrStoreW &QvTDInfo::input()
{
    return createdOnUse(inputText);
}
