// The records of image maps: the clickable regions of a diagram picture and the line geometry
// that outlines line views. The ElementPublisher members that build and write them are in
// HotRegions.cpp (see ElementPublisher.h).
#pragma once

#include "afx/afx.h"

#include <cstdint>

// A point of a region or of a path, in diagram units.
struct RegionPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One clickable polygon of a diagram picture and the page it leads to.
struct HotRegion {
    HotRegion() = default;
    ~HotRegion();
    HotRegion(const HotRegion&) = delete;
    HotRegion& operator=(const HotRegion&) = delete;

    CPtrList points; // RegionPoint*, owned, in polygon order
    CString href;    // site-relative, lower case
};

struct GeoPoint {
    double x = 0;
    double y = 0;
};

// A line through an origin in a direction (radians, as atan2 of the y and x differences gives it).
class GeoLine {
public:
    // Pi as the outlines have always used it (not the full-precision value); right angles are
    // kPi * 0.5 and kPi * -0.5.
    static constexpr double kPi = 3.14159265;
    // The tolerance of every geometric test.
    static constexpr double kTolerance = 1e-7;
    // How far an outline lies on each side of the line it surrounds.
    static constexpr double kOutlineDistance = 12;

    GeoLine(const GeoPoint& origin, double angle) : m_origin(origin), m_angle(angle) {}

    // The line from the first point towards the second. Points less than the tolerance apart in
    // x give a vertical line: up (pi/2) when the second lies above, else down (-pi/2).
    static GeoLine ThroughPoints(const GeoPoint& first, const GeoPoint& second);
    // The parallel line at the distance, to the right of the direction of travel in a y-down
    // picture (the origin moves by the angle minus pi/2); a negative distance also reverses it.
    GeoLine ParallelAt(double distance) const;
    // TRUE with the point where the two lines meet (a point of the other line), or FALSE with the
    // point untouched when they are parallel.
    BOOL Intersect(const GeoLine& other, GeoPoint& point) const;

    const GeoPoint& Origin() const { return m_origin; }
    double Angle() const { return m_angle; }

private:
    GeoPoint m_origin;
    double m_angle;
};
