// Opening the configuration window's module, which only window mode loads (an engine pass never
// pays for the widget toolkit). One interface, one file per platform chosen by the build.
#pragma once

#include <filesystem>

// The module beside the executable.
std::filesystem::path ruta_modulo_ventana();

// Loads the module and runs the window; returns the exit status. When the module cannot be
// loaded, says why on standard error and returns 1.
int abrir_ventana(int argc, char** argv);
