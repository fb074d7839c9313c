// The libFuzzer entry of one fuzz target: the build compiles this file once
// per target, with TX_FUZZ_BODY naming the body (fuzz_targets.h).
#include "fuzz_targets.h"

#ifndef TX_FUZZ_BODY
#error "TX_FUZZ_BODY names the target body"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return txfuzz::TX_FUZZ_BODY(data, size);
}
