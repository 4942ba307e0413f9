/*
 * An empty body lets shared entry points call it unconditionally.
 */
#include "consola.hpp"

void unirse_a_la_consola_del_padre() {}
