// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG encoder's files decode (through cairo's own PNG reader) to exactly the pixels
// given, gray and RGB, one slice or many, on one thread or several.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <random>

#include "view/png_encoder.h"

using namespace korvanel;

namespace {

// Encodes pixel buffers with EncodePng and decodes the result straight from memory, so no file is
// written. Reading is the cursor that the stream callback ReadBytes moves through the encoded
// bytes, and DifferingPixels compares the decoded surface with the buffer the encoder was given.
// One test feeds it several sizes and thread counts; the other checks what a refused image leaves
// behind.
struct Reading {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* r = static_cast<Reading*>(closure);
    // The subtraction cannot wrap, as at never passes the size. A file cut short ends as a read
    // error, not as a read beyond the vector.
    if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The pixels that differ between the PNG file and the image (each as 0xRRGGBB).
int DifferingPixels(const std::vector<uint8_t>& png, const PngFormat& format, const std::vector<uint8_t>& pixels)
{
    Reading reading{&png};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadBytes, &reading);
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), format.width);
    EXPECT_EQ(cairo_image_surface_get_height(image), format.height);
    int differing = 0;
    // EXPECT does not stop the function, so a failed decode or a wrong height has to be kept out
    // of the loop here.
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_height(image) == format.height) {
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < format.height; ++y)
            for (int x = 0; x < format.width; ++x) {
                const uint8_t* p = &pixels[(size_t(y) * format.width + x) * format.channels];
                // Gray spreads to all three channels: 100 (0x64) becomes 0x646464.
                const uint32_t expected = format.channels == 1 ? uint32_t(p[0]) * 0x010101
                                                               : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // The stride counts bytes, so it is added before the cast; the mask drops the top
                // byte, which holds no colour.
                const uint32_t got = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] & 0xFFFFFF;
                differing += got != expected;
            }
    }
    cairo_surface_destroy(image);
    return differing;
}

TEST(PngEncoder, FilesDecodeToExactlyThePixelsGiven)
{
    struct Case {
        int width, height, channels;
        bool noise;  // random bytes (incompressible) or a picture of runs and marks
    };
    const Case cases[] = {
        {1, 1, 1, false},     {3, 2, 3, true},     {6050, 1, 1, false},    // one row
        {700, 900, 1, false}, {700, 900, 3, true}, {257, 2000, 3, false},  // many slices
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        const PngFormat format{c.width, c.height, c.channels};
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * c.channels, 0xFF);
        // Without noise a byte stays 0xFF, except for about one in 97 that becomes 0, 100 or 200.
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (c.noise)
                pixels[i] = uint8_t(random());
            else if (random() % 97 == 0)
                pixels[i] = uint8_t(random() % 3 * 100);
        }
        for (unsigned threads : {1u, 5u}) {
            const PngRowSource rows = [&](unsigned worker, int from, int to, uint8_t* out) {
                EXPECT_LT(worker, threads);
                const size_t row = size_t(c.width) * c.channels;
                // The end row is exclusive and may equal the height, so the end is reached by
                // pointer arithmetic, not by indexing past the last element. With rows of 2100
                // bytes, rows 2 to 4 copy bytes 4200 to 8399.
                std::copy(&pixels[from * row], &pixels[0] + to * row, out);
            };
            std::vector<uint8_t> png;
            std::string error;
            ASSERT_TRUE(EncodePng(format, rows, threads, png, error)) << error;
            EXPECT_EQ(DifferingPixels(png, format, pixels), 0)
                << c.width << " x " << c.height << " x " << c.channels << " on " << threads << " threads";
        }
    }
}

TEST(PngEncoder, AnImageWithoutPixelsIsRefusedInPlainWords)
{
    // Filled beforehand, so that the empty check shows a refusal clears the output.
    std::vector<uint8_t> png{1, 2, 3};
    std::string error;
    const uint8_t pixel = 0;
    EXPECT_FALSE(EncodePng(PngFormat{0, 5, 1}, &pixel, png, error));
    EXPECT_TRUE(png.empty());
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
}

}  // namespace
