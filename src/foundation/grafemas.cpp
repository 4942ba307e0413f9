#include "foundation/grafemas.hpp"

namespace grafemas {

Iterador iterador() {
    // Never destroyed: iterators may still be given back while the process ends.
    static auto* const reserva = new reserva::Reserva<icu::BreakIterator>([] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> i(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
        return U_FAILURE(err) ? nullptr : i.release();
    });
    return reserva->prestar();
}

}  // namespace grafemas
