/*
 * Loads a list of strings from a registry key and saves it back, one value "String<n>" per slot
 * beside a count and two version numbers. Both directions set the root, open the key, settle the
 * count (-1 takes m_maximumCount, -2 goes by NumberOfStrings) and then walk the slots from 0.
 * Loading bounds that walk by the value names really present, in the key or its fallback. Saving
 * deletes the value of a slot that has no text.
 */
#include "foundation/stringarraystorew.h"

#include "foundation/qvregistryexw.h"
#include "platform/charclass.h"

#include <algorithm>

namespace {

constexpr char16_t kNumberOfStrings[] = u"NumberOfStrings";
constexpr char16_t kVersion[] = u"Version";
constexpr char16_t kFormatVersion[] = u"FormatVersion";
constexpr std::u16string_view kStringPrefix = u"String";

StrStoreW stringValueName(int index)
{
    StrStoreW name(kStringPrefix);
    name.appendInt(index);
    return name;
}

// One more than the highest n of a "String<n>" value in the open key; -1 when there is none.
int64_t stringValuesEnd(const Registry &registry)
{
    int64_t end = -1;
    for (const std::u16string &name : registry.getValueNames()) {
        // Ten digits at most keep index within int64_t: the largest is 9999999999. The bare name
        // "String" is passed over, while "String007" counts as 7 and gives an end of 8.
        if (name.size() <= kStringPrefix.size() || name.size() > kStringPrefix.size() + 10 ||
            compareNoCaseN(name.c_str(), kStringPrefix.data(), kStringPrefix.size()) != 0)
            continue;
        int64_t index = 0;
        bool digits = true;
        for (size_t i = kStringPrefix.size(); i < name.size() && digits; ++i) {
            digits = isDigitChar(name[i]);
            index = index * 10 + (name[i] - u'0');
        }
        if (digits)
            end = std::max(end, index + 1);
    }
    return end;
}

} // namespace

bool StringArrayStoreW::loadFromRegistry(QvRegistryExW *registry, RegistryRoot root,
                                         const char16_t *key, int count, int /*flags*/)
{
    if (!registry)
        return false;
    registry->closeKey();
    registry->setDefaultFallback(true);
    registry->registry().setRootKey(root);
    const bool opened = registry->openKey(key ? key : u"", true);
    // The old entries go even when the key did not open, so that case leaves an empty list.
    deleteAll();

    const bool countStored = count == -2;
    if (count == -1 && m_maximumCount >= 0)
        count = m_maximumCount;
    if (countStored) {
        count = 0; // a list without a stored count holds nothing
        registry->readInt(kNumberOfStrings, count, QvRegistryExW::kWriteBack);
    }
    registry->readInt(kVersion, m_version, QvRegistryExW::kWriteBack);
    registry->readInt(kFormatVersion, m_formatVersion, QvRegistryExW::kWriteBack);

    bool allRead = true;
    if (opened && count > 0) {
        // A damaged count must not mean billions of lookups: no value lies past the last stored
        // one.
        int64_t end = stringValuesEnd(registry->registry());
        if (const QvRegistryExW *fallback = registry->fallback())
            end = std::max(end, stringValuesEnd(fallback->registry()));
        // A stored count of 1000000 with String4 as the highest value gives last = 5. The minimum
        // is at most count, so the cast to int cannot overflow.
        const int last = static_cast<int>(std::min<int64_t>(count, end));
        for (int i = 0; i < last; ++i) {
            StrStoreW value;
            // One unreadable value makes the result false, yet the later ones are still loaded.
            if (!registry->readString(stringValueName(i).view(), value, 0)) {
                allRead = false;
                continue;
            }
            // An empty value adds no entry, so the list can hold fewer entries than values were
            // read.
            if (value.isEmpty())
                continue;
            auto entry = std::make_unique<StringArrayStoreObject>();
            entry->setFromRegistryText(value.getString()); // a broken form still gives its text
            add(entry.release());                          // the list owns it now
        }
    }
    registry->closeKey();
    // A count given by the caller is still held to the list's maximum; a stored count is taken as
    // it is.
    if (!countStored && m_maximumCount >= 0 &&
        deleteFrom(static_cast<uint32_t>(m_maximumCount)) < 0)
        return false;
    return opened && allRead;
}

bool StringArrayStoreW::saveToRegistry(QvRegistryExW *registry, RegistryRoot root,
                                       const char16_t *key, int count, int flags)
{
    if (!registry)
        return false;
    registry->closeKey();
    registry->setDefaultFallback(false);
    registry->registry().setRootKey(root);
    const bool opened = registry->openKey(key ? key : u"", true);

    if (count == -1 && m_maximumCount >= 0)
        count = m_maximumCount;
    // With -2 the loop covers just the entries in the list, and the number written here is what a
    // later load with -2 goes by.
    if (count == -2) {
        count = static_cast<int>(getInArray());
        registry->writeInt(kNumberOfStrings, count);
    }
    registry->writeInt(kVersion, m_version);
    registry->writeInt(kFormatVersion, 1);

    // Below, the call stands left of &&, so an earlier failure does not keep later values from
    // being written or the key from being closed.
    bool allWritten = true;
    if (opened) {
        StrStoreW stored;
        for (int i = 0; i < count; ++i) {
            StrStoreW name = stringValueName(i);
            // A slot without text loses its value, so a count past the entries removes what a
            // longer list left behind.
            if (getRegistryText(stored, static_cast<uint32_t>(i)))
                allWritten = registry->writeStrStore(name.view(), stored) && allWritten;
            else
                allWritten = registry->deleteValue(name.view()) && allWritten;
        }
    }
    if ((flags & kKeepKeyOpen) == 0)
        allWritten = registry->close() && allWritten;
    return opened && allWritten;
}
