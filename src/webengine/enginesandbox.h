#pragma once

// Chromium's sandbox cannot run for every user: it refuses to start as root, and without user
// namespaces it has nothing to build on; the engine then ends the whole process. Before the
// engine starts, the engine is told to run without it where it cannot run (as Qt WebEngine
// documents: QTWEBENGINE_DISABLE_SANDBOX), and the program says so once on its error output.

// Decides once, before the first engine is made; a no-op when the environment turned the
// sandbox off already.
void prepareEngineSandbox();
