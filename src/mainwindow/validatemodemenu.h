#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One validation-mode item at the top of the Validate button's drop-down.
struct ValidateModeItem
{
    QString caption;
    int mode = 0;     // the validation mode the item validates with
    QString shortcut; // portable key text; empty: none
    QString hint;
    bool checked = false;

    bool operator==(const ValidateModeItem &) const = default;
};

// "Link check only": the mode of the link check.
constexpr int kLinkCheckOnlyMode = -2;

// The items: "Full", then the library's modes (modeNames[i - 1] is mode i; empty names are
// left out), then the link check when the library offers it. currentMode is the current
// document's (-1 when it chose none).
std::vector<ValidateModeItem> validateModeItems(const QStringList &modeNames, bool linkCheckOffered,
                                                int currentMode);
