// Metafile bits drawn into a picture: the records are played twice, once to learn the picture's
// size from the mapping they set, once onto a cairo surface of that size.
#include "imaging/Picture.h"

#include "win/gdi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace imaging {

namespace {

// Follows the records to learn the extents they set.
class MeasuringDevice final : public DeviceContext {
public:
    BOOL SetWindowExt(int x, int y) override {
        windowSet = true;
        return DeviceContext::SetWindowExt(x, y);
    }
    BOOL SetViewportExt(int x, int y) override {
        viewportSet = true;
        return DeviceContext::SetViewportExt(x, y);
    }
    bool windowSet = false;
    bool viewportSet = false;
};

// The picture's size: the window extent, taken to device pixels by the mapping (for the scalable
// modes only when the metafile gives a viewport extent); nullopt with the reason when there is none
// to draw.
std::optional<std::pair<int, int>> PictureSize(const MeasuringDevice& device, RasterFailure& failure) {
    failure = RasterFailure::kNoDrawing;
    if (!device.windowSet)
        return std::nullopt;
    const DcAttributes& a = device.Attributes();
    const bool scalable = a.mapMode == MM_ISOTROPIC || a.mapMode == MM_ANISOTROPIC;
    const bool unscaled = scalable && !device.viewportSet;
    const double width = std::abs(a.windowExt.cx) * (unscaled ? 1.0 : std::fabs(device.DeviceScaleX()));
    const double height = std::abs(a.windowExt.cy) * (unscaled ? 1.0 : std::fabs(device.DeviceScaleY()));
    const long w = std::lround(width);
    const long h = std::lround(height);
    if (w < 1 || h < 1)
        return std::nullopt;
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        failure = RasterFailure::kTooLarge;
        return std::nullopt;
    }
    failure = RasterFailure::kNone;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

// Draws every call onto a cairo context: shapes without smoothing, as the screen does, text with
// it. Device coordinates name pixels; lines run through the pixels' centres.
class RasterDevice final : public DeviceContext {
public:
    explicit RasterDevice(cairo_t* cr) : m_cr(cr) { cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE); }

    BOOL Rectangle(int left, int top, int right, int bottom) override {
        const auto [x0, y0, x1, y1] = Box(left, top, right, bottom);
        if (Brush()) {
            cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
            cairo_fill(m_cr);
        }
        if (Pen()) {
            cairo_rectangle(m_cr, x0 + 0.5, y0 + 0.5, std::max(x1 - x0 - 1, 0), std::max(y1 - y0 - 1, 0));
            cairo_stroke(m_cr);
        }
        return TRUE;
    }

    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height) override {
        const auto [x0, y0, x1, y1] = Box(left, top, right, bottom);
        const double rx = std::min(std::fabs(width * DeviceScaleX()) / 2, (x1 - x0) / 2.0);
        const double ry = std::min(std::fabs(height * DeviceScaleY()) / 2, (y1 - y0) / 2.0);
        // The corners by value: clang before 16 cannot capture structured bindings.
        Shape([&, x0 = x0, y0 = y0, x1 = x1, y1 = y1](double inset) {
            const double l = x0 + inset, t = y0 + inset, r = x1 - inset, b = y1 - inset;
            Corner(r - rx, t + ry, rx, ry, -M_PI / 2, 0);
            Corner(r - rx, b - ry, rx, ry, 0, M_PI / 2);
            Corner(l + rx, b - ry, rx, ry, M_PI / 2, M_PI);
            Corner(l + rx, t + ry, rx, ry, M_PI, 3 * M_PI / 2);
            cairo_close_path(m_cr);
        });
        return TRUE;
    }

    BOOL Ellipse(int left, int top, int right, int bottom) override {
        const auto [x0, y0, x1, y1] = Box(left, top, right, bottom);
        Shape([&, x0 = x0, y0 = y0, x1 = x1, y1 = y1](double inset) {
            Corner((x0 + x1) / 2.0, (y0 + y1) / 2.0, std::max((x1 - x0) / 2.0 - inset, 0.0),
                   std::max((y1 - y0) / 2.0 - inset, 0.0), 0, 2 * M_PI);
            cairo_close_path(m_cr);
        });
        return TRUE;
    }

    BOOL Polygon(const POINT* points, int count) override {
        if (count < 2)
            return TRUE;
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
        Shape([&](double) {
            Path(points, count);
            cairo_close_path(m_cr);
        });
        return TRUE;
    }

    BOOL Polyline(const POINT* points, int count) override {
        if (count >= 2 && Pen()) {
            Path(points, count);
            cairo_stroke(m_cr);
        }
        return TRUE;
    }

    BOOL TextOut(int x, int y, const char* text, int length) override {
        const std::string utf8 = ValidUtf8(text, length);
        const DcAttributes& a = Attributes();
        const LOGFONTA& font = a.font;
        cairo_select_font_face(m_cr, FontFamilyOf(font.lfFaceName),
                               font.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               font.lfWeight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        // A negative height is the characters' own, a positive one the cell's.
        double size = font.lfHeight == 0 ? 12.0 : std::abs(font.lfHeight) * std::fabs(DeviceScaleY());
        if (font.lfHeight > 0)
            size *= 0.85;
        cairo_set_font_size(m_cr, std::max(size, 1.0));
        cairo_font_extents_t fontExtents;
        cairo_font_extents(m_cr, &fontExtents);
        cairo_text_extents_t textExtents;
        cairo_text_extents(m_cr, utf8.c_str(), &textExtents);

        const POINT p = LogicalToDevice(x, y);
        double left = p.x;
        double baseline = p.y;
        switch (a.textAlign & TA_CENTER) {
        case TA_CENTER:
            left -= textExtents.x_advance / 2;
            break;
        case TA_RIGHT:
            left -= textExtents.x_advance;
            break;
        default:
            break;
        }
        switch (a.textAlign & TA_BASELINE) {
        case TA_BASELINE:
            break;
        case TA_BOTTOM:
            baseline -= fontExtents.descent;
            break;
        default:
            baseline += fontExtents.ascent;
            break;
        }
        if (a.bkMode == OPAQUE) {
            SetColor(a.bkColor);
            cairo_rectangle(m_cr, left, baseline - fontExtents.ascent, textExtents.x_advance,
                            fontExtents.ascent + fontExtents.descent);
            cairo_fill(m_cr);
        }
        SetColor(a.textColor);
        cairo_move_to(m_cr, left, baseline);
        cairo_show_text(m_cr, utf8.c_str());
        cairo_new_path(m_cr);
        return TRUE;
    }

private:
    struct DeviceBox {
        int x0, y0, x1, y1;
    };

    DeviceBox Box(int left, int top, int right, int bottom) const {
        const POINT a = LogicalToDevice(left, top);
        const POINT b = LogicalToDevice(right, bottom);
        return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
                static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
    }

    void SetColor(COLORREF color) {
        cairo_set_source_rgb(m_cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                             GetBValue(color) / 255.0);
    }

    // Makes the brush the source; false for a hollow brush.
    bool Brush() {
        const LOGBRUSH& brush = Attributes().brush;
        if (brush.lbStyle == BS_NULL)
            return false;
        SetColor(brush.lbColor);
        return true;
    }

    // Makes the pen the source and the line style; false for a null pen. Lines are at least one
    // pixel wide.
    bool Pen() {
        const LOGPEN& pen = Attributes().pen;
        if (pen.lopnStyle == PS_NULL)
            return false;
        const double width = std::max(1.0, std::round(std::abs(pen.lopnWidth.x) * std::fabs(DeviceScaleX())));
        SetColor(pen.lopnColor);
        cairo_set_line_width(m_cr, width);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        const double dash[] = {4 * width, 2 * width};
        const double dot[] = {width, width};
        if (pen.lopnStyle == PS_DASH)
            cairo_set_dash(m_cr, dash, 2, 0);
        else if (pen.lopnStyle == PS_DOT)
            cairo_set_dash(m_cr, dot, 2, 0);
        else
            cairo_set_dash(m_cr, nullptr, 0, 0);
        return true;
    }

    // A closed shape: filled with the brush, then outlined with the pen half a pixel inside.
    template <class MakePath>
    void Shape(MakePath makePath) {
        if (Brush()) {
            makePath(0.0);
            cairo_fill(m_cr);
        }
        if (Pen()) {
            makePath(0.5);
            cairo_stroke(m_cr);
        }
        cairo_new_path(m_cr);
    }

    void Corner(double cx, double cy, double rx, double ry, double from, double to) {
        cairo_save(m_cr);
        cairo_translate(m_cr, cx, cy);
        cairo_scale(m_cr, std::max(rx, 1e-3), std::max(ry, 1e-3));
        cairo_arc(m_cr, 0, 0, 1, from, to);
        cairo_restore(m_cr);
    }

    void Path(const POINT* points, int count) {
        cairo_new_path(m_cr);
        for (int i = 0; i < count; ++i) {
            const POINT p = LogicalToDevice(points[i].x, points[i].y);
            cairo_line_to(m_cr, p.x + 0.5, p.y + 0.5);
        }
    }

    cairo_t* m_cr;
};

// The fonts cairo keeps for the texts it drew, and the font configuration, are given back when
// the library goes.
struct FontCacheRelease {
    ~FontCacheRelease() {
        cairo_debug_reset_static_data();
        FcFini();
    }
} g_fontCacheRelease;

struct MetafileHandle {
    HMETAFILE metafile;
    ~MetafileHandle() { DeleteMetaFile(metafile); }
};

} // namespace

// The text with every byte that does not belong to a UTF-8 sequence turned into '?', as cairo
// draws only UTF-8.
std::string ValidUtf8(const char* text, int length) {
    std::string result;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length;) {
        const unsigned char lead = bytes[i];
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        bool valid = extra >= 0 && i + extra < length && lead != 0;
        for (int k = 1; valid && k <= extra; ++k)
            valid = (bytes[i + k] & 0xC0) == 0x80;
        if (valid) {
            result.append(text + i, static_cast<std::size_t>(extra + 1));
            i += extra + 1;
        } else {
            result += '?';
            ++i;
        }
    }
    return result;
}

// The DejaVu family that stands in for a face name.
const char* FontFamilyOf(const char* face) {
    const std::string name = face;
    for (const char* serif : {"Times", "Times New Roman", "Georgia", "Serif"})
        if (name == serif)
            return "DejaVu Serif";
    for (const char* mono : {"Courier", "Courier New", "Lucida Console", "Consolas", "Fixedsys"})
        if (name == mono)
            return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

std::optional<Picture> RasterizeMetafile(const BYTE* bits, std::size_t size, RasterFailure* failure) {
    RasterFailure ignored;
    RasterFailure& why = failure ? *failure : ignored;
    why = RasterFailure::kNoDrawing;
    if (!bits || size > 0x7FFFFFFF)
        return std::nullopt;
    const MetafileHandle handle{SetMetaFileBitsEx(static_cast<UINT>(size), bits)};
    if (!handle.metafile)
        return std::nullopt;
    MeasuringDevice measure;
    if (!PlayMetaFile(&measure, handle.metafile))
        return std::nullopt;
    const auto pictureSize = PictureSize(measure, why);
    if (!pictureSize)
        return std::nullopt;
    const auto [width, height] = *pictureSize;

    // cairo draws straight into the picture's pixels: 32 bits a pixel, rows one after the other.
    Picture picture{width, height, {}};
    try {
        picture.pixels.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        why = RasterFailure::kOutOfMemory;
        return std::nullopt;
    }
    const int stride = width * 4;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) != stride)
        return std::nullopt;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.pixels.data()),
                                            CAIRO_FORMAT_RGB24, width, height, stride),
        &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        why = RasterFailure::kOutOfMemory;
        return std::nullopt;
    }
    {
        const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                                    &cairo_destroy);
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        RasterDevice device(cr.get());
        PlayMetaFile(&device, handle.metafile);
    }
    cairo_surface_flush(surface.get());
    surface.reset();
    // The top byte of a cairo RGB24 pixel is left undefined.
    for (std::uint32_t& pixel : picture.pixels)
        pixel &= 0x00FFFFFF;
    why = RasterFailure::kNone;
    return picture;
}

} // namespace imaging
