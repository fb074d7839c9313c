// TxSetCompressionOptions and TxGetCompressionOptions: the public face of
// the per-thread DXT compression level.
#include <cstring>

#include "codec/dxt_levels.h"
#include "errors/failure_words.h"
#include "tx/texture.h"

using namespace txlib;

namespace {

// The casts between TxCompressionLevel and DxtLevel below rely on both enumerations sharing their
// numbering.
static_assert(static_cast<uint32_t>(TX_COMPRESSION_MAX) + 1 == kDxtLevelCount,
              "one public level per encoder level");

} // namespace

// A null pointer stores default-constructed DxtLevelOptions. Otherwise every field is checked
// before anything is stored, so a refused call leaves the calling thread's options as they were.
HRESULT TxSetCompressionOptions(const TxCompressionOptions* options) {
    // Clears any earlier recorded failure, so a successful call leaves none behind.
    txplatform::ClearFailure();
    DxtLevelOptions chosen;
    if (options != nullptr) {
        // Read as the number the caller stored: a value outside the
        // enumeration, which is refused here, is no TxCompressionLevel to
        // load.
        uint32_t level;
        static_assert(sizeof level == sizeof options->level, "the level is 32 bits");
        std::memcpy(&level, &options->level, sizeof level);
        if (level >= kDxtLevelCount)
            return txplatform::FailWith(D3DERR_INVALIDCALL, "compression level %u is unknown",
                                        level);
        if (!ValidDxtWeights(options->channelWeights))
            return txplatform::FailWith(
                D3DERR_INVALIDCALL, "channel weights %g, %g, %g: each must be in (0, %g]",
                double(options->channelWeights[0]), double(options->channelWeights[1]),
                double(options->channelWeights[2]), double(kDxtMaxWeight));
        // Any flag bit other than TX_COMPRESSION_DXT1_BLACK is refused, and the message shows only
        // the unknown bits.
        if ((options->flags & ~DWORD(TX_COMPRESSION_DXT1_BLACK)) != 0)
            return txplatform::FailWith(
                D3DERR_INVALIDCALL, "compression flags 0x%X are unknown",
                unsigned(options->flags & ~DWORD(TX_COMPRESSION_DXT1_BLACK)));
        chosen.level = static_cast<DxtLevel>(level);
        chosen.dxt1Black = (options->flags & TX_COMPRESSION_DXT1_BLACK) != 0;
        for (int c = 0; c < 3; ++c)
            chosen.weights[c] = options->channelWeights[c];
    }
    // A single assignment, made after all checks, replaces the whole set.
    ThreadDxtLevelOptions() = chosen;
    return S_OK;
}

// Reports the calling thread's stored options, converting the level back by its value.
HRESULT TxGetCompressionOptions(TxCompressionOptions* options) {
    txplatform::ClearFailure();
    if (options == nullptr) return txplatform::FailWith(D3DERR_INVALIDCALL, "no options");
    const DxtLevelOptions& current = ThreadDxtLevelOptions();
    options->level = static_cast<TxCompressionLevel>(current.level);
    for (int c = 0; c < 3; ++c)
        options->channelWeights[c] = current.weights[c];
    options->flags = current.dxt1Black ? TX_COMPRESSION_DXT1_BLACK : 0;
    return S_OK;
}
