#pragma once

#include <QString>

// prefix followed by 128 random bits in hexadecimal: a name no page can know or guess.
QString randomName(const char *prefix);
