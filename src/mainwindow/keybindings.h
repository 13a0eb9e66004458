#pragma once

#include <QKeySequence>
#include <QList>

class QsciCommand;
class QsciScintilla;

// The editor control takes every key of its own key table before the window's shortcuts see
// it, so a binding on a key of the window's commands would keep the command from its key.
// These are the bindings of the view (main key or alternate key) on one of the keys.
QList<QsciCommand *> shadowingBindings(QsciScintilla &view, const QList<QKeySequence> &keys);
// Takes those keys off the view's bindings; the commands keep their other key.
void clearShadowingBindings(QsciScintilla &view, const QList<QKeySequence> &keys);
