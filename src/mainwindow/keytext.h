#pragma once

#include <QKeySequence>

// The key of a command-table row ("Ctrl+Shift+O", "Alt+F4", "Shift+Del"), as
// QKeySequence(QString) reads it. Modifiers, letters, digits, punctuation, F-keys and the few
// key names the tables use are read directly: Qt's reader looks each part up among its
// translated key names, hundreds of times per start. Any other text goes to Qt's reader.
QKeySequence keySequenceFromText(const char *text);
