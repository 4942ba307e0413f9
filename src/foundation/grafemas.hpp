// ICU's character (grapheme cluster) iterator with the root rules, for cutting names and lines
// without splitting a character. Making one loads ICU's rules, which costs more than breaking a
// line, so they are lent out and kept.
#pragma once

#include <unicode/brkiter.h>

#include "foundation/reserva.hpp"

namespace grafemas {

using Iterador = reserva::Reserva<icu::BreakIterator>::Prestamo;

// An iterator for the caller's use until the loan ends; null when ICU cannot make one.
Iterador iterador();

}  // namespace grafemas
