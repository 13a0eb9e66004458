#pragma once

// Lets go of every keyboard modifier and mouse button the application believes held. QTest's
// key clicks end with the modifier's own release, which still carries the modifier, so after
// a Shift+Down QGuiApplication::queryKeyboardModifiers() goes on answering Shift offscreen;
// a later Save would then be a Save As. Does nothing without a QApplication.
void releaseHeldInput();
