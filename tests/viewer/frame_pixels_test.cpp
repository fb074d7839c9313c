// Rendered frames, read from the picture the device presents into the
// window: the clear colour around the scene, which triangle shows where,
// both faces, the intersection drawn by the depth test, and the draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tx/math_dispatch.h"
#include "mathlib/math_slots.h"
#include "platform/raster/sample_pattern.h"
#include "tx/win32_system.h"
#include "platform/win32/window_host.h"
#include "viewer/frame.h"
#include "viewer/scene.h"
#include "viewer_fixture.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;
using namespace txviewer;

namespace viewertest {
namespace {

const uint32_t kClear = 0x700000;
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kBlack = 0x000000;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // Colour without alpha.
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                      static_cast<size_t>(x)] &
               0xFFFFFFu;
    }
};

Picture Presented() {
    Picture picture;
    txplatform::ReadWindowImage(viewerState.window, &picture.pixels, &picture.width,
                                &picture.height);
    return picture;
}

struct ModelPoint {
    double x, y, z;
};

class FramePixelsTest : public ViewerTest {
protected:
    // A still scene at the given angles in the 400 by 400 back buffer.
    void DrawStill(float angleX, float angleY, float angleZ, int samples = 0) {
        viewerState.magnify = false;
        viewerState.spinY = false;
        viewerState.sampleCount = samples;
        viewerState.angleX = angleX;
        viewerState.angleY = angleY;
        viewerState.angleZ = angleZ;
        if (!viewerState.device || viewerState.sampleCount != configuredSamples_) {
            ApplyConfiguration();
            configuredSamples_ = samples;
        }
        ASSERT_NE(viewerState.device, nullptr);
        DrawFrame();
        picture_ = Presented();
        ASSERT_EQ(picture_.width, 400);
        ASSERT_EQ(picture_.height, 400);
    }

    // Screen position (in pixels, from the top-left corner) of a
    // model-space point under the last frame's transforms.
    void ProjectExact(const ModelPoint& p, double screen[2]) const {
        D3DMATRIX m[3];
        viewerState.device->GetTransform(D3DTS_WORLD, &m[0]);
        viewerState.device->GetTransform(D3DTS_VIEW, &m[1]);
        viewerState.device->GetTransform(D3DTS_PROJECTION, &m[2]);
        double v[4] = {p.x, p.y, p.z, 1.0};
        for (const D3DMATRIX& t : m) {
            double out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = v[0] * t.m[0][c] + v[1] * t.m[1][c] + v[2] * t.m[2][c] + v[3] * t.m[3][c];
            std::copy(out, out + 4, v);
        }
        screen[0] = (v[0] / v[3] + 1.0) * 0.5 * picture_.width;
        screen[1] = (1.0 - v[1] / v[3]) * 0.5 * picture_.height;
    }

    // The pixel that shows a model-space point.
    void Project(const ModelPoint& p, int* px, int* py) const {
        double screen[2];
        ProjectExact(p, screen);
        *px = static_cast<int>(std::floor(screen[0]));
        *py = static_cast<int>(std::floor(screen[1]));
    }

    uint32_t ColorAt(const ModelPoint& p) const {
        int x, y;
        Project(p, &x, &y);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < picture_.width && y < picture_.height);
        return picture_.At(x, y);
    }

    Picture picture_;
    int configuredSamples_ = -1;
};

// Points well inside each triangle, in model space.
const ModelPoint kWhiteInside[] = {{0.0, -0.4, 0.0}, {0.5, -0.7, 0.0}, {-0.5, -0.7, 0.0}};
const ModelPoint kBlackInside[] = {{0.0, -0.4, 0.0}, {0.0, -0.7, 0.5}, {0.0, -0.7, -0.5}};

TEST_F(FramePixelsTest, ClearColorFramesTheScene) {
    DrawStill(0.0f, 0.0f, 0.0f);
    for (int x : {0, 399})
        for (int y : {0, 399})
            EXPECT_EQ(picture_.At(x, y), kClear) << "corner " << x << ", " << y;
    // The scene fills a small part of the picture.
    size_t clear = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            clear += picture_.At(x, y) == kClear;
    EXPECT_GT(clear, 400u * 400u * 3 / 4);
    EXPECT_LT(clear, 400u * 400u);
}

struct FaceCase {
    const char* what;
    float angleY;
    bool whiteFacesCamera;
};

TEST_F(FramePixelsTest, EachTriangleShowsItsVertexColorFromBothSides) {
    // Turned about Y by 0 or about pi the white triangle faces the camera
    // (front or back) and the black one is seen edge-on; by a quarter turn
    // either way the roles swap.
    const FaceCase cases[] = {
        {"white front", 0.0f, true},
        {"white back", 3.14f, true},
        {"black front", 1.5708f, false},
        {"black back", -1.5708f, false},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        DrawStill(0.0f, c.angleY, 0.0f);
        for (const ModelPoint& p : c.whiteFacesCamera ? kWhiteInside : kBlackInside)
            EXPECT_EQ(ColorAt(p), c.whiteFacesCamera ? kWhite : kBlack)
                << "at " << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST_F(FramePixelsTest, DepthTestShowsTheNearerHalfOfEachTriangle) {
    // An eighth turn about Y: the white triangle's +x half and the black
    // triangle's -z half come towards the camera, each hiding the other
    // triangle's far half. Drawn in either order, the nearer half shows.
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "black first" : "white first");
        viewerState.swapDrawOrder = swap;
        DrawStill(0.0f, 0.785398f, 0.0f);
        EXPECT_EQ(ColorAt({0.5, -0.5, 0.0}), kWhite);
        EXPECT_EQ(ColorAt({0.0, -0.5, -0.5}), kBlack);
        // The far halves lie behind the near ones.
        EXPECT_EQ(ColorAt({-0.5, -0.5, 0.0}), kBlack);
        EXPECT_EQ(ColorAt({0.0, -0.5, 0.5}), kWhite);
    }
}

// Distance from a pixel's centre to the segment between two screen points.
double DistanceToSegment(int x, int y, const double a[2], const double b[2]) {
    const double px = x + 0.5 - a[0], py = y + 0.5 - a[1];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    double t = (px * dx + py * dy) / (dx * dx + dy * dy);
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    return std::hypot(px - t * dx, py - t * dy);
}

TEST_F(FramePixelsTest, DrawOrderChangesNothingAwayFromTheIntersection) {
    // The depth test decides every pixel, whichever triangle comes first.
    // Only where the two planes meet can both have the same 16-bit depth;
    // there the later triangle wins, so the order may show in the pixels
    // along the intersection and nowhere else.
    for (int samples : {0, 4}) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        viewerState.swapDrawOrder = false;
        DrawStill(0.3f, 0.785398f, 0.2f, samples);
        const Picture whiteFirst = picture_;
        viewerState.swapDrawOrder = true;
        DrawStill(0.3f, 0.785398f, 0.2f, samples);

        double bottom[2], top[2];
        ProjectExact({0.0, -1.0, 0.0}, bottom);
        ProjectExact({0.0, 1.0, 0.0}, top);
        size_t differing = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (whiteFirst.At(x, y) == picture_.At(x, y)) continue;
                ++differing;
                EXPECT_LE(DistanceToSegment(x, y, bottom, top), 1.5)
                    << "pixel " << x << ", " << y << " away from the intersection changed";
            }
        }
        // The intersection is some 130 pixels long; most of it is decided by
        // depth alone.
        EXPECT_LT(differing, 40u);
    }
}

TEST_F(FramePixelsTest, MultisamplingBlendsTheEdgesAndOnlyTheEdges) {
    // Without samples every pixel is one of the three colours; with four the
    // outer edges take mixtures while the insides stay pure.
    for (int samples : {0, 4}) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        DrawStill(0.0f, 0.4f, 0.0f, samples);
        size_t mixed = 0;
        for (uint32_t pixel : picture_.pixels) {
            const uint32_t c = pixel & 0xFFFFFFu;
            mixed += c != kClear && c != kWhite && c != kBlack;
        }
        if (samples == 0)
            EXPECT_EQ(mixed, 0u);
        else
            EXPECT_GT(mixed, 50u);
        EXPECT_EQ(ColorAt({0.5, -0.6, 0.0}), kWhite);
        EXPECT_EQ(picture_.At(0, 0), kClear);
    }
}

// The scene as an exact reference sees it at one sample position: which
// triangle, if any, is nearest, and whether the answer hangs on rounding
// (the sample lies on an edge, or both triangles have the same 16-bit
// depth there, where draw order decides).
struct ReferenceSample {
    uint32_t color;
    bool ambiguous;
};

class ExactScene {
public:
    // Projects the scene's six vertices with the transforms of the last
    // frame, in double precision.
    explicit ExactScene(IDirect3DDevice8* device, int size) {
        D3DMATRIX m[3];
        device->GetTransform(D3DTS_WORLD, &m[0]);
        device->GetTransform(D3DTS_VIEW, &m[1]);
        device->GetTransform(D3DTS_PROJECTION, &m[2]);
        for (UINT i = 0; i < kSceneVertexCount; ++i) {
            const SceneVertex& s = kSceneVertices[i];
            double v[4] = {s.x, s.y, s.z, 1.0};
            for (const D3DMATRIX& t : m) {
                double out[4];
                for (int c = 0; c < 4; ++c)
                    out[c] =
                        v[0] * t.m[0][c] + v[1] * t.m[1][c] + v[2] * t.m[2][c] + v[3] * t.m[3][c];
                std::copy(out, out + 4, v);
            }
            // Pixel centres lie at whole coordinates, so the viewport's left
            // edge (x = -1 after the divide) runs through the centres of the
            // first column.
            corners_[i][0] = (v[0] / v[3] + 1.0) * 0.5 * size;
            corners_[i][1] = (1.0 - v[1] / v[3]) * 0.5 * size;
            corners_[i][2] = v[2] / v[3];
            color_[i / 3] = s.color & 0xFFFFFFu;
        }
    }

    ReferenceSample At(double x, double y) const {
        // Samples this close to an edge may go either way once the corners
        // are snapped to the rasterizer's fixed point.
        const double kEdgeSlack = 1.0 / 32.0;
        double depth[2];
        bool inside[2], nearEdge = false;
        for (int t = 0; t < 2; ++t) {
            const double* a = corners_[3 * t];
            const double* b = corners_[3 * t + 1];
            const double* c = corners_[3 * t + 2];
            const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            // Edge functions over the area: the barycentric weights, and
            // distances from the edges in pixels.
            const double* p[3] = {a, b, c};
            double weight[3];
            bool in = area != 0.0;
            for (int k = 0; k < 3 && area != 0.0; ++k) {
                const double* from = p[(k + 1) % 3];
                const double* to = p[(k + 2) % 3];
                const double e =
                    (to[0] - from[0]) * (y - from[1]) - (to[1] - from[1]) * (x - from[0]);
                weight[k] = e / area;
                const double length = std::hypot(to[0] - from[0], to[1] - from[1]);
                in = in && weight[k] >= 0.0;
                if (std::fabs(e) / length < kEdgeSlack) nearEdge = true;
            }
            inside[t] = in;
            // Depth after the divide is affine on the screen.
            depth[t] = in ? weight[0] * a[2] + weight[1] * b[2] + weight[2] * c[2] : 0.0;
        }
        ReferenceSample r{kClear, nearEdge};
        if (inside[0] && inside[1]) {
            r.color = depth[0] <= depth[1] ? color_[0] : color_[1];
            if (std::fabs(depth[0] - depth[1]) * 65535.0 < 2.0) r.ambiguous = true;
        } else if (inside[0] || inside[1]) {
            r.color = color_[inside[0] ? 0 : 1];
        }
        return r;
    }

private:
    double corners_[kSceneVertexCount][3];
    uint32_t color_[2];
};

// The mean of the samples' colours, channel by channel, rounded to nearest.
uint32_t Average(const std::vector<uint32_t>& colors) {
    const uint32_t n = static_cast<uint32_t>(colors.size());
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t sum = n / 2;
        for (uint32_t c : colors)
            sum += (c >> shift) & 0xFF;
        out |= (sum / n) << shift;
    }
    return out;
}

TEST_F(FramePixelsTest, FrameMatchesAnExactRenderingSampleBySample) {
    // Every pixel whose samples all have a clear answer must show exactly
    // the average of the colours an exact renderer finds at the sample
    // positions: this covers the transforms, the viewport, coverage, depth
    // and the resolve together. The initial view (turned about Y only) puts
    // the intersection on a column of pixel centres.
    struct View {
        float x, y, z;
    };
    const View views[] = {{0.0f, 0.4f, 0.0f}, {0.3f, 0.785398f, 0.2f}, {-1.1f, 2.5f, -0.6f}};
    for (int samples : {0, 2, 4, 8, 16, 5}) {
        const int n = samples == 0 ? 1 : samples;
        const txraster::SampleOffset* pattern = txraster::SamplePattern(n);
        ASSERT_NE(pattern, nullptr);
        for (const View& view : views) {
            SCOPED_TRACE(testing::Message() << samples << " samples, angles " << view.x << ", "
                                            << view.y << ", " << view.z);
            DrawStill(view.x, view.y, view.z, samples);
            const ExactScene exact(viewerState.device, picture_.width);
            size_t checked = 0, covered = 0, wrong = 0;
            std::vector<uint32_t> colors(static_cast<size_t>(n));
            for (int y = 0; y < picture_.height; ++y) {
                for (int x = 0; x < picture_.width; ++x) {
                    bool ambiguous = false;
                    for (int s = 0; s < n; ++s) {
                        const ReferenceSample r =
                            exact.At(x + pattern[s].x / 16.0, y + pattern[s].y / 16.0);
                        colors[static_cast<size_t>(s)] = r.color;
                        ambiguous = ambiguous || r.ambiguous;
                    }
                    if (ambiguous) continue;
                    ++checked;
                    const uint32_t expected = Average(colors);
                    covered += expected != kClear;
                    if (picture_.At(x, y) != expected && ++wrong <= 5)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " shows " << std::hex
                                      << picture_.At(x, y) << " instead of " << expected;
                }
            }
            EXPECT_EQ(wrong, 0u);
            // Only a thin seam along the edges is left out.
            EXPECT_GT(checked, 400u * 400u * 98 / 100);
            EXPECT_GT(covered, 2000u);
        }
    }
}

TEST_F(FramePixelsTest, MagnifiedViewShowsEachBackBufferPixelAsAFourByFourBlock) {
    viewerState.spinY = false;
    viewerState.angleY = 0.4f;
    viewerState.sampleCount = 4;
    ApplyConfiguration();
    ASSERT_EQ(BackBufferDesc().Width, 100u);
    DrawFrame();
    picture_ = Presented();
    ASSERT_EQ(picture_.width, 400);
    ASSERT_EQ(picture_.height, 400);
    size_t distinctBlocks = 0;
    uint32_t previous = picture_.At(0, 0);
    for (int by = 0; by < 400; by += 4) {
        for (int bx = 0; bx < 400; bx += 4) {
            const uint32_t block = picture_.At(bx, by);
            for (int y = by; y < by + 4; ++y)
                for (int x = bx; x < bx + 4; ++x)
                    ASSERT_EQ(picture_.At(x, y), block) << "block at " << bx << ", " << by;
            distinctBlocks += block != previous;
            previous = block;
        }
    }
    EXPECT_GT(distinctBlocks, 10u) << "the picture shows no scene";
}

// The viewer's rotations and products run through the math dispatch table,
// so the variant set depends on the processor; the frames must not, beyond
// what a set may do differently. The SSE and SSE2 sets give the plain bits in
// every slot the viewer uses but the camera's normalisation, which takes the
// processor's reciprocal square root estimate: its bits are the processor
// model's own (Intel's and AMD's differ), and a camera an ulp away moves a
// snapped corner now and then. So those sets must draw exactly what the plain
// variants draw with that one normalisation, on any processor. The x86 set
// (left alone by "DisableV3ODUVAR" = 1) normalises through its own table and
// sums products in pairs, and the 3DNow! set takes single-precision sines;
// both are portable code with the same bits everywhere, and each moves an
// edge sample now and then, never more than two pixels of a frame.
TEST_F(FramePixelsTest, EveryMathSetDrawsTheSameFrames) {
    const struct {
        const char* name;
        txplatform::ProcessorOverride processor;
        bool processorEstimate; // compared with plain using the set's normalisation
        size_t pixelsThatMayDiffer;
    } sets[] = {{"SSE", {true, true, false, false, false, false}, true, 0},
                {"SSE2", {true, true, true, false, false, false}, true, 0},
                {"x86", {false, false, false, false, false, false}, false, 2},
                {"3DNow!", {true, false, false, true, false, false}, false, 2}};
    auto spin = [&](std::vector<Picture>* frames) {
        viewerState.angleX = 0.3f;
        viewerState.angleY = 0.0f;
        viewerState.angleZ = -0.2f;
        viewerState.spinX = viewerState.spinZ = false;
        viewerState.spinY = true;
        for (int frame = 0; frame < 64; ++frame) {
            DrawFrame();
            frames->push_back(Presented());
        }
    };
    for (int samples : {0, 4}) {
        viewerState.magnify = false;
        viewerState.sampleCount = samples;
        ApplyConfiguration();
        ASSERT_NE(viewerState.device, nullptr);
        std::vector<Picture> plain;
        TxCpuOptimizations(0);
        spin(&plain);
        for (const auto& set : sets) {
            SCOPED_TRACE(testing::Message() << set.name << ", " << samples << " samples");
            txplatform::SetProcessorOverride(set.processor);
            TxCpuOptimizations(0);
            TxCpuOptimizations(1);
            const auto setNormalize = txmath::gDispatch.Vec3Normalize;
            std::vector<Picture> frames;
            spin(&frames);
            std::vector<Picture> reference;
            if (set.processorEstimate) {
                TxCpuOptimizations(0);
                txmath::gDispatch.Vec3Normalize = setNormalize;
                spin(&reference);
            }
            const std::vector<Picture>& expected = set.processorEstimate ? reference : plain;
            for (size_t f = 0; f < frames.size(); ++f) {
                size_t differing = 0;
                for (size_t i = 0; i < expected[f].pixels.size(); ++i)
                    differing += frames[f].pixels[i] != expected[f].pixels[i];
                EXPECT_LE(differing, set.pixelsThatMayDiffer) << "frame " << f;
            }
        }
        txplatform::ClearProcessorOverride();
        txmath::ResetMathDispatch();
    }
}

} // namespace
} // namespace viewertest
