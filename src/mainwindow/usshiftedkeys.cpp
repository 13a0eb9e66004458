/*
 * Finds a pressed symbol in a fixed table of US key pairs and hands back the same modifiers with
 * the key that carries the symbol.
 */
#include "mainwindow/usshiftedkeys.h"

#include <iterator>

namespace {

struct ShiftedKey
{
    Qt::Key symbol;
    Qt::Key base;
};

// Letters need no row, as Qt reports Key_A with or without Shift.
constexpr ShiftedKey kUsShifted[] = {
    {Qt::Key_Exclam, Qt::Key_1},       {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},   {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},      {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_ParenLeft, Qt::Key_9},    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},  {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe}, {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
};

} // namespace

// Shift stays in the result: Alt+Shift+& becomes Alt+Shift+7, not Alt+7, so a shortcut written
// with Shift can match.
std::optional<QKeyCombination> usUnshiftedKey(QKeyCombination pressed)
{
    if (!(pressed.keyboardModifiers() & Qt::ShiftModifier))
        return std::nullopt;
    for (const ShiftedKey &key : kUsShifted) {
        if (key.symbol == pressed.key())
            return QKeyCombination(pressed.keyboardModifiers(), key.base);
    }
    return std::nullopt;
}
