// The file formats of a picture: Windows bitmaps (written here), PNG (libpng) and JPEG
// (libjpeg-turbo).
#include "imaging/Picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include <jerror.h>
#include <jpeglib.h>

namespace imaging {

namespace {

// Writes the low 16 bits, low byte first whatever the host's byte order: 0x1234 becomes 34 12.
// PutDword relies on this and sends its low word first.
void PutWord(std::vector<BYTE>& out, std::uint32_t value) {
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}
void PutDword(std::vector<BYTE>& out, std::uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

BYTE Red(std::uint32_t pixel) {
    return static_cast<BYTE>((pixel >> 16) & 0xFF);
}
BYTE Green(std::uint32_t pixel) {
    return static_cast<BYTE>((pixel >> 8) & 0xFF);
}
BYTE Blue(std::uint32_t pixel) {
    return static_cast<BYTE>(pixel & 0xFF);
}

// The picture's 16 most used colours (fewer when it has fewer), the most used first, and each
// pixel colour's index among them: its own, or the nearest one's.
class Palette {
public:
    // Counts every pixel, then ranks the colours. Equal counts are ordered by colour value, so the
    // palette does not depend on the hash map's order.
    explicit Palette(const Picture& picture) {
        std::unordered_map<std::uint32_t, std::size_t> counts;
        for (std::uint32_t pixel : picture.pixels)
            ++counts[pixel];
        std::vector<std::pair<std::uint32_t, std::size_t>> byUse(counts.begin(), counts.end());
        std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        // Sixteen is all that a 4-bit index can address.
        for (std::size_t i = 0; i < byUse.size() && i < 16; ++i)
            m_colors.push_back(byUse[i].first);
    }

    const std::vector<std::uint32_t>& Colors() const { return m_colors; }

    // Scans the palette once per distinct colour and remembers the answer. A colour in the palette
    // has distance 0 and finds itself. For 0x202020 against white and black, the squared distances
    // are 3 * 223 * 223 = 149187 and 3 * 32 * 32 = 3072, so black wins. On a tie the earlier, more
    // used entry stays.
    BYTE IndexOf(std::uint32_t pixel) {
        if (auto it = m_index.find(pixel); it != m_index.end())
            return it->second;
        BYTE best = 0;
        // A negative distance means that no entry has been compared yet.
        long bestDistance = -1;
        for (std::size_t i = 0; i < m_colors.size(); ++i) {
            const long dr = Red(pixel) - Red(m_colors[i]);
            const long dg = Green(pixel) - Green(m_colors[i]);
            const long db = Blue(pixel) - Blue(m_colors[i]);
            const long distance = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<BYTE>(i);
            }
        }
        m_index[pixel] = best;
        return best;
    }

private:
    std::vector<std::uint32_t> m_colors;
    std::unordered_map<std::uint32_t, BYTE> m_index;
};

// When the sink refuses, png_error does not return: it goes through OnPngError to the jump point
// in EncodePng.
void PutPng(png_structp png, png_bytep data, png_size_t length) {
    const auto* sink = static_cast<const ByteSink*>(png_get_io_ptr(png));
    if (!(*sink)(data, length))
        png_error(png, "the file took no more bytes");
}

// There is nothing to flush, but the function is needed: given null, libpng would use its own
// flush, which takes the io pointer for a FILE.
void FlushPng(png_structp) {}

// libpng's failures end the encoding quietly: the caller tells what failed.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Keeps libpng from printing its warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

struct JpegError {
    // Has to stay the first member, as OnJpegError casts libjpeg's pointer to it back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own handler would exit the process, and error_exit must not return, so this jumps back
// into EncodeJpeg.
[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Where libjpeg puts the compressed bytes: a buffer of its own handed to the sink each time it
// fills, and what is left at the end.
struct JpegSink {
    // First member for the same reason as in JpegError: SinkOf casts from it.
    jpeg_destination_mgr manager;
    const ByteSink* sink;
    std::array<JOCTET, 65536> buffer;
};

JpegSink& SinkOf(j_compress_ptr info) {
    return *reinterpret_cast<JpegSink*>(info->dest);
}

// Makes the whole buffer free again. libjpeg calls it at the start, and EmptyJpegSink after each
// piece.
void StartJpegSink(j_compress_ptr info) {
    JpegSink& sink = SinkOf(info);
    sink.manager.next_output_byte = sink.buffer.data();
    sink.manager.free_in_buffer = sink.buffer.size();
}

boolean EmptyJpegSink(j_compress_ptr info) {
    JpegSink& sink = SinkOf(info);
    // libjpeg hands over a full buffer whatever free_in_buffer says.
    if (!(*sink.sink)(sink.buffer.data(), sink.buffer.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    StartJpegSink(info);
    // FALSE would tell libjpeg to suspend; here the bytes have already been taken.
    return TRUE;
}

void EndJpegSink(j_compress_ptr info) {
    JpegSink& sink = SinkOf(info);
    // The rest of a partly filled buffer: with 65000 bytes free, 536 are still to be handed over.
    const std::size_t used = sink.buffer.size() - sink.manager.free_in_buffer;
    if (used > 0 && !(*sink.sink)(sink.buffer.data(), used))
        ERREXIT(info, JERR_FILE_WRITE);
}

} // namespace

bool IsBmpDepth(int bitsPerPixel) {
    return bitsPerPixel == 4 || bitsPerPixel == 24;
}

// Hands over the headers and any palette as one piece, then one piece per row. A refusal by the
// sink ends it at once with false, after earlier pieces may already have been taken.
bool EncodeBmp(const Picture& picture, int bitsPerPixel, int dpi, const ByteSink& sink) {
    if (!IsBmpDepth(bitsPerPixel))
        return false;
    // Rounds the row up to whole 4-byte units. Five pixels at 24 bits are 120 bits: (120 + 31) /
    // 32 = 4 units, so 16 bytes, of which 15 hold pixels.
    const std::uint32_t rowBytes = ((static_cast<std::uint32_t>(picture.width) * bitsPerPixel + 31) / 32) * 4;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(picture.height);
    const std::uint32_t paletteBytes = bitsPerPixel == 4 ? 16 * 4 : 0;
    // Where the pixels begin: 54 without a palette, 118 with one.
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    // An inch is 0.0254 m, so 96 dpi gives 3779.5 and is rounded to 3780.
    const std::uint32_t pixelsPerMetre = static_cast<std::uint32_t>(dpi / 0.0254 + 0.5);

    // The headers and the palette, then the rows one at a time.
    std::vector<BYTE> out;
    out.reserve(offset);
    out.push_back('B');
    out.push_back('M');
    PutDword(out, offset + imageBytes);
    PutDword(out, 0);
    PutDword(out, offset);
    PutDword(out, 40);
    PutDword(out, static_cast<std::uint32_t>(picture.width));
    PutDword(out, static_cast<std::uint32_t>(picture.height)); // rows from the bottom
    PutWord(out, 1);
    PutWord(out, static_cast<std::uint32_t>(bitsPerPixel));
    PutDword(out, 0); // no compression
    PutDword(out, imageBytes);
    PutDword(out, pixelsPerMetre);
    PutDword(out, pixelsPerMetre);
    PutDword(out, bitsPerPixel == 4 ? 16 : 0);
    PutDword(out, 0);

    // One buffer serves all rows. The padding at its end is never written, so it stays zero.
    std::vector<BYTE> row(rowBytes, 0);
    if (bitsPerPixel == 24) {
        if (!sink(out.data(), out.size()))
            return false;
        // The positive height in the header promises the bottom row first, so the picture is
        // walked upwards.
        for (int y = picture.height - 1; y >= 0; --y) {
            BYTE* at = row.data();
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t pixel = picture.At(x, y);
                *at++ = Blue(pixel);
                *at++ = Green(pixel);
                *at++ = Red(pixel);
            }
            if (!sink(row.data(), row.size()))
                return false;
        }
        return true;
    }

    Palette palette(picture);
    for (std::size_t i = 0; i < 16; ++i) {
        // The header announces 16 entries, so a picture with fewer colours has the rest filled
        // with black.
        const std::uint32_t color = i < palette.Colors().size() ? palette.Colors()[i] : 0;
        out.push_back(Blue(color));
        out.push_back(Green(color));
        out.push_back(Red(color));
        out.push_back(0);
    }
    if (!sink(out.data(), out.size()))
        return false;
    for (int y = picture.height - 1; y >= 0; --y) {
        BYTE* at = row.data();
        for (int x = 0; x < picture.width; x += 2) {
            const BYTE high = palette.IndexOf(picture.At(x, y));
            // Two pixels share a byte, the left one in the high half: indexes 3 and 10 give 0x3A.
            // At an odd width the last low half is 0.
            const BYTE low = x + 1 < picture.width ? palette.IndexOf(picture.At(x + 1, y)) : 0;
            *at++ = static_cast<BYTE>((high << 4) | low);
        }
        if (!sink(row.data(), row.size()))
            return false;
    }
    return true;
}

bool EncodePng(const Picture& picture, const ByteSink& sink) {
    // Diagrams are mostly flat colour: the fastest compression without row filters keeps their
    // files within a few percent of the smallest and takes a quarter of the time.
    std::vector<BYTE> row(static_cast<std::size_t>(picture.width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngError, &OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Reached when either structure could not be made; libpng accepts a null png here.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Every libpng failure from here on, a refusing sink included, returns to this point with a
    // non-zero value. The row buffer is made earlier so that the jump does not skip its
    // destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng carries the sink as a plain void pointer, hence the cast; PutPng reads it back as
    // const.
    png_set_write_fn(png, const_cast<ByteSink*>(&sink), &PutPng, &FlushPng);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        BYTE* at = row.data();
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.At(x, y);
            *at++ = Red(pixel);
            *at++ = Green(pixel);
            *at++ = Blue(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool EncodeJpeg(const Picture& picture, int quality, const ByteSink& sink) {
    // Everything that lives across the compression is made before the jump point.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * 3);
    jpeg_compress_struct info;
    JpegError error;
    // Held on the heap because of its 64 KiB buffer. The pointer does not change after the jump
    // point is set, so it is still valid after a jump and the sink is freed on both ways out.
    const auto destination = std::make_unique<JpegSink>();
    destination->manager.init_destination = &StartJpegSink;
    destination->manager.empty_output_buffer = &EmptyJpegSink;
    destination->manager.term_destination = &EndJpegSink;
    destination->sink = &sink;
    info.err = jpeg_std_error(&error.manager);
    // Must follow jpeg_std_error, which fills in all the handlers, the exiting one among them.
    error.manager.error_exit = &OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // Must follow jpeg_create_compress, which clears the struct except for its error manager.
    info.dest = &destination->manager;
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Chooses its settings from in_color_space, so that comes first; the quality comes after, or
    // the defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which serves as both the loop counter and the
    // picture row.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.At(x, y);
            row[3 * static_cast<std::size_t>(x)] = Red(pixel);
            row[3 * static_cast<std::size_t>(x) + 1] = Green(pixel);
            row[3 * static_cast<std::size_t>(x) + 2] = Blue(pixel);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Sends the last bytes through EndJpegSink, so a refusing sink can still make it jump to the
    // failure path.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace imaging
