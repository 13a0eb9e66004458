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
