// How large a text comes out when the imaging control draws it: the width of a line and the
// height of the font's lines, in pixels at a given character height. A program that draws
// pictures for the control (the simulated host) measures its labels with it, so that a label it
// fits into a box is drawn inside that box.
#pragma once

#include <string_view>

#pragma GCC visibility push(default)

namespace imaging {

struct TextExtent {
    double width = 0;   // the advance of the whole line, or its ink where that reaches further
    double ascent = 0;  // above the baseline
    double descent = 0; // below it
};

// The text in the face named (mapped to the DejaVu family as the control maps it) at the
// character height given in pixels; bytes that are not UTF-8 count as '?', as they are drawn.
TextExtent MeasureText(const char* face, double pixelHeight, std::string_view text);

} // namespace imaging

#pragma GCC visibility pop
