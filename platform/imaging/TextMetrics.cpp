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
    cairo_select_font_face(cr.get(), FontFamilyOf(face ? face : ""), CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), std::max(pixelHeight, 1.0));
    cairo_font_extents_t font;
    cairo_font_extents(cr.get(), &font);
    const std::string utf8 =
        ValidUtf8(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFF)));
    cairo_text_extents_t extents;
    cairo_text_extents(cr.get(), utf8.c_str(), &extents);
    const double ink = extents.width > 0 ? std::max(extents.x_bearing, 0.0) + extents.width : 0.0;
    return {std::max(extents.x_advance, ink), font.ascent, font.descent};
}

} // namespace imaging
