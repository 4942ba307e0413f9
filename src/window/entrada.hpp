// The window module's one entry, looked up by name when the executable opens the module.
#pragma once

// Runs the configuration window with the program's arguments (without engine switches) until it
// closes; returns the exit status.
extern "C" int fondalia_ventana(int argc, char** argv);

// Its name, for the loader.
inline constexpr const char* ENTRADA_VENTANA = "fondalia_ventana";
