/*
 * Decodes a PNG file through libpng into an 8-bit RGBA image, and reads Kodak corpus pictures with
 * it. ReadPngReference opens the file, puts a Decoded on the heap and hands both to Decode, which
 * sets libpng's transforms and reads the rows straight into the image. On a libpng error,
 * OnPngError copies the message into Decoded and jumps back to Decode's setjmp, so the caller can
 * report it.
 */
#include "support/png_reference.h"

#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "support/test_support.h"

namespace txtest {

namespace {

// Deleter for the unique_ptr, so the file is closed on every return once it has been opened.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// What the decoding fills. It lives on the heap and is reached through a
// pointer that does not change after setjmp, so a jump back finds it intact.
struct Decoded {
    std::vector<png_bytep> rows;
    RgbaImage image;
    char message[256] = {};
};

// png_longjmp does not return, so libpng never goes on after an error; the message is cut to 255
// characters.
void OnPngError(png_structp png, png_const_charp message) {
    auto* decoded = static_cast<Decoded*>(png_get_error_ptr(png));
    std::snprintf(decoded->message, sizeof(decoded->message), "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain pointers live in this frame, so nothing is lost when libpng
// jumps back into it.
bool Decode(FILE* file, Decoded* decoded) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, decoded, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // These transforms bring every colour type and depth to four 8-bit bytes per pixel; interlace
    // handling lets png_read_image assemble all Adam7 passes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    RgbaImage& image = decoded->image;
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    // Each row pointer gets exactly width * 4 bytes (width 10: 40), so any other layout would
    // overrun the buffer.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(image.width) * 4)
        png_error(png, "unexpected row layout");
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    decoded->rows.resize(image.height);
    for (unsigned y = 0; y < image.height; ++y)
        decoded->rows[y] = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    png_read_image(png, decoded->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool ReadPngReference(const std::string& path, RgbaImage* image, std::string* error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    const std::unique_ptr<Decoded> decoded(new Decoded);
    if (!Decode(file.get(), decoded.get())) {
        if (error) *error = path + ": " + decoded->message;
        return false;
    }
    *image = std::move(decoded->image);
    return true;
}

bool ReadKodakPicture(int n, RgbaImage* image) {
    char name[32];
    std::snprintf(name, sizeof(name), "kodak/kodim%02d.png", n);
    const std::string path = CorpusPath(name);
    // An empty path means the corpus is absent: false without a failure, so the test can skip.
    if (path.empty()) return false;
    std::string error;
    if (ReadPngReference(path, image, &error)) return true;
    ADD_FAILURE() << error;
    return false;
}

} // namespace txtest
