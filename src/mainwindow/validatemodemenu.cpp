/*
 * Builds the item list as plain data in menu order, with captions, key texts and check marks, so
 * the caller needs only to turn it into actions.
 */
#include "mainwindow/validatemodemenu.h"

namespace {

constexpr int kLastModeWithKey = 9; // Alt+2 ... Alt+9, then Alt+0

} // namespace

std::vector<ValidateModeItem> validateModeItems(const QStringList &modeNames, bool linkCheckOffered,
                                                int currentMode)
{
    std::vector<ValidateModeItem> items;
    // Both 0 and -1 check this item, so a document that chose no mode shows as "Full".
    items.push_back(
        {QStringLiteral("Full"), 0, QStringLiteral("Alt+1"),
         QStringLiteral("Validate showing all validation messages (normal validation)."),
         currentMode == 0 || currentMode == -1});
    for (int mode = 1; mode <= modeNames.size(); ++mode) {
        const QString &name = modeNames[mode - 1];
        if (name.isEmpty())
            continue;
        // Keys follow the mode number, not the place in the list: with mode 2 unnamed, mode 3
        // still gets Alt+4. Mode 8 gets Alt+9, mode 9 Alt+0, and from 10 on the text stays empty.
        QString shortcut;
        if (mode < kLastModeWithKey)
            shortcut = QStringLiteral("Alt+%1").arg(mode + 1);
        else if (mode == kLastModeWithKey)
            shortcut = QStringLiteral("Alt+0");
        items.push_back({name, mode, shortcut, QString(), mode == currentMode});
    }
    if (linkCheckOffered)
        items.push_back({QStringLiteral("&Link check only"), kLinkCheckOnlyMode,
                         QStringLiteral("Alt+L"), QString(), currentMode == kLinkCheckOnlyMode});
    return items;
}
