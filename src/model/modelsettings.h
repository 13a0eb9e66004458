#pragma once

class interfaceclass;
class prgconfigclass;

// The settings records the model reads: the running program's, or records with the default
// values when no program runs (tests, tools).
const interfaceclass &modelInterfaceSettings();
const prgconfigclass &modelPreferences();
