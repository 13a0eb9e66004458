#pragma once

#include "results/browserengine.h"

class QString;
class QWidget;

// The program's browser engine lives in a module of its own, loaded the first time a browser
// is made: Chromium and the Qt libraries under it are most of what the dynamic loader would
// otherwise map and relocate before the main window appears.

// The module's file, looked for where the program's own libraries are.
inline constexpr char kBrowserEngineModuleFile[] = "libtessalinewebengine.so";
// Its one entry: an engine whose files, if it makes any, go to engineFolder (empty: the
// engine's default), owned by the caller.
inline constexpr char kBrowserEngineModuleEntry[] = "TessalineCreateBrowserEngine";
using CreateBrowserEngineFunction = BrowserEngine *(*)(QWidget *parent,
                                                       const QString &engineFolder);

// Where the program's engine puts the files it makes (its profile is kept in memory):
// "WebBrowser" in the program's own per-user data folder; empty when there is none.
QString browserProfileFolder();

// Makes the program's engines come from the module. The rendering context the engine shares
// with the window is made with the first engine, so no start without a browser makes one.
void installBrowserEngineModule();
