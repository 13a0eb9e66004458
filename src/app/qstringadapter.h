#pragma once

#include "foundation/strstorew.h"

#include <QString>

// Conversions between the system's string and Qt's. Every conversion copies the
// code units: no QString ever shares a StrStoreW buffer, so either side may change
// or free its text afterwards.
QString toQString(const StrStoreW &text);
// A null text gives an empty QString.
QString toQString(const char16_t *text);
StrStoreW toStrStoreW(const QString &text);
void assignQString(StrStoreW &target, const QString &text);
