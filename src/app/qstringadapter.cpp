/*
 * Copies UTF-16 text between the two string types, with the list functions built on the
 * single-string ones. Lengths are passed explicitly, so a null unit inside a text does not end it;
 * only the plain pointer overload stops at the first one.
 */
#include "app/qstringadapter.h"

#include <string_view>

QString toQString(const StrStoreW &text)
{
    return QString::fromUtf16(text.getString(), static_cast<qsizetype>(text.getLength()));
}

QString toQString(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

StrStoreW toStrStoreW(const QString &text)
{
    return StrStoreW(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                         static_cast<size_t>(text.size())));
}

void assignQString(StrStoreW &target, const QString &text)
{
    target.setStringAndStringLength(reinterpret_cast<const char16_t *>(text.utf16()),
                                    static_cast<int>(text.size()));
}

QStringList toQStringList(const StringArrayStoreW &list)
{
    QStringList texts;
    // A null entry is skipped, so the result can be shorter than the list and its indexes can
    // differ.
    for (uint32_t i = 0; i < list.getInArray(); ++i)
        if (const StringArrayStoreObject *entry = list.entry(i))
            texts << toQString(entry->text());
    return texts;
}

void appendQStringList(StringArrayStoreW &list, const QStringList &texts)
{
    for (const QString &text : texts) {
        const StrStoreW copy = toStrStoreW(text);
        // The copy lives for one pass only, so the list must not keep its address.
        list.addStringEx2(&copy, StringArrayStoreW::kPtrStore, nullptr,
                          StringArrayStoreW::kAppend | StringArrayStoreW::kAllowEmpty);
    }
}
