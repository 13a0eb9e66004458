#pragma once

#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <QString>
#include <QStringList>

#include <string_view>

// Conversions between the system's string and Qt's. Every conversion copies the
// code units: no QString ever shares a StrStoreW buffer, so either side may change
// or free its text afterwards.
QString toQString(const StrStoreW &text);
// A null text gives an empty QString.
QString toQString(const char16_t *text);
QString toQString(std::u16string_view text);
StrStoreW toStrStoreW(const QString &text);
void assignQString(StrStoreW &target, const QString &text);
// Every entry's text, in order (attached integers are left behind).
QStringList toQStringList(const StringArrayStoreW &list);
// Appends a copy of every text, empty ones included.
void appendQStringList(StringArrayStoreW &list, const QStringList &texts);
