/*
 * Defines the run-time stop for a field width no decode or encode table covers.
 */
#include "platform/pixel_layout.h"

#include <cstdlib>

namespace txplatform {

void UncoveredFieldWidth() {
    // Must not return, since the header declares it [[noreturn]].
    std::abort();
}

} // namespace txplatform
