// Texts measured with the fonts and the font options the picture is drawn with.
#include "imaging/TextMetrics.h"

#include "imaging/Picture.h"

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>

namespace imaging {

TextExtent MeasureText(const char* face, double pixelHeight, std::string_view text) {
    // One small surface for every measure: cairo keeps the fonts it loaded, so each measure is a
    // look-up of glyph advances.
    thread_local const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* context = cairo_create(surface);
        cairo_surface_destroy(surface);
        return std::unique_ptr<cairo_t, decltype(&cairo_destroy)>(context, &cairo_destroy);
    }();
    // The face and the size are set only when they change: setting them makes cairo look the
    // font up again.
    thread_local std::string family;
    thread_local double size = 0;
    thread_local cairo_font_extents_t font;
    const char* wanted = FontFamilyOf(face ? face : "");
    const double wantedSize = std::max(pixelHeight, 1.0);
    if (family != wanted || size != wantedSize) {
        if (family != wanted)
            cairo_select_font_face(cr.get(), wanted, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr.get(), wantedSize);
        cairo_font_extents(cr.get(), &font);
        family = wanted;
        size = wantedSize;
    }
    const std::string utf8 =
        ValidUtf8(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFF)));
    cairo_text_extents_t extents;
    cairo_text_extents(cr.get(), utf8.c_str(), &extents);
    const double ink = extents.width > 0 ? std::max(extents.x_bearing, 0.0) + extents.width : 0.0;
    return {std::max(extents.x_advance, ink), font.ascent, font.descent};
}

} // namespace imaging
