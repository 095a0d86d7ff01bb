// The file formats of a picture: Windows bitmaps (written here), PNG (libpng) and JPEG
// (libjpeg-turbo).
#include "imaging/Picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <jpeglib.h>

namespace imaging {

namespace {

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
    explicit Palette(const Picture& picture) {
        std::unordered_map<std::uint32_t, std::size_t> counts;
        for (std::uint32_t pixel : picture.pixels)
            ++counts[pixel];
        std::vector<std::pair<std::uint32_t, std::size_t>> byUse(counts.begin(), counts.end());
        std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        for (std::size_t i = 0; i < byUse.size() && i < 16; ++i)
            m_colors.push_back(byUse[i].first);
    }

    const std::vector<std::uint32_t>& Colors() const { return m_colors; }

    BYTE IndexOf(std::uint32_t pixel) {
        if (auto it = m_index.find(pixel); it != m_index.end())
            return it->second;
        BYTE best = 0;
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

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

} // namespace

std::optional<std::vector<BYTE>> EncodeBmp(const Picture& picture, int bitsPerPixel, int dpi) {
    if (bitsPerPixel != 4 && bitsPerPixel != 24)
        return std::nullopt;
    const std::uint32_t rowBytes = ((static_cast<std::uint32_t>(picture.width) * bitsPerPixel + 31) / 32) * 4;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(picture.height);
    const std::uint32_t paletteBytes = bitsPerPixel == 4 ? 16 * 4 : 0;
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    const std::uint32_t pixelsPerMetre = static_cast<std::uint32_t>(dpi / 0.0254 + 0.5);

    std::vector<BYTE> out;
    out.reserve(offset + imageBytes);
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

    if (bitsPerPixel == 24) {
        for (int y = picture.height - 1; y >= 0; --y) {
            const std::size_t start = out.size();
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t pixel = picture.At(x, y);
                out.push_back(Blue(pixel));
                out.push_back(Green(pixel));
                out.push_back(Red(pixel));
            }
            out.resize(start + rowBytes, 0);
        }
        return out;
    }

    Palette palette(picture);
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t color = i < palette.Colors().size() ? palette.Colors()[i] : 0;
        out.push_back(Blue(color));
        out.push_back(Green(color));
        out.push_back(Red(color));
        out.push_back(0);
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < picture.width; x += 2) {
            const BYTE high = palette.IndexOf(picture.At(x, y));
            const BYTE low = x + 1 < picture.width ? palette.IndexOf(picture.At(x + 1, y)) : 0;
            out.push_back(static_cast<BYTE>((high << 4) | low));
        }
        out.resize(start + rowBytes, 0);
    }
    return out;
}

std::optional<std::vector<BYTE>> EncodePng(const Picture& picture) {
    // Diagrams are mostly flat colour: the fastest compression without row filters keeps their
    // files within a few percent of the smallest and takes a quarter of the time.
    std::vector<BYTE> row(static_cast<std::size_t>(picture.width) * 3);
    std::vector<BYTE> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, &AppendPng, &FlushPng);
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
    return out;
}

std::optional<std::vector<BYTE>> EncodeJpeg(const Picture& picture, int quality) {
    // Everything that lives across the compression is made before the jump point.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * 3);
    jpeg_compress_struct info;
    JpegError error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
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
    jpeg_finish_compress(&info);
    std::vector<BYTE> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace imaging
