// Image maps and hot regions: the regions of a diagram's views, the outline of a line, and the
// image map or picture applet written under a diagram's picture.
#include "core/HotRegions.h"

#include "core/ElementPublisher.h"
#include "core/FrameFiles.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/ImageConverterDialog.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "win/files.h"

#include <cerrno>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Diagram units to pixels: (dpi x kPerDot) x (zoom x kPerPercent).
constexpr double kPerDot = 1.0 / 300;
constexpr double kPerPercent = 0.01;
// The GetDiagramType value for which WriteImageMap writes the picture applet; any other value, or
// no run, gives an HTML image map.
constexpr int kBitmapPictures = 1;
// Serves both as the bare archive name in the applet tag and as the file name copied beside the
// page, so the two stay in step.
constexpr char kAppletArchive[] = "win3bmp.jar";

// Dropping the fraction moves both signs toward zero: at scale 0.5, 7 becomes 3 and -7 becomes -3.
int Scaled(std::int32_t coordinate, double scale) {
    return static_cast<int>(coordinate * scale); // truncated toward zero
}

// The outline of a path: a band kOutlineDistance wide on each side, square at both ends, mitred
// where two segments meet. Where the side lines of two segments are parallel (the segments lie
// on one line, or the path turns back), the vertex moved to the following segment's side stands
// for their meeting point.
void OutlinePath(const std::vector<GeoPoint>& path, CPtrList& outline) {
    const std::size_t n = path.size();
    // A single point has no direction, and side() reads p[1] unconditionally, so a shorter path
    // adds nothing to the outline.
    if (n < 2)
        return;
    // One corner per point and side: the first n run along the path, the last n come back along
    // the other side, which closes the polygon.
    std::vector<GeoPoint> corners(2 * n);
    const auto side = [n](const std::vector<GeoPoint>& p, GeoPoint* out) {
        // The square start is a line across the first point. For (0,0) to (100,0) and a distance
        // d, the forward pass gives (0,-d), (100,-d) and the reversed pass (100,d), (0,d).
        GeoLine current(p[0], GeoLine::ThroughPoints(p[0], p[1]).Angle() - GeoLine::kPi * 0.5);
        for (std::size_t i = 0; i < n; ++i) {
            const GeoLine next =
                i + 1 < n ? GeoLine::ThroughPoints(p[i], p[i + 1]).ParallelAt(GeoLine::kOutlineDistance)
                          : GeoLine(p[n - 1], current.Angle() + GeoLine::kPi * 0.5);
            // Intersect leaves out[i] untouched when it fails. For (0,0), (50,0), (100,0) the two
            // side lines at the middle point coincide, and the corner becomes (50,-d).
            if (!current.Intersect(next, out[i]))
                out[i] = next.Origin();
            current = next;
        }
    };
    side(path, corners.data());
    // ParallelAt takes the same side relative to the direction of travel, so walking the path
    // backwards yields the opposite edge of the band.
    side(std::vector<GeoPoint>(path.rbegin(), path.rend()), corners.data() + n);
    for (const GeoPoint& corner : corners)
        outline.AddTail(
            new RegionPoint{static_cast<std::int32_t>(corner.x), static_cast<std::int32_t>(corner.y)});
}

} // namespace

HotRegion::~HotRegion() {
    // The list holds bare pointers, so the points must be deleted here; FreeHotRegions relies on
    // this when it deletes a region.
    ElementPublisher::FreePointList(points);
}

// ---- Line geometry ----

GeoLine GeoLine::ThroughPoints(const GeoPoint& first, const GeoPoint& second) {
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    if (std::fabs(dx) >= kTolerance)
        return GeoLine(first, std::atan2(dy, dx));
    // Two equal points also end up here and get the angle -pi/2, so a segment of no length still
    // has a usable direction.
    return GeoLine(first, dy > 0 ? kPi * 0.5 : kPi * -0.5);
}

GeoLine GeoLine::ParallelAt(double distance) const {
    // The offset goes a quarter turn below the line's angle: at angle 0 and distance 5, the origin
    // (x, y) moves to (x, y - 5).
    const double side = m_angle - kPi * 0.5;
    const GeoPoint origin{m_origin.x + distance * std::cos(side), m_origin.y + distance * std::sin(side)};
    return GeoLine(origin, distance >= 0 ? m_angle : -m_angle);
}

// Treats both as endless lines and solves for s, the distance along the other line from its
// origin. With this line through (0,0) at angle 0 and the other through (10,5) at pi/2, f is -1, s
// is -5 and the point is (10,0).
BOOL GeoLine::Intersect(const GeoLine& other, GeoPoint& point) const {
    const double a = std::cos(m_angle);
    const double e = std::sin(m_angle);
    const double b = std::cos(other.m_angle);
    const double c = std::sin(other.m_angle);
    const GeoPoint& o1 = m_origin;
    const GeoPoint& o2 = other.m_origin;
    double s;
    if (std::fabs(a) >= kTolerance) {
        const double f = e * b - a * c;
        // f is the sine of the angle between the lines, so opposite directions count as parallel
        // too.
        if (std::fabs(f) < kTolerance)
            return FALSE;
        s = (a * (o2.y - o1.y) - e * (o2.x - o1.x)) / f;
    } else {
        // This line is vertical here, so its x is fixed; a vertical other line would make the
        // division below one by nearly zero.
        if (std::fabs(b) < kTolerance)
            return FALSE;
        s = (o1.x - o2.x) / b;
    }
    point = {o2.x + b * s, o2.y + c * s};
    return TRUE;
}

// ---- Regions ----

POSITION ElementPublisher::AddHotRegion(CPtrList& regions, LPDISPATCH view, const CString& href, BOOL isLine,
                                        BOOL isBand) {
    // Owned here until the list takes it, so a host error thrown by one of the reads below still
    // frees the region and its points.
    auto region = std::make_unique<HotRegion>();
    region->href = href;
    region->href.MakeLower();
    ItemViewProxy proxy(view, FALSE);
    if (isLine) {
        // A view answers no name: the run tells its points as those of the element it shows.
        HostList points = ReadList<&ItemViewProxy::GetPoints>(view);
        const HostRef shown(proxy.GetModelElement());
        if (shown)
            points.TellAsListOf(shown.get());
        // The walk over the points happens in this call, so the list's owner has to be set before
        // it for any wrong element to be told under the right name.
        OutlineLineView(points, region->points);
    } else {
        const int x = proxy.GetXPosition();
        const int y = proxy.GetYPosition();
        const int width = proxy.GetWidth();
        const int height = proxy.GetHeight();
        // A band covers only the border of the box: the outline runs round inside the frame and
        // back outside it, leaving the middle out of the region.
        if (isBand) {
            CPtrList path;
            RectanglePoints(x, y, width, height, path);
            // Repeats the first corner, with the same integer halves as RectanglePoints; without
            // it the path would have only three of the four sides.
            path.AddTail(new RegionPoint{x - width / 2, y - height / 2});
            OutlinePointList(path, region->points);
            // OutlinePointList only reads the path, so its points are still this method's to
            // delete.
            FreePointList(path);
        } else {
            RectanglePoints(x, y, width, height, region->points);
        }
    }
    return regions.AddTail(region.release());
}

void ElementPublisher::FreeHotRegions(CPtrList& regions) {
    // The cast back to HotRegion makes the destructor run, which frees the region's points as
    // well.
    while (!regions.IsEmpty())
        delete static_cast<HotRegion*>(regions.RemoveHead());
}

// Takes x and y as the centre and adds the corners in order round the box, as a polygon needs.
// Halves are whole numbers: centre (200,100), width 101, height 60 give (150,70), (150,130),
// (250,130), (250,70).
void ElementPublisher::RectanglePoints(int x, int y, int width, int height, CPtrList& points) {
    const int hw = width / 2;
    const int hh = height / 2;
    points.AddTail(new RegionPoint{x - hw, y - hh});
    points.AddTail(new RegionPoint{x - hw, y + hh});
    points.AddTail(new RegionPoint{x + hw, y + hh});
    points.AddTail(new RegionPoint{x + hw, y - hh});
}

void ElementPublisher::OutlineLineView(const HostList& points, CPtrList& outline) {
    std::vector<GeoPoint> path;
    // Elements that are not points are skipped, so their neighbours are joined directly; if fewer
    // than two points remain, the region stays empty.
    ForEachElement(points, [&path](LPDISPATCH point) {
        PointProxy proxy(point, FALSE);
        const double x = proxy.GetX();
        path.push_back({x, static_cast<double>(proxy.GetY())});
    });
    OutlinePath(path, outline);
}

void ElementPublisher::OutlinePointList(const CPtrList& pathPoints, CPtrList& outline) {
    std::vector<GeoPoint> path;
    for (POSITION pos = pathPoints.GetHeadPosition(); pos;) {
        const auto* point = static_cast<const RegionPoint*>(pathPoints.GetNext(pos));
        path.push_back({static_cast<double>(point->x), static_cast<double>(point->y)});
    }
    OutlinePath(path, outline);
}

void ElementPublisher::FreePointList(CPtrList& points) {
    // The cast is unchecked, so the list must hold nothing but RegionPoint objects. It is left
    // empty, and freeing it again does no harm.
    while (!points.IsEmpty())
        delete static_cast<RegionPoint*>(points.RemoveHead());
}

// ---- The map under the picture ----

CString ElementPublisher::AreaTag(const HotRegion& region, double xScale, double yScale,
                                  const CString& href) {
    CString coordinates;
    for (POSITION pos = region.points.GetHeadPosition(); pos;) {
        const auto* point = static_cast<const RegionPoint*>(region.points.GetNext(pos));
        CString pair;
        pair.Format("%d,%d", Scaled(point->x, xScale), Scaled(point->y, yScale));
        coordinates += pair;
        // GetNext has already moved pos on, and it is null after the last point, so no comma
        // trails.
        if (pos)
            coordinates += ",";
    }
    // The link is escaped here, so callers pass it unescaped.
    return "<AREA Shape=\"Polygon\" coords = \"" + coordinates + "\" HREF=\"" + EscapeAttribute(href) + "\">";
}

void ElementPublisher::WriteImageMap(CPageFile& file, const CPtrList& regions, const CString& imagePath,
                                     int width, int height, int zoom) const {
    CImageConverterDialog* converter = m_run ? m_run->GetImageConverter() : nullptr;
    int dpiX = 0, dpiY = 0;
    if (converter) {
        dpiX = converter->GetDpiX();
        dpiY = converter->GetDpiY();
    } else {
        HDC screen = ::GetDC(nullptr);
        dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
    }
    // At 96 dpi and zoom 50 the scale is about 0.16, so a coordinate of 1003 lands on pixel 160.
    const double xScale = (dpiX * kPerDot) * (zoom * kPerPercent);
    const double yScale = (dpiY * kPerDot) * (zoom * kPerPercent);
    const CString outputFolder = m_run ? m_run->GetOutputFolder() : CString();
    // Cuts the output folder off by length alone, so imagePath is expected to begin with it; the
    // minimum keeps the start within a shorter path.
    const CString pictureLink = EscapeAttribute(
        SiteLink(imagePath.Mid(std::min(outputFolder.GetLength(), imagePath.GetLength())), m_folder));

    if (m_run && m_run->GetDiagramType() == kBitmapPictures) {
        // Each region is written as its point count, its x,y pairs and its link, ended by a
        // semicolon: two points (5,10) and (5,20) give "2,5,10,5,20,link;". The text carries its
        // own name attribute and quotes, so it goes straight into the param tag.
        CString nodes = "name=nodes value=\"";
        for (POSITION pos = regions.GetHeadPosition(); pos;) {
            const auto* region = static_cast<const HotRegion*>(regions.GetNext(pos));
            nodes += IntToString(region->points.GetCount()) + ",";
            for (POSITION at = region->points.GetHeadPosition(); at;) {
                const auto* point = static_cast<const RegionPoint*>(region->points.GetNext(at));
                nodes +=
                    IntToString(Scaled(point->x, xScale)) + "," + IntToString(Scaled(point->y, yScale)) + ",";
            }
            nodes += EscapeAttribute(SiteLink(region->href, m_folder)) + ";";
        }
        nodes += "\"";
        WriteLine(file, "<applet code=\"Win3BMPApplet.class\"");
        WriteLine(file, CString("archive=\"") + kAppletArchive + "\"");
        WriteLine(file, "width=" + IntToString(width));
        WriteLine(file, "height=" + IntToString(height) + ">");
        WriteLine(file, "<param name=\"href\" value=\"" + pictureLink + "\">");
        WriteLine(file, "<param " + nodes + ">");
        WriteLine(file, "</applet>");

        // Every folder with a bitmap diagram page holds its own copy of the applet.
        const CString source = ViewerFilesFolder();
        // The parts are joined without a separator, so each folder must already end in one or be
        // empty.
        const CString copy = outputFolder + m_folder + kAppletArchive;
        if (!source.IsEmpty()) {
            if (CopyFileTo(source + kAppletArchive, copy))
                NoteFileCopied(copy);
            else
                ReportFileNotWritten(copy, errno);
        }
        return;
    }

    WriteLine(file, "<MAP NAME=\"mymap\">");
    // Browsers take the first matching area where areas overlap, so the order in which regions
    // were added decides which link wins.
    for (POSITION pos = regions.GetHeadPosition(); pos;) {
        const auto* region = static_cast<const HotRegion*>(regions.GetNext(pos));
        WriteLine(file, AreaTag(*region, xScale, yScale, SiteLink(region->href, m_folder)));
    }
    WriteLine(file, "</MAP>");
    // The USEMAP name must match the MAP name written above, or the picture loses its links.
    WriteLine(file, "<IMG SRC=\"" + pictureLink + "\" USEMAP=\"#mymap\" BORDER=0>");
}
