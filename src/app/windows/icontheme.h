#pragma once

#include <QStringList>

// The icon theme of the toolbars and menus. Without a desktop (a bare X server, a fresh
// machine) Qt's theme is "hicolor", which holds no command icons: the buttons would show
// text only.

// The themes tried, in order, when the current one lacks the command icons.
QStringList defaultIconThemes();

// Keeps the current theme when it has the command icons; otherwise takes the first of the
// candidates installed in a folder of the icon search path (the system's icon folders are
// added to it). Returns whether the theme now has them.
bool chooseIconTheme(const QStringList &candidates = defaultIconThemes());

class QIcon;
class QString;

// True when the theme this program chose certainly has no icon of that name (nor one Qt would
// fall back to), told by the themes' icon caches without reading their indexes; false when
// it has one, or it cannot be told that way (a folder without a current cache, a theme the
// desktop chose).
bool themeLacksIcon(const QString &name);
// Starts reading the themes' icon caches on another thread, for the theme and paths set now,
// so that the first themeLacksIcon finds them read (or waits for the rest).
void prepareThemeIconCaches();

// The theme's icon of that name, looked up when it is first drawn, measured or asked whether
// it is null. Looking an icon up reads the theme's folders; the menus' commands need theirs
// only when a menu opens, so a start looks up no more than its toolbars show.
QIcon lazyThemeIcon(const QString &name);
