// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// Copies a rectangle of the root window into packed RGB bytes over an X connection opened and
// closed within the one call. ReadScreen fetches the image and hands each pixel to Channel once
// per colour mask.
unsigned Channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the loop below would never find its end.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // The field's largest value: mask 0xF800 gives shift 11 and max 31, so 31 becomes 255 and 16
    // becomes 131.
    const unsigned long max = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}
}  // namespace

std::vector<uint8_t> ReadScreen(int x, int y, int width, int height)
{
    std::vector<uint8_t> rgb;
    if (width <= 0 || height <= 0) return rgb;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return rgb;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const unsigned long pixel = XGetPixel(image, col, row);
                rgb.push_back(static_cast<uint8_t>(Channel(pixel, image->red_mask)));
                rgb.push_back(static_cast<uint8_t>(Channel(pixel, image->green_mask)));
                rgb.push_back(static_cast<uint8_t>(Channel(pixel, image->blue_mask)));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}
