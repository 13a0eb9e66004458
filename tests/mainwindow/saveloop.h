#pragma once

#include <QString>

#include <string>

// The environment variable that makes the test program a saving child: it saves a document to
// the named file over and over, A and B in turn, and prints "saved" after each save.
constexpr const char *kSaveLoopVariable = "TESSALINE_SAVE_LOOP";
// The two texts the child saves in turn.
std::string saveLoopText(bool first);
// Runs the child; it ends only when killed.
int runSaveLoop(const QString &path);
