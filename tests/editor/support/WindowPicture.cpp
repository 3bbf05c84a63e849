/*
 * Captures an X window's pixels once, turning each server pixel into 8-bit channels through the
 * image's colour masks. The pixels are stored row by row, so at, differencesFrom and inkRuns read
 * them with no further server calls. Each capture opens and closes its own display connection.
 */
#include "tests/editor/support/WindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillow::test {

namespace {

constexpr uint8_t kInk = 150;

uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) return 0;
    // The channel's bits are shifted down to the mask's lowest set bit and scaled so the mask's
    // full value maps to 255. For example, mask 0xF800 gives shift 11 and top 31, so a value of 16
    // becomes 16 × 255 / 31 = 131.
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<uint8_t>(value * 255u / top);
}

bool isInk(const Colour& c)
{
    return c.r > kInk && c.g > kInk && c.b > kInk;
}

}  // namespace

void PrintTo(const ColumnRun& run, std::ostream* out)
{
    *out << run.first << ".." << run.last;
}

WindowPicture WindowPicture::of(const std::string& display, unsigned long window)
{
    WindowPicture picture;
    Display* connection = XOpenDisplay(display.c_str());
    // No display, a zero window, failed attributes or a failed capture each leave the picture
    // empty, with width and height 0.
    if (!connection) return picture;
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    if (window && XGetWindowAttributes(connection, window, &attributes)) {
        image = XGetImage(connection, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    }
    if (image) {
        picture.width_ = attributes.width;
        picture.height_ = attributes.height;
        // Pixels are pushed row by row, so pixel (x, y) lands at index y × width + x, the index
        // that at reads.
        picture.pixels_.reserve(static_cast<size_t>(picture.width_) * static_cast<size_t>(picture.height_));
        for (int y = 0; y < picture.height_; ++y) {
            for (int x = 0; x < picture.width_; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.pixels_.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                           channel(pixel, image->blue_mask)});
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return picture;
}

Colour WindowPicture::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0};
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

int WindowPicture::differencesFrom(const WindowPicture& other, const Area& area) const
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            // Pixels outside either picture read as black, so any part of the area past an edge
            // compares black with black.
            const Colour p = at(x, y), q = other.at(x, y);
            count += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
        }
    }
    return count;
}

std::vector<ColumnRun> WindowPicture::inkRuns(const Area& area) const
{
    std::vector<ColumnRun> runs;
    bool inRun = false;
    for (int x = area.x; x < area.x + area.width; ++x) {
        bool inked = false;
        // A column counts as inked once any of its pixels in the area is light; the scan of that
        // column stops at that pixel.
        for (int y = area.y; y < area.y + area.height && !inked; ++y) inked = isInk(at(x, y));
        // If columns 10, 11 and 13 are inked and column 12 is not, the runs are 10..11 and 13..13.
        if (inked && inRun) {
            runs.back().last = x;
        } else if (inked) {
            runs.push_back({x, x});
        }
        inRun = inked;
    }
    return runs;
}

}  // namespace quillow::test
