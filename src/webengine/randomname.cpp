/*
 * Builds names by appending two zero-padded 64-bit system random draws, always 32 hexadecimal
 * digits, to prefix.
 */
#include "webengine/randomname.h"

#include <QRandomGenerator>

QString randomName(const char *prefix)
{
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(prefix))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}
