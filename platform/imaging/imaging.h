// The imaging control: loads the bits of a Windows metafile from global memory, draws them into
// a picture, and saves the picture as a Windows bitmap, a PNG or a JPEG file. Reached only through
// its dispatch interface, as a control in a dialog:
//
//   id    kind          arguments                                          result
//   341   method        memory handle (long), 0 (short), 1 (short),        short: 0 loaded
//                       byte count (long)
//   269   method        none: refreshes the control's display (nothing     short: 0
//                       to do here)
//   273   method        file path (text), format (short), bits per pixel   short: 0 written
//                       (short), quality (short), flag (BOOL, unused)
//   10    property get  none                                               float: the width in pixels
//   11    property get  none                                               float: the height in pixels
//
// Loading: the picture's size comes from the window extent and the mapping mode the metafile
// sets (for MM_ISOTROPIC and MM_ANISOTROPIC, the window extent scaled to the viewport extent when
// the metafile sets one), at the screen resolution for the fixed modes; the picture is white
// before the records are drawn. Bits that cannot be loaded leave the control without a picture:
// every later save fails until a load succeeds.
//
// Saving: format 84 a Windows bitmap (4 bits per pixel with a palette of the picture's 16 most
// used colours, or 24 bits per pixel), 75 PNG (24 bits per pixel whatever is asked), 10 JPEG (24
// bits per pixel; quality 2 is a high quality, 90, any other 75). The file is replaced whole or not
// at all, as every file of the caller's is (win/files.h: a symbolic link at its name is replaced,
// never followed). A save without a picture, of an unknown format or bit depth, or that cannot
// write the file gives non-zero and leaves no file: the system's error number when the file could
// not be made or written (ENOMEM when the last load found no memory for the pixels), or one of the
// kSave codes below.
// Texts are drawn with the fonts of the DejaVu family (Debian's fonts-dejavu-core).
#pragma once

#include "com/oleauto.h"

#pragma GCC visibility push(default)

inline constexpr char kImagingControlClassId[] = "{00090000-B1BA-11CE-ABC6-F5B2E79D9E3F}";

namespace imaging {

constexpr DISPID kLoadMemory = 341;
constexpr DISPID kRefresh = 269;
constexpr DISPID kSave = 273;
constexpr DISPID kWidth = 10;
constexpr DISPID kHeight = 11;

constexpr short kFormatBmp = 84;
constexpr short kFormatPng = 75;
constexpr short kFormatJpeg = 10;

// What a save that wrote no file answers, beside the system's error numbers.
constexpr short kSaveNoPicture = -1;       // no picture loaded: its bits could not be drawn
constexpr short kSavePictureTooLarge = -2; // the picture loaded last is beyond 16384 pixels a side
constexpr short kSaveUnknownFormat = -3;   // a format or bit depth the control does not write

} // namespace imaging

// A new imaging control with one reference.
IDispatch* CreateImagingControl();

#pragma GCC visibility pop
