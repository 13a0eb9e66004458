#pragma once

#include "foundation/strstorew.h"

#include <QString>

// Why a file cannot be read, in the program's words: "Cannot open "x": no such file." (or it
// is a folder, permission denied, it is not a regular file, the system's text).
StrStoreW openFailureText(const QString &path);
// The path names a regular file this process may read.
bool isReadableFile(const QString &path);
