// Console output of a program that is a windowed program on Windows (so that the scheduled task,
// the start-up task and the links open no console window): when started from a console, its
// --probar report, --help and errors must still reach that console.
#pragma once

// Connects standard output and error to the parent's console when the parent has one and gave
// no handles of its own (a pipe or a file is kept). Nothing to do where programs always inherit
// their parent's terminal.
void unirse_a_la_consola_del_padre();
