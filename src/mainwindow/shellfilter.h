#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The file patterns of a shell list's filter entry, "Caption (*.htm;*.html)": the text
// between the first "(" and the closing ")" that must end the entry (spaces around it
// ignored), split at ";" and at "," (stored filters use both). "*.*" means every file, named
// with or without an extension. nullopt when the text has no "(" or does not end in ")".
std::optional<QStringList> shellFilterPatterns(const QString &entry);
