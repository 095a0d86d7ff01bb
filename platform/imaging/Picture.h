// Inside the imaging control: the picture it holds, how metafile bits become one, and the file
// formats it is written in.
#pragma once

#include "win/windef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace imaging {

// Pixels as 0x00RRGGBB, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The largest picture drawn, in pixels on either side.
constexpr int kMaxPictureSide = 16384;

// The picture of metafile bits; nullopt when they are no metafile, their records are damaged, or
// the size they give is empty or beyond kMaxPictureSide.
std::optional<Picture> RasterizeMetafile(const BYTE* bits, std::size_t size);

// The bytes of the picture's file. A bitmap has 4 or 24 bits per pixel (nullopt for any other
// depth) and gives the screen resolution as its own.
std::optional<std::vector<BYTE>> EncodeBmp(const Picture& picture, int bitsPerPixel, int dpi);
std::optional<std::vector<BYTE>> EncodePng(const Picture& picture);
std::optional<std::vector<BYTE>> EncodeJpeg(const Picture& picture, int quality);

// The text with every byte that does not belong to a UTF-8 sequence turned into '?', as cairo
// draws only UTF-8.
std::string ValidUtf8(const char* text, int length);
// The DejaVu family that stands in for a face name.
const char* FontFamilyOf(const char* face);

} // namespace imaging

#pragma GCC visibility pop
