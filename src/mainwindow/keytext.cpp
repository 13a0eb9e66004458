/*
 * Reads shortcut texts into key sequences without Qt's translated name lookup. The text is cut at
 * each plus sign: the parts before the last one must be modifiers, and the rest must be a key. As
 * soon as a part is not recognised, the whole original text goes to Qt's reader, so nothing
 * half-read is returned.
 */
#include "mainwindow/keytext.h"

#include <QString>

#include <optional>
#include <string_view>
#include <utility>

namespace {

// Matches exact spelling and case; "ctrl" gives none and so leads to Qt's reader.
std::optional<Qt::KeyboardModifier> keyTextModifier(std::string_view part)
{
    if (part == "Ctrl")
        return Qt::ControlModifier;
    if (part == "Shift")
        return Qt::ShiftModifier;
    if (part == "Alt")
        return Qt::AltModifier;
    if (part == "Meta")
        return Qt::MetaModifier;
    return std::nullopt;
}

std::optional<Qt::Key> keyTextKey(std::string_view part)
{
    if (part.empty())
        return std::nullopt;
    if (part.size() == 1) {
        const char c = part[0];
        // Qt takes a single character as its upper-case code; '+' never comes alone here.
        if (c >= 'a' && c <= 'z')
            return Qt::Key(c - 'a' + 'A');
        if (c > ' ' && c < 0x7f && c != '+')
            return Qt::Key(c);
        return std::nullopt;
    }
    // One or two digits may follow the F. A single "F" was handled above as a letter.
    if (part.size() <= 3 && part[0] == 'F') {
        int number = 0;
        for (const char c : part.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number = number * 10 + (c - '0');
        }
        // Qt has the keys F1 to F35 with consecutive codes, so F5 is Key_F1 + 4. A leading zero as
        // in "F05" is refused.
        if (number >= 1 && number <= 35 && part[1] != '0')
            return Qt::Key(Qt::Key_F1 + number - 1);
        return std::nullopt;
    }
    static constexpr std::pair<std::string_view, Qt::Key> kNames[] = {
        {"Tab", Qt::Key_Tab},     {"Return", Qt::Key_Return},       {"Del", Qt::Key_Delete},
        {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},           {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}, {"Backspace", Qt::Key_Backspace},
    };
    for (const auto &[name, key] : kNames) {
        if (part == name)
            return key;
    }
    return std::nullopt;
}

} // namespace

QKeySequence keySequenceFromText(const char *text)
{
    // The text must not be null.
    const std::string_view whole(text);
    Qt::KeyboardModifiers modifiers;
    size_t start = 0;
    for (size_t plus = whole.find('+'); plus != std::string_view::npos;
         plus = whole.find('+', start)) {
        const auto modifier = keyTextModifier(whole.substr(start, plus - start));
        // "Ctrl++" ends here: after "Ctrl" the next part is empty, which is no modifier.
        if (!modifier)
            return QKeySequence(QString::fromLatin1(text));
        modifiers |= *modifier;
        start = plus + 1;
    }
    // The part after the last plus sign, or the whole text when there is none.
    const auto key = keyTextKey(whole.substr(start));
    if (!key)
        return QKeySequence(QString::fromLatin1(text));
    return QKeySequence(QKeyCombination(modifiers, *key));
}
