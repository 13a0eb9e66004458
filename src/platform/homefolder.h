#pragma once

#include <string>

// The user's home folder (UTF-8 bytes): $HOME when it names one (an absolute path), else the
// folder the user database gives the user (a service started without an environment has no
// HOME); empty when neither does. Every folder the program derives from the home folder (its
// settings, its data) starts here.
std::string homeFolder();
