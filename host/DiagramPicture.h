// How the simulated host draws a diagram for the clipboard (DiagramProxy::CopyToClipboard).
//
// The picture is a metafile in the host's diagram units: the mapping mode MM_ANISOTROPIC with the
// window from (0, 0) over the diagram's views, their names and a margin, and the viewport that
// extent times (screen dpi / 300) x (zoom / 100) in pixels, so that a point (x, y) of a view lies
// at pixel (x, y) times that scale. Views are drawn in their order, each view's nested views after
// it: a shape filled with its kind's colour and outlined in black, lines through their points.
// Names are black, 36 units tall (11.5 pixels at 96 dpi and zoom 100), measured with the fonts the
// imaging control draws them in: inside the shape and above its centre, so that the centre of
// every shape is covered by the shape itself; a name too wide there is wrapped between words, then
// drawn smaller (down to 29 units); a name that does not fit above the centre even so takes the
// whole inside of the shape (and covers its centre), and at last is cut short with "..."; a shape
// too small for one line shows no name. The names of lines and choice points stand above them,
// moved into the picture where they would leave it.
#pragma once

#include "SimHost.h"

#include "win/gdi.h"

#pragma GCC visibility push(default)

namespace simhost {

enum class ViewShape {
    kLine,       // a view with two points or more: a line through them
    kBox,        // classes, capsules, protocols, roles, instances, objects: the name compartment on top
    kRoundedBox, // states and activities
    kEllipse,    // use cases
    kActor,      // a class of the stereotype "Actor": head, body, arms and legs, the name below
    kNote,       // a note view: a sheet with a folded corner, the linked diagram's name
    kPackage,    // a folder with a tab
    kComponent,  // a box with two small bars on its left side
    kNode,       // processors and devices: a box with depth
    kDiamond,    // choice points and decisions
    kDot,        // initial and junction points: a black disc
    kBullseye,   // final states: a ring around a disc
    kBar,        // synchronizations: a black bar
    kFrame,      // swimlanes: an outline, not filled
    kNothing,    // a view of no size that shows nothing
};

// The shape of a view by its type, its element's type and stereotype, and its points.
ViewShape ShapeOf(const HostObject& view);
// The colour a shape is filled with; black for the shapes drawn in black, white (the picture's
// background) for the frames and lines.
COLORREF FillOf(ViewShape shape);

inline constexpr COLORREF kPictureBackground = RGB(255, 255, 255);
inline constexpr COLORREF kPictureInk = RGB(0, 0, 0);

// The diagram's picture as CopyToClipboard puts it on the clipboard, with its size in pixels.
HMETAFILE DrawDiagram(const HostObject& diagram, SIZE* pixels);

} // namespace simhost

#pragma GCC visibility pop
