// The consumer's use of the second public header: the runtime's live-object
// count, from <tx_runtime.h>.
#include <tx_runtime.h>

long RuntimeObjectsAlive() {
    return txplatform::LiveObjectCount();
}
