// The kinds of file the site names after an element's stem (core/SiteMap.h), by their extension: a
// file of the site is its stem and one of these, and the site map keeps every one of them apart
// from every other stem's. Writers and links name a file by its kind here, never by spelling it.
#pragma once

namespace sitefile {
inline constexpr char kPage[] = ".htm";         // the element's page
inline constexpr char kText[] = ".txt";         // its documentation file; an analysis diagram's
                                                // image page, picture and its documentation are
                                                // named after the stem with it
inline constexpr char kPageText[] = ".htm.txt"; // the documentation an analysis page shows
inline constexpr char kBitmap[] = ".bmp";       // the pictures, by the run's kind of picture
inline constexpr char kPng[] = ".png";
inline constexpr char kJpeg[] = ".jpg";
} // namespace sitefile
