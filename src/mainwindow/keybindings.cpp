/*
 * Finds and removes editor key bindings that clash with a given list of shortcuts. Both functions
 * turn the shortcuts into a set of key codes and compare it with the main and alternate key of
 * each standard command; one only reports, the other clears.
 */
#include "mainwindow/keybindings.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QSet>

namespace {

// The control's key codes: the key and the modifiers in one int. Only one-chord sequences can
// collide with a binding.
QSet<int> keyCodes(const QList<QKeySequence> &keys)
{
    QSet<int> codes;
    for (const QKeySequence &key : keys) {
        // Ctrl+D becomes 0x04000044, the form in which the control's commands hold their keys.
        // Longer sequences and empty ones are skipped.
        if (key.count() == 1)
            codes.insert(key[0].toCombined());
    }
    return codes;
}

} // namespace

QList<QsciCommand *> shadowingBindings(QsciScintilla &view, const QList<QKeySequence> &keys)
{
    const QSet<int> codes = keyCodes(keys);
    QList<QsciCommand *> found;
    for (QsciCommand *command : view.standardCommands()->commands()) {
        // A key of 0 means that none is bound, so it never counts as a match.
        if ((command->key() != 0 && codes.contains(command->key())) ||
            (command->alternateKey() != 0 && codes.contains(command->alternateKey())))
            found.append(command);
    }
    return found;
}

void clearShadowingBindings(QsciScintilla &view, const QList<QKeySequence> &keys)
{
    const QSet<int> codes = keyCodes(keys);
    for (QsciCommand *command : view.standardCommands()->commands()) {
        // The two keys are tested apart, so a clash on one leaves the other bound; 0 removes a
        // binding.
        if (codes.contains(command->key()))
            command->setKey(0);
        if (codes.contains(command->alternateKey()))
            command->setAlternateKey(0);
    }
}
