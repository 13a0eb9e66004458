#pragma once

#include <QKeyCombination>

#include <optional>

// A US keyboard sends Shift with a digit or punctuation key as the shifted symbol: the window's
// "Alt+Shift+7" arrives as Alt+Shift+&. Where the platform's key map offers no other reading
// of the event (offscreen, some Wayland set-ups) no shortcut would match it, so the window maps
// the symbol back to the key it is on. Nothing for a key without Shift or with no symbol there.
std::optional<QKeyCombination> usUnshiftedKey(QKeyCombination pressed);
