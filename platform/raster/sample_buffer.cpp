/*
 * Stores per-sample colour and optional depth for a render target, with clears deferred per 8 x 8
 * tile. Each Plane holds its sample array, one pending byte per tile and the clear value; a
 * pending tile's memory is stale until Materialise fills it with that value. Writers go through
 * PrepareRow, via ColorAt, DepthAt or the Prepare*Row calls, so pending tiles are filled before
 * anything is written. Const readers return clearSamples for pending tiles instead. Clear marks
 * fully covered tiles pending and fills partly covered ones directly. Resolve averages each
 * pixel's samples, with SSE2 paths for 4, 8 and 16.
 */
#include "platform/raster/sample_buffer.h"

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txraster {

HRESULT SampleBuffer::Allocate(int width, int height, int samples, bool withDepth) {
    // Releasing first means any failed call leaves the buffer empty.
    Release();
    if (width <= 0 || height <= 0 || samples < 1 || samples > kMaxSamples) return E_INVALIDARG;
    const size_t count =
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(samples);
    // Tile counts round up: a width of 20 gives (20 + 7) >> 3 = 3 tile columns.
    const int tilesX = (width + kTileSize - 1) >> kTileShift;
    const int tilesY = (height + kTileSize - 1) >> kTileShift;
    const size_t tiles = static_cast<size_t>(tilesX) * static_cast<size_t>(tilesY);
    // Sample memory is left untouched: every tile starts out pending.
    std::unique_ptr<uint32_t[]> color(new (std::nothrow) uint32_t[count]);
    std::unique_ptr<uint8_t[]> colorPending(new (std::nothrow) uint8_t[tiles]);
    std::unique_ptr<uint16_t[]> depth(withDepth ? new (std::nothrow) uint16_t[count] : nullptr);
    std::unique_ptr<uint8_t[]> depthPending(withDepth ? new (std::nothrow) uint8_t[tiles]
                                                      : nullptr);
    // On failure the unique_ptrs free whatever part was allocated, and the members still hold the
    // released state.
    if (!color || !colorPending || (withDepth && (!depth || !depthPending))) return E_OUTOFMEMORY;
    std::fill(colorPending.get(), colorPending.get() + tiles, uint8_t{1});
    if (withDepth) std::fill(depthPending.get(), depthPending.get() + tiles, uint8_t{1});

    width_ = width;
    height_ = height;
    samples_ = samples;
    tilesX_ = tilesX;
    tilesY_ = tilesY;
    color_.samples = std::move(color);
    color_.pending = std::move(colorPending);
    color_.clear = 0;
    std::fill(color_.clearSamples, color_.clearSamples + kMaxSamples, 0u);
    depthPlane_.samples = std::move(depth);
    depthPlane_.pending = std::move(depthPending);
    depthPlane_.clear = 0xFFFF;
    std::fill(depthPlane_.clearSamples, depthPlane_.clearSamples + kMaxSamples,
              static_cast<uint16_t>(0xFFFF));
    // depth_ doubles as the has-depth flag and stays null when withDepth is false.
    depth_ = depthPlane_.samples.get();
    return S_OK;
}

void SampleBuffer::Release() {
    color_.samples.reset();
    color_.pending.reset();
    depthPlane_.samples.reset();
    depthPlane_.pending.reset();
    depth_ = nullptr;
    width_ = height_ = tilesX_ = tilesY_ = 0;
    samples_ = 1;
}

bool SampleBuffer::Clip(const RECT& rect, RECT* clipped) const {
    clipped->left = std::max<LONG>(rect.left, 0);
    clipped->top = std::max<LONG>(rect.top, 0);
    clipped->right = std::min<LONG>(rect.right, width_);
    clipped->bottom = std::min<LONG>(rect.bottom, height_);
    // False when nothing is left, for example when the whole rect lies left of x = 0.
    return clipped->left < clipped->right && clipped->top < clipped->bottom;
}

template <typename T>
void SampleBuffer::Materialise(Plane<T>& plane, size_t tile) {
    // Non-pending tiles hold drawn data and must not be overwritten, which also makes repeated
    // calls harmless.
    if (!plane.pending[tile]) return;
    plane.pending[tile] = 0;
    const int tx = static_cast<int>(tile % static_cast<size_t>(tilesX_)) << kTileShift;
    const int ty = static_cast<int>(tile / static_cast<size_t>(tilesX_)) << kTileShift;
    // Edge tiles are cut at the buffer edge: with width 20, the third tile column spans x 16..19.
    const int x1 = std::min(tx + kTileSize, width_);
    const int y1 = std::min(ty + kTileSize, height_);
    // The samples of neighbouring pixels are contiguous, so each row of the tile is one run of (x1
    // - tx) * samples_ values.
    const size_t run = static_cast<size_t>(x1 - tx) * static_cast<size_t>(samples_);
    for (int y = ty; y < y1; ++y) {
        T* row = plane.samples.get() + Index(tx, y);
        std::fill(row, row + run, plane.clear);
    }
}

template <typename T>
T* SampleBuffer::PrepareRow(Plane<T>& plane, int y, int x0, int x1) {
    // Tiles along one tile row have consecutive indices, so the loop from the first tile to the
    // last covers x0..x1. Callers must pass x0 <= x1, inside the buffer.
    const size_t first = Tile(x0, y), last = Tile(x1, y);
    for (size_t tile = first; tile <= last; ++tile)
        Materialise(plane, tile);
    return plane.samples.get() + Index(x0, y);
}

uint32_t* SampleBuffer::PrepareColorRow(int y, int x0, int x1) {
    return PrepareRow(color_, y, x0, x1);
}

uint16_t* SampleBuffer::PrepareDepthRow(int y, int x0, int x1) {
    return depth_ ? PrepareRow(depthPlane_, y, x0, x1) : nullptr;
}

uint32_t* SampleBuffer::ColorAt(int x, int y) {
    return PrepareColorRow(y, x, x);
}

uint16_t* SampleBuffer::DepthAt(int x, int y) {
    return PrepareDepthRow(y, x, x);
}

const uint32_t* SampleBuffer::ColorAt(int x, int y) const {
    // clearSamples has kMaxSamples entries, enough for any sample count.
    return color_.pending[Tile(x, y)] ? color_.clearSamples : color_.samples.get() + Index(x, y);
}

const uint16_t* SampleBuffer::DepthAt(int x, int y) const {
    if (!depth_) return nullptr;
    return depthPlane_.pending[Tile(x, y)] ? depthPlane_.clearSamples : depth_ + Index(x, y);
}

template <typename T>
void SampleBuffer::Clear(Plane<T>& plane, const RECT& rect, T value) {
    RECT r;
    if (!plane.samples || !Clip(rect, &r)) return;
    // right and bottom are exclusive, hence the - 1 when finding the last tile.
    const int tx0 = r.left >> kTileShift, tx1 = (r.right - 1) >> kTileShift;
    const int ty0 = r.top >> kTileShift, ty1 = (r.bottom - 1) >> kTileShift;
    auto covers = [&](int tx, int ty) {
        const int x0 = tx << kTileShift, y0 = ty << kTileShift;
        // A tile cut short by the buffer edge counts as covered when the rect reaches that edge.
        return r.left <= x0 && r.top <= y0 && r.right >= std::min(x0 + kTileSize, width_) &&
               r.bottom >= std::min(y0 + kTileSize, height_);
    };
    // When the value matches the current clear, pending tiles elsewhere already hold it and need
    // no work.
    if (value != plane.clear) {
        // Pending tiles that keep some of the old clear need it written out
        // before the remembered value changes.
        for (int ty = 0; ty < tilesY_; ++ty)
            for (int tx = 0; tx < tilesX_; ++tx) {
                const size_t tile = static_cast<size_t>(ty) * tilesX_ + tx;
                const bool inside = tx >= tx0 && tx <= tx1 && ty >= ty0 && ty <= ty1;
                // Tiles that this clear fully covers are skipped, because they end up pending with
                // the new value anyway.
                if (plane.pending[tile] && !(inside && covers(tx, ty))) Materialise(plane, tile);
            }
        plane.clear = value;
        std::fill(plane.clearSamples, plane.clearSamples + kMaxSamples, value);
    }
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            const size_t tile = static_cast<size_t>(ty) * tilesX_ + tx;
            if (covers(tx, ty)) {
                // A covered tile is only marked; its memory stays untouched until something draws
                // into it.
                plane.pending[tile] = 1;
                continue;
            }
            // A pending tile here already holds this very value.
            if (plane.pending[tile]) continue;
            const int x0 = std::max<int>(r.left, tx << kTileShift);
            // r.right and r.bottom are already clipped, so these bounds stay inside the buffer
            // even for edge tiles.
            const int x1 = std::min<int>(r.right, (tx + 1) << kTileShift);
            const int y0 = std::max<int>(r.top, ty << kTileShift);
            const int y1 = std::min<int>(r.bottom, (ty + 1) << kTileShift);
            const size_t run = static_cast<size_t>(x1 - x0) * static_cast<size_t>(samples_);
            for (int y = y0; y < y1; ++y) {
                T* row = plane.samples.get() + Index(x0, y);
                std::fill(row, row + run, value);
            }
        }
}

void SampleBuffer::ClearColor(const RECT& rect, uint32_t argb) {
    Clear(color_, rect, argb);
}

void SampleBuffer::ClearDepth(const RECT& rect, uint16_t value) {
    Clear(depthPlane_, rect, value);
}

void SampleBuffer::LoadColor(const uint32_t* argb, size_t pitch) {
    if (!color_.samples || !argb) return;
    for (int y = 0; y < height_; ++y) {
        // Preparing the whole row materialises its tiles, so they are no longer pending once the
        // load overwrites them; each pixel's value is copied into all its samples.
        uint32_t* samples = PrepareColorRow(y, 0, width_ - 1);
        const uint32_t* row = argb + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width_; ++x, samples += samples_)
            std::fill(samples, samples + samples_, row[x]);
    }
}

void SampleBuffer::LoadDepth(const uint16_t* values, size_t pitch) {
    if (!depth_ || !values) return;
    for (int y = 0; y < height_; ++y) {
        uint16_t* samples = PrepareDepthRow(y, 0, width_ - 1);
        const uint16_t* row = values + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width_; ++x, samples += samples_)
            std::fill(samples, samples + samples_, row[x]);
    }
}

void SampleBuffer::ReadDepth(uint16_t* values, size_t pitch) const {
    if (!depth_ || !values) return;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            values[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] = DepthAt(x, y)[0];
}

namespace {

template <int N>
void ResolveRun(const uint32_t* samples, uint32_t* out, int pixels, int n) {
    // A positive N fixes the count at compile time; N = 0 uses the runtime n.
    const int count = N > 0 ? N : n;
    // Adding half before dividing rounds to nearest: two samples with red 10 and 13 give (1 + 23)
    // / 2 = 12.
    const uint32_t half = static_cast<uint32_t>(count / 2);
    const uint32_t d = static_cast<uint32_t>(count);
    for (int x = 0; x < pixels; ++x, samples += count) {
        uint32_t a = half, r = half, g = half, b = half;
        for (int s = 0; s < count; ++s) {
            const uint32_t c = samples[s];
            a += c >> 24;
            r += (c >> 16) & 0xFF;
            g += (c >> 8) & 0xFF;
            b += c & 0xFF;
        }
        out[x] = ((a / d) << 24) | ((r / d) << 16) | ((g / d) << 8) | (b / d);
    }
}

#if defined(__SSE2__)
// Power-of-two counts from 4 up: the channels of four samples at a time are
// widened to 16 bits and summed; the rounded mean is a shift.
template <int N, int Shift>
void ResolveRunSse2(const uint32_t* samples, uint32_t* out, int pixels) {
    const __m128i zero = _mm_setzero_si128();
    // Sixteen samples of 255 sum to 4080, which fits in a 16-bit lane.
    const __m128i half = _mm_set1_epi16(N / 2);
    for (int x = 0; x < pixels; ++x, samples += N) {
        __m128i sum = zero;
        for (int s = 0; s < N; s += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + s));
            // The low and high unpacks widen samples 0–1 and 2–3 into 16-bit lanes, so lanes 0–3
            // and lanes 4–7 each gather B, G, R and A from alternate samples.
            sum = _mm_add_epi16(sum, _mm_unpacklo_epi8(four, zero));
            sum = _mm_add_epi16(sum, _mm_unpackhi_epi8(four, zero));
        }
        // Folding the upper four lanes onto the lower leaves the totals for B, G, R and A in lanes
        // 0–3.
        sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, half), Shift);
        // Saturating packing narrows the lanes back to bytes, and the low 32 bits are the pixel in
        // its original channel order.
        out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
    }
}
#endif

void ResolvePixels(const uint32_t* samples, uint32_t* out, int pixels, int n) {
    // The common counts get loops the compiler can unroll.
    switch (n) {
    case 1:
        // A single sample per pixel is already the resolved colour.
        std::copy(samples, samples + pixels, out);
        break;
    case 2:
        ResolveRun<2>(samples, out, pixels, 2);
        break;
#if defined(__SSE2__)
    case 4:
        ResolveRunSse2<4, 2>(samples, out, pixels);
        break;
    case 8:
        ResolveRunSse2<8, 3>(samples, out, pixels);
        break;
    case 16:
        ResolveRunSse2<16, 4>(samples, out, pixels);
        break;
#else
    case 4:
        ResolveRun<4>(samples, out, pixels, 4);
        break;
    case 8:
        ResolveRun<8>(samples, out, pixels, 8);
        break;
    case 16:
        ResolveRun<16>(samples, out, pixels, 16);
        break;
#endif
    default:
        ResolveRun<0>(samples, out, pixels, n);
        break;
    }
}

} // namespace

void SampleBuffer::Resolve(const RECT& rect, uint32_t* out, size_t rowPitchBytes) const {
    RECT r;
    if (!color_.samples || !out || !Clip(rect, &r)) return;
    for (LONG y = r.top; y < r.bottom; ++y) {
        // Rows are addressed by buffer y, so out must cover the image from row 0 up to
        // rect.bottom.
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(out) +
                                                    static_cast<size_t>(y) * rowPitchBytes);
        for (int x = r.left; x < r.right;) {
            // Each run ends at the next tile boundary, so one pending flag applies to the whole
            // run.
            const int end = std::min<int>(r.right, ((x >> kTileShift) + 1) << kTileShift);
            if (color_.pending[Tile(x, y)])
                std::fill(row + x, row + end, color_.clear);
            else
                ResolvePixels(color_.samples.get() + Index(x, y), row + x, end - x, samples_);
            x = end;
        }
    }
}

uint16_t DepthToD16(double z) {
    // Written as !(z > 0) so that NaN fails the test and maps to 0, as negative values do.
    if (!(z > 0.0)) return 0;
    if (z >= 1.0) return 0xFFFF;
    // Rounds to nearest: z = 0.5 gives 32767.5 + 0.5 = 32768.
    return static_cast<uint16_t>(z * 65535.0 + 0.5);
}

} // namespace txraster
