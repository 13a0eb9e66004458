#pragma once

#include <cstdint>

class fileinfoclass;

inline constexpr int32_t kMaxMessageBookmark = 32768; // numbers 0..32768
inline constexpr int32_t kBookmarkWarningAfter = 10000;

// Puts a bookmark "mark" + n on the place of every message with a line (its line start
// plus its column, kept within the line) and stores n in the message; a message without a
// place gets -1. warnAfterLimit is called once, at the first message after more than
// kBookmarkWarningAfter bookmarks, when warningShown is false (it becomes true).
// -8 without an edit document, else 0.
int placeMessageBookmarks(fileinfoclass *document, bool &warningShown, void (*warnAfterLimit)());
