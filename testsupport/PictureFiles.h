// PictureFile files read back (Windows bitmaps of 4 or 24 bits per pixel, PNG, JPEG),
// to look at their pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Pixels as 0x00RRGGBB, rows from the top; no pixels when the file could not be read.
struct PictureFile {
    std::string format; // "bmp", "png" or "jpeg" by the file's first bytes; empty for none of them
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // of a bitmap
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

PictureFile ReadPicture(const std::filesystem::path& path);

// The colour as 0x00RRGGBB from a Windows colour (0x00BBGGRR).
std::uint32_t RgbOf(std::uint32_t color);
// Whether each channel differs by at most the tolerance.
bool ColorsNear(std::uint32_t a, std::uint32_t b, int tolerance);

} // namespace testsupport
