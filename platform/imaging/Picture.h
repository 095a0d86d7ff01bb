// Inside the imaging control: the picture it holds, how metafile bits become one, and the file
// formats it is written in.
#pragma once

#include "win/windef.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace imaging {

// Pixels as 0x00RRGGBB, rows from the top. The pixels are drawn where they lie: a picture is the
// one buffer of its size that loading and saving it take.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The largest picture drawn, in pixels on either side.
constexpr int kMaxPictureSide = 16384;

// Why metafile bits gave no picture.
enum class RasterFailure {
    kNone,
    kNoDrawing,   // no metafile, damaged records, or an empty size
    kTooLarge,    // a side beyond kMaxPictureSide
    kOutOfMemory, // no memory for the pixels
};

// The picture of metafile bits; nullopt when they give none (*failure, when given, says why).
std::optional<Picture> RasterizeMetafile(const BYTE* bits, std::size_t size,
                                         RasterFailure* failure = nullptr);

// Takes the bytes of a picture's file in pieces, in order, as they are made; false stops the
// encoding.
using ByteSink = std::function<bool(const BYTE* bytes, std::size_t length)>;

// The picture's file, handed to the sink in pieces: true when every piece was taken. A bitmap has
// 4 or 24 bits per pixel (false, and nothing handed over, for any other depth: see
// IsBmpDepth) and gives the screen resolution as its own.
bool IsBmpDepth(int bitsPerPixel);
bool EncodeBmp(const Picture& picture, int bitsPerPixel, int dpi, const ByteSink& sink);
bool EncodePng(const Picture& picture, const ByteSink& sink);
bool EncodeJpeg(const Picture& picture, int quality, const ByteSink& sink);

// The text with every byte that does not belong to a UTF-8 sequence turned into '?', as cairo
// draws only UTF-8.
std::string ValidUtf8(const char* text, int length);
// The DejaVu family that stands in for a face name.
const char* FontFamilyOf(const char* face);

} // namespace imaging

#pragma GCC visibility pop
