#pragma once

#include "mainwindow/actionid.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One command as the window shows it. Menus, toolbars and popups that show a command share
// one action built from its row, so captions, hints and keys cannot drift apart.
struct ActionRow
{
    // ActionRow flags.
    static constexpr uint32_t kCheckable = 0x1;
    static constexpr uint32_t kHidden = 0x2;   // in no menu; its key works all the same
    static constexpr uint32_t kDisabled = 0x4; // kept for its setting bit, never enabled

    ActionId id;
    const char *objectName;  // the item's name; layouts, icons and tests find it by this
    const char16_t *caption; // '&' marks the mnemonic
    const char16_t *hint;    // the status-bar hint, without the key
    const char *shortcut;    // portable key text ("Ctrl+Shift+O"); null: none
    const char *icon;        // freedesktop icon name; null: none
    uint32_t flags;
};

// Every command, in ActionId order.
std::span<const ActionRow> actionTable();
// The row of a command; null for ActionId::Count.
const ActionRow *findAction(ActionId id);
// The command of that object name; ActionId::Count when none has it.
ActionId findActionNamed(std::string_view objectName);
// The hint with the key in parentheses after it ("Create a new, blank document in the
// editor. (Ctrl+N)"), or the hint alone for a command without a key.
std::u16string actionHintText(const ActionRow &row);
