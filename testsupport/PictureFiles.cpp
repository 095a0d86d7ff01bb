/*
 * Decodes a picture file into one list of 0x00RRGGBB pixels, top row first, whatever its format.
 * ReadPicture chooses the decoder by the file's first bytes, not by its extension: bitmaps are
 * taken apart here, PNG goes through cairo and JPEG through libjpeg. Each decoder fills in the
 * size and appends the pixels row by row, the order PictureFile::At relies on. RgbOf and
 * ColorsNear then let a test compare those pixels with an expected colour.
 */
#include "testsupport/PictureFiles.h"

#include <cairo.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace testsupport {

namespace {

using Bytes = std::vector<unsigned char>;

// Joins `count` bytes with the lowest first, so the bytes 34 12 give 0x1234. Reading past the end
// throws std::out_of_range through at().
std::uint32_t Little(const Bytes& b, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | b.at(at + static_cast<std::size_t>(i));
    return value;
}

void ReadBmp(const Bytes& b, PictureFile& p) {
    p.width = static_cast<int>(Little(b, 18, 4));
    p.height = static_cast<int>(Little(b, 22, 4));
    p.bitsPerPixel = static_cast<int>(Little(b, 28, 2));
    const std::size_t offset = Little(b, 10, 4);
    // Bitmap rows are padded to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, which
    // round up to 8 words, or 32 bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(p.width) * p.bitsPerPixel + 31) / 32) * 4;
    for (int y = 0; y < p.height; ++y) {
        // The file stores the bottom row first, so y = 0 is taken from the last row stored.
        const std::size_t row = offset + rowBytes * static_cast<std::size_t>(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            std::size_t at = row + 3 * static_cast<std::size_t>(x);
            // With 4 bits a byte holds two pixels, the left one in the high half. The value is an
            // index into the colour table, which starts at byte 54 behind the headers with four
            // bytes an entry: index 2 is read at byte 62.
            if (p.bitsPerPixel == 4) {
                const unsigned char pair = b.at(row + static_cast<std::size_t>(x) / 2);
                at = 54 + 4 * static_cast<std::size_t>(x % 2 ? pair & 0x0F : pair >> 4);
            }
            // Both a table entry and a 24-bit pixel hold blue, green, red in that order, so three
            // bytes read lowest first come out as 0x00RRGGBB.
            p.pixels.push_back(Little(b, at, 3));
        }
    }
}

void ReadPng(const std::filesystem::path& path, PictureFile& p) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // A file cairo cannot read still gives a surface, one in an error state; it leaves the picture
    // without pixels and is destroyed like any other.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(surface);
        p.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                std::uint32_t pixel;
                // Cairo keeps each pixel as a 32-bit number in the machine's own byte order, so it
                // is copied whole rather than byte by byte. The stride is in bytes and may exceed
                // 4 * width. The mask below drops the top byte, which is alpha or unused.
                std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
                p.pixels.push_back(pixel & 0xFFFFFF);
            }
        }
    }
    cairo_surface_destroy(surface);
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and
// OnJpegFailure casts that pointer to the whole struct to find the jump.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process; the jump
// leads back into ReadJpeg instead.
[[noreturn]] void OnJpegFailure(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void ReadJpeg(const Bytes& bytes, PictureFile& p) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    // Declared ahead of setjmp so that a jump back does not skip its destructor.
    Bytes row;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = &OnJpegFailure;
    // Reached a second time when any libjpeg call below fails. Rows already decoded are discarded,
    // so a damaged file gives no pixels rather than part of a picture.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        p.pixels.clear();
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    p.width = static_cast<int>(info.output_width);
    p.height = static_cast<int>(info.output_height);
    row.resize(static_cast<std::size_t>(p.width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < static_cast<std::size_t>(p.width); ++x)
            p.pixels.push_back((row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

bool StartsWith(const Bytes& bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

} // namespace

PictureFile ReadPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PictureFile picture;
    // The 54 bytes cover the file header and the 40-byte info header, so the fixed offsets ReadBmp
    // starts with are present. The format is set before decoding and stays set when a PNG or JPEG
    // then fails to decode.
    if (StartsWith(bytes, "BM", 2) && bytes.size() >= 54) {
        picture.format = "bmp";
        ReadBmp(bytes, picture);
    } else if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
        picture.format = "png";
        ReadPng(path, picture);
    } else if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) {
        picture.format = "jpeg";
        ReadJpeg(bytes, picture);
    }
    return picture;
}

std::uint32_t RgbOf(std::uint32_t color) {
    // Swaps the outer two channels and keeps green: 0x00112233 becomes 0x00332211. Applying it
    // twice gives the colour back.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

bool ColorsNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        // The channels become signed before the subtraction, as an unsigned difference would wrap
        // when b is the larger. The tolerance itself still passes: 0x10 and 0x12 are near at 2.
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > tolerance || -difference > tolerance)
            return false;
    }
    return true;
}

} // namespace testsupport
