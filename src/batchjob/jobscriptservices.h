#pragma once

// Registers the script engine's typed values for the link store (the script values a link
// filter attaches to a link), once for the program.
void useJobScriptServices();
