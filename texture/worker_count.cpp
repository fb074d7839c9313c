// The public control of the worker count (codec/work_split.h).
#include "codec/work_split.h"
#include "errors/failure_words.h"
#include "tx/texture.h"

HRESULT TxSetWorkerCount(UINT count) {
    txplatform::ClearFailure();
    // Only counts from 1 to kMaxWorkers are accepted; 0 or a larger count fails with
    // D3DERR_INVALIDCALL before SetWorkerCount runs, so the current count is left unchanged.
    if (count == 0 || count > txlib::kMaxWorkers)
        return txplatform::FailWith(D3DERR_INVALIDCALL, "a worker count of %u is not 1 to %u",
                                    count, txlib::kMaxWorkers);
    txlib::SetWorkerCount(count);
    return S_OK;
}

UINT TxGetWorkerCount() {
    return txlib::WorkerCount();
}
