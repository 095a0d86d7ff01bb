// The imaging control through its dispatch interface: metafile bits loaded from global memory,
// the picture's size from the mapping, the three file formats read back, and the failures that
// leave no picture and no file.
#include "imaging/imaging.h"

#include "afx/afxdisp.h"
#include "win/gdi.h"
#include "win/globalmem.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kRed = RGB(200, 30, 40);
constexpr COLORREF kBlue = RGB(20, 60, 220);

// A decoded picture: pixels as 0x00RRGGBB, rows from the top.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

std::uint32_t Rgb(COLORREF color) {
    return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

std::vector<BYTE> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Little(const std::vector<BYTE>& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | b.at(at + static_cast<std::size_t>(i));
    return value;
}

Decoded DecodeBmp(const std::vector<BYTE>& b) {
    Decoded d{static_cast<int>(Little(b, 18, 4)), static_cast<int>(Little(b, 22, 4)), {}};
    const int bits = static_cast<int>(Little(b, 28, 2));
    const std::size_t offset = Little(b, 10, 4);
    const std::size_t rowBytes = ((static_cast<std::size_t>(d.width) * bits + 31) / 32) * 4;
    d.pixels.resize(static_cast<std::size_t>(d.width) * d.height);
    for (int y = 0; y < d.height; ++y) {
        const std::size_t row = offset + rowBytes * static_cast<std::size_t>(d.height - 1 - y);
        for (int x = 0; x < d.width; ++x) {
            std::size_t at;
            if (bits == 24) {
                at = row + 3 * static_cast<std::size_t>(x);
            } else {
                const BYTE pair = b.at(row + static_cast<std::size_t>(x) / 2);
                const int index = x % 2 ? pair & 0x0F : pair >> 4;
                at = 54 + 4 * static_cast<std::size_t>(index);
            }
            d.pixels[static_cast<std::size_t>(y) * d.width + x] = Little(b, at, 3);
        }
    }
    return d;
}

Decoded DecodePng(const fs::path& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    Decoded d;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        d.width = cairo_image_surface_get_width(surface);
        d.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                d.pixels.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF);
    }
    cairo_surface_destroy(surface);
    return d;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

Decoded DecodeJpeg(const std::vector<BYTE>& bytes) {
    Decoded d;
    jpeg_decompress_struct info;
    JpegFailure failure;
    std::vector<JSAMPLE> row;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<JpegFailure*>(i->err)->jump, 1); };
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    row.resize(static_cast<std::size_t>(d.width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < d.width; ++x)
            d.pixels.push_back((row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return d;
}

// A drawing of 300 x 200 units shown at 150 x 100 pixels: a red box with no outline over the
// left half, a blue disc on the right, a word of text.
std::vector<BYTE> Drawing(const std::function<void(HDC)>& setup = {}) {
    HDC dc = CreateMetaFileA(nullptr);
    if (setup) {
        setup(dc);
    } else {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 300, 200, nullptr);
        SetViewportExtEx(dc, 150, 100, nullptr);
    }
    HGDIOBJ red = CreateSolidBrush(kRed);
    HGDIOBJ blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    Rectangle(dc, 20, 20, 140, 180);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, blue);
    Ellipse(dc, 180, 40, 280, 140);
    LOGFONTA font;
    font.lfHeight = -30;
    std::snprintf(font.lfFaceName, LF_FACESIZE, "Arial");
    HGDIOBJ face = CreateFontIndirectA(&font);
    SelectObject(dc, face);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 180, 150, "Lamp\xff", 5); // a byte that is no UTF-8 is drawn as '?'
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    HMETAFILE metafile = CloseMetaFile(dc);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(face);
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    DeleteMetaFile(metafile);
    return bits;
}

class ImagingControlTest : public ::testing::Test {
protected:
    ImagingControlTest() : m_control(CreateImagingControl(), TRUE) {
        std::string pattern = (fs::temp_directory_path() / "vhy-imaging-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
    }
    ~ImagingControlTest() override { fs::remove_all(m_folder); }

    short Load(const std::vector<BYTE>& bits) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bits.size());
        std::copy(bits.begin(), bits.end(), static_cast<BYTE*>(GlobalLock(block)));
        GlobalUnlock(block);
        static const BYTE params[] = VTS_I4 VTS_I2 VTS_I2 VTS_I4;
        short result = -1;
        m_control.InvokeHelper(imaging::kLoadMemory, DISPATCH_METHOD, VT_I2, &result, params,
                               GlobalHandleToLong(block), 0, 1, static_cast<long>(bits.size()));
        GlobalFree(block); // the control keeps nothing of the block
        return result;
    }
    short Save(const fs::path& path, short format, short bits, short quality) {
        static const BYTE params[] = VTS_BSTR VTS_I2 VTS_I2 VTS_I2 VTS_BOOL;
        short result = -1;
        m_control.InvokeHelper(imaging::kSave, DISPATCH_METHOD, VT_I2, &result, params, path.c_str(), format, bits,
                               quality, FALSE);
        return result;
    }
    float Property(DISPID id) {
        float value = -1;
        m_control.GetProperty(id, VT_R4, &value);
        return value;
    }

    COleDispatchDriver m_control;
    fs::path m_folder;
};

struct FormatCase {
    const char* name;
    short format, bits, quality;
    std::string magic;
    int tolerance;
};

TEST_F(ImagingControlTest, SavesEachFormatWithItsSizeAndColours) {
    ASSERT_EQ(Load(Drawing()), 0);
    EXPECT_EQ(Property(imaging::kWidth), 150.0f);
    EXPECT_EQ(Property(imaging::kHeight), 100.0f);
    const FormatCase cases[] = {
        {"bitmap, 4 bits", imaging::kFormatBmp, 4, 0, "BM", 0},
        {"bitmap, 24 bits", imaging::kFormatBmp, 24, 0, "BM", 0},
        {"png", imaging::kFormatPng, 4, 0, "\x89PNG\r\n\x1a\n", 0},
        {"jpeg", imaging::kFormatJpeg, 24, 2, "\xFF\xD8\xFF", 24},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_folder / (std::string("picture") + std::to_string(&c - cases));
        ASSERT_EQ(Save(file, c.format, c.bits, c.quality), 0);
        const std::vector<BYTE> bytes = ReadBytes(file);
        ASSERT_GE(bytes.size(), c.magic.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.magic.size())), c.magic);
        const Decoded picture = c.format == imaging::kFormatBmp   ? DecodeBmp(bytes)
                                : c.format == imaging::kFormatPng ? DecodePng(file)
                                                                  : DecodeJpeg(bytes);
        ASSERT_EQ(picture.width, 150);
        ASSERT_EQ(picture.height, 100);
        EXPECT_TRUE(Near(picture.At(40, 50), Rgb(kRed), c.tolerance)) << std::hex << picture.At(40, 50);
        EXPECT_TRUE(Near(picture.At(115, 45), Rgb(kBlue), c.tolerance)) << std::hex << picture.At(115, 45);
        EXPECT_TRUE(Near(picture.At(5, 5), 0xFFFFFF, c.tolerance)) << std::hex << picture.At(5, 5);
        if (c.format == imaging::kFormatBmp) {
            EXPECT_EQ(Little(bytes, 28, 2), static_cast<std::uint32_t>(c.bits));
        }
    }
}

TEST_F(ImagingControlTest, TextIsDrawnInItsColour) {
    ASSERT_EQ(Load(Drawing()), 0);
    const fs::path file = m_folder / "text.png";
    ASSERT_EQ(Save(file, imaging::kFormatPng, 4, 0), 0);
    const Decoded picture = DecodePng(file);
    int dark = 0;
    for (int y = 75; y < 95; ++y)
        for (int x = 88; x < 150; ++x)
            dark += Near(picture.At(x, y), 0, 100) ? 1 : 0;
    EXPECT_GT(dark, 10);
}

TEST_F(ImagingControlTest, TheMappingSizesThePicture) {
    struct Case {
        const char* name;
        std::function<void(HDC)> setup;
        int width, height;
    };
    const Case cases[] = {
        {"text mode: the window extent", [](HDC dc) { SetWindowExtEx(dc, 40, 30, nullptr); }, 40, 30},
        {"anisotropic without a viewport extent",
         [](HDC dc) {
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 64, 48, nullptr);
         },
         64, 48},
        {"isotropic keeps the aspect",
         [](HDC dc) {
             SetMapMode(dc, MM_ISOTROPIC);
             SetWindowExtEx(dc, 200, 100, nullptr);
             SetViewportExtEx(dc, 100, 100, nullptr);
         },
         100, 50},
        {"hundredths of an inch at 96 dots per inch",
         [](HDC dc) {
             SetMapMode(dc, MM_LOENGLISH);
             SetWindowExtEx(dc, 100, 50, nullptr);
         },
         96, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Load(Drawing(c.setup)), 0);
        EXPECT_EQ(Property(imaging::kWidth), static_cast<float>(c.width));
        EXPECT_EQ(Property(imaging::kHeight), static_cast<float>(c.height));
    }
}

TEST_F(ImagingControlTest, AFailedLoadLeavesNoPictureToSave) {
    ASSERT_EQ(Load(Drawing()), 0);
    std::vector<BYTE> damaged = Drawing();
    damaged.resize(damaged.size() - 8); // the last records run past the end
    EXPECT_NE(Load(damaged), 0);
    EXPECT_EQ(Property(imaging::kWidth), 0.0f);
    const fs::path file = m_folder / "stale.png";
    EXPECT_NE(Save(file, imaging::kFormatPng, 4, 0), 0);
    EXPECT_FALSE(fs::exists(file));

    const std::vector<BYTE> noExtent = Drawing([](HDC dc) { SetMapMode(dc, MM_ANISOTROPIC); });
    EXPECT_NE(Load(noExtent), 0);
    EXPECT_NE(Load({1, 2, 3}), 0);
}

TEST_F(ImagingControlTest, ASaveThatCannotBeWrittenFailsAndLeavesNoFile) {
    ASSERT_EQ(Load(Drawing()), 0);
    EXPECT_NE(Save(m_folder / "missing" / "picture.png", imaging::kFormatPng, 4, 0), 0);
    EXPECT_NE(Save(m_folder / "odd.bmp", imaging::kFormatBmp, 8, 0), 0);
    EXPECT_NE(Save(m_folder / "odd.gif", 99, 8, 0), 0);
    EXPECT_FALSE(fs::exists(m_folder / "odd.bmp"));
    EXPECT_FALSE(fs::exists(m_folder / "odd.gif"));
}

TEST_F(ImagingControlTest, AnswersOnlyItsMembers) {
    short result = -1;
    m_control.InvokeHelper(imaging::kRefresh, DISPATCH_METHOD, VT_I2, &result, nullptr);
    EXPECT_EQ(result, 0);
    try {
        m_control.InvokeHelper(12345, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        ADD_FAILURE() << "an unknown member was answered";
    } catch (COleException* e) {
        EXPECT_EQ(e->m_sc, DISP_E_MEMBERNOTFOUND);
        e->Delete();
    }
}

} // namespace
