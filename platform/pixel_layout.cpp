#include "platform/pixel_layout.h"

#include <cstdlib>

void UncoveredFieldWidth() {
    std::abort();
}
