// The picture of a diagram as the host draws it for the clipboard.
#include "DiagramPicture.h"

#include "ModelBehaviour.h"

#include "imaging/TextMetrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <vector>

namespace simhost {

namespace {

const DISPID kItemViews = OperationDispid("DiagramProxy", "GetItemViews");
const DISPID kZoom = OperationDispid("DiagramProxy", "GetZoom");
const DISPID kSubViews = OperationDispid("ItemViewProxy", "GetSubViews");
const DISPID kModelElement = OperationDispid("ItemViewProxy", "GetModelElement");
const DISPID kPoints = OperationDispid("ItemViewProxy", "GetPoints");
const DISPID kX = OperationDispid("ItemViewProxy", "GetXPosition");
const DISPID kY = OperationDispid("ItemViewProxy", "GetYPosition");
const DISPID kWidth = OperationDispid("ItemViewProxy", "GetWidth");
const DISPID kHeight = OperationDispid("ItemViewProxy", "GetHeight");
const DISPID kPointX = OperationDispid("PointProxy", "GetX");
const DISPID kPointY = OperationDispid("PointProxy", "GetY");
const DISPID kLinkedDiagram = OperationDispid("NoteViewProxy", "GetLinkedDiagram");

// Sizes in diagram units.
constexpr int kMargin = 20;
constexpr int kOutlineWidth = 3;
constexpr int kLineWidth = 4;
constexpr int kNameGap = 4; // between a name and the centre of its shape, or its line
constexpr int kPadding = 6; // between a name and the outline beside it
constexpr int kDiagramLimit = 32767;
// The character heights of names: 11.5 pixels at 96 dots per inch and zoom 100, and the smaller
// ones a name takes when it does not fit its shape at that height, down to 9.3 pixels.
constexpr int kNameHeights[] = {36, 33, 31, 29};
constexpr char kFace[] = "Arial";

short ShortAt(const HostObject& object, DISPID dispid, short fallback = 0) {
    const HostValue* value = object.FindAt(dispid);
    const short* number = value ? std::get_if<short>(value) : nullptr;
    return number ? *number : fallback;
}

std::vector<HostObject*> ItemsAt(const HostObject& object, DISPID dispid) {
    const HostObject* collection = object.ObjectAt(dispid);
    return collection ? collection->Items() : std::vector<HostObject*>{};
}

std::string NameOf(const HostObject* element) {
    if (!element || element->Type().nameDispid == DISPID_UNKNOWN)
        return {};
    const std::string* name = element->TextAt(element->Type().nameDispid);
    return name ? *name : std::string();
}

std::vector<POINT> PointsOf(const HostObject& view) {
    std::vector<POINT> points;
    for (const HostObject* point : ItemsAt(view, kPoints)) {
        if (point)
            points.push_back({ShortAt(*point, kPointX), ShortAt(*point, kPointY)});
    }
    return points;
}

bool IsAnyOf(const HostObject* element, std::initializer_list<const char*> types) {
    return element &&
           std::any_of(types.begin(), types.end(), [&](const char* t) { return element->Type().IsA(t); });
}

bool IsActor(const HostObject* element) {
    if (!element)
        return false;
    const HostValue* stereotype = element->Find("GetStereotype");
    const std::string* text = stereotype ? std::get_if<std::string>(stereotype) : nullptr;
    return text && strcasecmp(text->c_str(), "Actor") == 0;
}

// The views of a diagram and all their nested views, each collection once.
void ForEachView(const std::vector<HostObject*>& views, std::unordered_set<const HostObject*>& seen,
                 const std::function<void(const HostObject&)>& each) {
    for (const HostObject* view : views) {
        if (!view || !seen.insert(view).second)
            continue;
        each(*view);
        ForEachView(ItemsAt(*view, kSubViews), seen, each);
    }
}

// A view's rectangle: its centre and its edges.
struct Frame {
    int x, y, l, t, r, b;
    int Width() const { return r - l; }
    int Height() const { return b - t; }
};

Frame FrameOf(const HostObject& view) {
    const int x = ShortAt(view, kX), y = ShortAt(view, kY);
    const int hw = ShortAt(view, kWidth) / 2, hh = ShortAt(view, kHeight) / 2;
    return {x, y, x - hw, y - hh, x + hw, y + hh};
}

// The parts of the shapes that names keep clear of.
int RoundedCorner(const Frame& f) {
    return std::min({f.Width(), f.Height(), 80}) / 3;
}
int NoteFold(const Frame& f) {
    return std::min(f.Width(), f.Height()) / 5;
}
int PackageTab(const Frame& f) {
    return std::min(f.Height() / 5, 24);
}
int ComponentBar(const Frame& f) {
    return std::min(f.Width() / 5, 20);
}
int NodeDepth(const Frame& f) {
    return std::min(f.Width(), f.Height()) / 6;
}

// A name laid out: its lines, centred on x, from the top down.
struct Label {
    std::vector<std::string> lines;
    int height = 0;     // of the characters
    int lineHeight = 0; // from one line's top to the next
    int x = 0;
    int top = 0;
    int width = 0; // of the widest line

    int Bottom() const { return top + lineHeight * static_cast<int>(lines.size()); }
};

// Where a name may stand in its shape, and which edge of that room it keeps to. An elliptic room
// is narrower away from the ellipse's centre.
struct Room {
    enum Anchor { kTop, kBottom, kMiddle };
    double l, t, r, b;
    Anchor anchor;
    bool elliptic = false;
    double cx = 0, cy = 0, rx = 0, ry = 0;
};

// Measures and lays out names at the picture's scale, in diagram units.
class Typesetter {
public:
    explicit Typesetter(double pixelsPerUnit) : m_scale(pixelsPerUnit > 0 ? pixelsPerUnit : 1.0) {}

    double Width(const std::string& text, int height) const {
        return imaging::MeasureText(kFace, height * m_scale, text).width / m_scale;
    }
    int LineHeight(int height) {
        auto [it, added] = m_lineHeights.try_emplace(height, 0);
        if (added) {
            const imaging::TextExtent extent = imaging::MeasureText(kFace, height * m_scale, "");
            it->second = static_cast<int>(std::ceil((extent.ascent + extent.descent) / m_scale));
        }
        return it->second;
    }

    // The name on one line at the full height, centred on x and ending above `bottom`; moved
    // right or down as far as it takes to stay inside the picture.
    Label Free(const std::string& text, int x, int bottom) {
        Label label{{text}, kNameHeights[0], LineHeight(kNameHeights[0]), x, 0, 0};
        label.width = static_cast<int>(std::ceil(Width(text, label.height)));
        label.top = std::max(bottom - label.lineHeight, kNameGap);
        label.x = std::max(x, kNameGap + (label.width + 1) / 2);
        return label;
    }

    // The name inside the room: at the largest height at which it fits, on as many lines as it
    // needs, broken between words (or, in a word too long for a line, between its characters);
    // nothing when it fits at no height.
    std::optional<Label> Fit(const std::string& text, const Room& room) {
        for (const int height : kNameHeights) {
            const int lineHeight = LineHeight(height);
            const int most = static_cast<int>((room.b - room.t) / lineHeight);
            // A rectangular room is as wide for one line as for several: one wrap tells.
            for (int count = room.elliptic ? 1 : most; count <= most; ++count) {
                const double width = WidthFor(room, count * lineHeight);
                if (width <= 0)
                    break;
                std::vector<std::string> lines;
                if (Wrap(text, height, width, count, lines))
                    return Place(std::move(lines), height, lineHeight, room);
            }
        }
        return std::nullopt;
    }

    // The name at the smallest height on the lines the room holds, its end cut off with "..."
    // where it runs past them; nothing when the room holds no line.
    std::optional<Label> Cut(const std::string& text, const Room& room) {
        const int height = kNameHeights[std::size(kNameHeights) - 1];
        const int lineHeight = LineHeight(height);
        const int count = static_cast<int>((room.b - room.t) / lineHeight);
        const double width = count > 0 ? WidthFor(room, count * lineHeight) : 0;
        if (count <= 0 || width < Width("...", height))
            return std::nullopt;
        std::vector<std::string> lines;
        const bool whole = Wrap(text, height, width, count + 1, lines);
        if (lines.empty())
            return std::nullopt;
        if (whole && lines.size() <= static_cast<std::size_t>(count))
            return Place(std::move(lines), height, lineHeight, room);
        lines.resize(std::min<std::size_t>(lines.size(), static_cast<std::size_t>(count)));
        std::string& last = lines.back();
        while (!last.empty() && Width(last + "...", height) > width)
            last.erase(CharacterStart(last, last.size() - 1));
        last += "...";
        return Place(std::move(lines), height, lineHeight, room);
    }

private:
    // The width a block of names this tall has in the room.
    static double WidthFor(const Room& room, int blockHeight) {
        if (!room.elliptic)
            return room.r - room.l;
        // The block's edge farthest from the ellipse's centre is its narrowest.
        const Room placed = [&] {
            Room r = room;
            const double top = room.anchor == Room::kTop      ? room.t
                               : room.anchor == Room::kBottom ? room.b - blockHeight
                                                              : (room.t + room.b - blockHeight) / 2;
            r.t = top;
            r.b = top + blockHeight;
            return r;
        }();
        const double farthest = std::max(std::fabs(placed.t - room.cy), std::fabs(placed.b - room.cy));
        if (farthest >= room.ry)
            return 0;
        const double chord = 2 * room.rx * std::sqrt(1 - (farthest / room.ry) * (farthest / room.ry));
        return std::min(chord - 2 * kPadding, room.r - room.l);
    }

    Label Place(std::vector<std::string> lines, int height, int lineHeight, const Room& room) const {
        Label label{
            std::move(lines), height, lineHeight, static_cast<int>(std::lround((room.l + room.r) / 2)), 0, 0};
        for (const std::string& line : label.lines)
            label.width = std::max(label.width, static_cast<int>(std::ceil(Width(line, height))));
        const int block = lineHeight * static_cast<int>(label.lines.size());
        label.top =
            static_cast<int>(room.anchor == Room::kTop      ? std::ceil(room.t)
                             : room.anchor == Room::kBottom ? std::floor(room.b) - block
                                                            : std::lround((room.t + room.b - block) / 2));
        return label;
    }

    // Where the character that holds the byte at `at` begins.
    static std::size_t CharacterStart(const std::string& text, std::size_t at) {
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
        return at;
    }

    // The text in pieces that a line may end after: words with the spaces after them, and the
    // parts of a word after a hyphen, an underscore, a slash or a colon, or before a capital that
    // follows a small letter.
    static std::vector<std::string> Pieces(const std::string& text) {
        std::vector<std::string> pieces;
        std::string piece;
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (!piece.empty() && std::isupper(u) && std::islower(static_cast<unsigned char>(piece.back())) &&
                piece.back() != ' ') {
                pieces.push_back(std::move(piece));
                piece.clear();
            }
            if (u == ' ' && piece.empty() && !pieces.empty()) {
                pieces.back() += c;
                continue;
            }
            piece += c;
            if (u == ' ' || u == '-' || u == '_' || u == '/' || u == ':') {
                pieces.push_back(std::move(piece));
                piece.clear();
            }
        }
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        return pieces;
    }

    static std::string Trimmed(const std::string& text) {
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }

    // Breaks the text into at most `most` lines no wider than the width; false when it needs more.
    bool Wrap(const std::string& text, int height, double width, int most,
              std::vector<std::string>& lines) const {
        lines.clear();
        std::string line;
        const auto fits = [&](const std::string& candidate) {
            return Width(Trimmed(candidate), height) <= width;
        };
        const auto close = [&] {
            lines.push_back(Trimmed(line));
            line.clear();
            return static_cast<int>(lines.size()) < most;
        };
        for (const std::string& piece : Pieces(text)) {
            if (fits(line + piece)) {
                line += piece;
                continue;
            }
            if (!Trimmed(line).empty() && !close())
                return false;
            line.clear();
            if (fits(piece)) {
                line = piece;
                continue;
            }
            // A piece wider than a line: broken between its characters.
            for (std::size_t at = 0; at < piece.size();) {
                std::size_t end = at + 1;
                while (end < piece.size() && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80)
                    ++end;
                const std::string character = piece.substr(at, end - at);
                if (!fits(line + character)) {
                    if (Trimmed(line).empty() || !close())
                        return false;
                }
                line += character;
                at = end;
            }
        }
        if (!Trimmed(line).empty() || lines.empty())
            lines.push_back(Trimmed(line));
        return static_cast<int>(lines.size()) <= most;
    }

    double m_scale;
    std::map<int, int> m_lineHeights;
};

// The name of a view laid out where its shape shows it; nothing for a view without a name or one
// that has no room for it.
std::optional<Label> LayOutName(const HostObject& view, ViewShape shape, Typesetter& typesetter) {
    const HostObject* element = view.ObjectAt(kModelElement);
    const std::string name = NameOf(shape == ViewShape::kNote ? view.ObjectAt(kLinkedDiagram) : element);
    if (name.empty())
        return std::nullopt;
    const Frame f = FrameOf(view);
    constexpr int p = kPadding;
    switch (shape) {
    case ViewShape::kLine: {
        const std::vector<POINT> points = PointsOf(view);
        const std::size_t middle = (points.size() - 1) / 2;
        return typesetter.Free(name, (points[middle].x + points[middle + 1].x) / 2,
                               (points[middle].y + points[middle + 1].y) / 2 - kNameGap);
    }
    case ViewShape::kDiamond:
        return typesetter.Free(name, f.x, f.t - kNameGap);
    case ViewShape::kDot:
    case ViewShape::kBullseye:
    case ViewShape::kBar:
    case ViewShape::kNothing:
        return std::nullopt;
    default:
        break;
    }
    // The room of a name keeps clear of the shape's centre, so that the centre shows the shape.
    // Its line reaches up to the outline: the font's ascent leaves room above the capitals.
    Room room{double(f.l + p), double(f.t), double(f.r - p), double(f.y - kNameGap), Room::kBottom};
    switch (shape) {
    case ViewShape::kRoundedBox: {
        const int inset = RoundedCorner(f) / 4;
        room.l = f.l + p + inset;
        room.r = f.r - p - inset;
        break;
    }
    case ViewShape::kEllipse:
        room.elliptic = true;
        room.cx = f.x, room.cy = f.y, room.rx = f.Width() / 2.0, room.ry = f.Height() / 2.0;
        break;
    case ViewShape::kActor:
        // Below the figure, in the lower half of the view.
        room = Room{double(f.l), double(f.y + f.Height() / 6 + kNameGap), double(f.r), double(f.b),
                    Room::kBottom};
        break;
    case ViewShape::kNote:
        room.r = f.r - p - NoteFold(f);
        break;
    case ViewShape::kPackage:
        room.t = f.t + PackageTab(f);
        break;
    case ViewShape::kComponent:
        room.l = f.l + ComponentBar(f) + p;
        break;
    case ViewShape::kNode:
        room.t = f.t + NodeDepth(f);
        room.r = f.r - NodeDepth(f) - p;
        break;
    case ViewShape::kFrame:
        room.anchor = Room::kTop;
        break;
    default:
        break;
    }
    // A shape too small to hold its name above its centre gives it its whole inside.
    Room whole = room;
    if (shape != ViewShape::kActor && shape != ViewShape::kFrame) {
        whole.b = f.b - kNameGap;
        whole.anchor = Room::kMiddle;
    }
    for (const Room& place : {room, whole})
        if (std::optional<Label> label = typesetter.Fit(name, place))
            return label;
    for (const Room& place : {room, whole})
        if (std::optional<Label> label = typesetter.Cut(name, place))
            return label;
    return std::nullopt;
}

class Painter {
public:
    explicit Painter(HDC dc) : m_dc(dc) {
        m_outline = CreatePen(PS_SOLID, kOutlineWidth, kPictureInk);
        m_line = CreatePen(PS_SOLID, kLineWidth, kPictureInk);
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, kPictureInk);
        SetTextAlign(m_dc, TA_CENTER | TA_TOP);
    }
    ~Painter() {
        SelectObject(m_dc, GetStockObject(BLACK_PEN));
        SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
        SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
        for (HGDIOBJ object : {m_outline, m_line})
            DeleteObject(object);
        for (const auto& [height, font] : m_fonts)
            DeleteObject(font);
        for (const auto& [color, brush] : m_brushes)
            DeleteObject(brush);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Background(int width, int height) {
        SelectObject(m_dc, GetStockObject(NULL_PEN));
        SelectObject(m_dc, Brush(kPictureBackground));
        Rectangle(m_dc, 0, 0, width + 1, height + 1);
    }

    void View(const HostObject& view, ViewShape shape, const std::optional<Label>& name) {
        const Frame f = FrameOf(view);
        const int x = f.x, y = f.y, l = f.l, t = f.t, r = f.r, b = f.b;
        const int w = f.Width(), h = f.Height();
        SelectObject(m_dc, m_outline);
        SelectObject(m_dc, Brush(FillOf(shape)));
        switch (shape) {
        case ViewShape::kLine: {
            const std::vector<POINT> points = PointsOf(view);
            SelectObject(m_dc, m_line);
            Polyline(m_dc, points.data(), static_cast<int>(points.size()));
            break;
        }
        case ViewShape::kBox:
            // The name compartment, unless the name takes more room.
            Rectangle(m_dc, l, t, r, b);
            if (b - (y + 2 * kNameGap) > kNameGap && (!name || name->Bottom() <= y + 2 * kNameGap))
                Line(l, y + 2 * kNameGap, r, y + 2 * kNameGap);
            break;
        case ViewShape::kRoundedBox: {
            const int corner = RoundedCorner(f);
            RoundRect(m_dc, l, t, r, b, corner, corner);
            break;
        }
        case ViewShape::kEllipse:
            Ellipse(m_dc, l, t, r, b);
            break;
        case ViewShape::kActor: {
            // The figure above its name.
            const int bottom = name ? std::max(name->top - kNameGap, y + h / 6) : b;
            const int head = std::min(w, h) / 4;
            const int hip = y + h / 6;
            const int shoulders = t + head + h / 8;
            SelectObject(m_dc, m_line);
            SelectObject(m_dc, Brush(kPictureBackground));
            Ellipse(m_dc, x - head / 2, t, x + head / 2, t + head);
            Line(x, t + head, x, hip);
            Line(l + w / 4, shoulders, r - w / 4, shoulders);
            Line(x, hip, l + w / 4, bottom);
            Line(x, hip, r - w / 4, bottom);
            break;
        }
        case ViewShape::kNote: {
            const int fold = NoteFold(f);
            const POINT sheet[] = {{l, t}, {r - fold, t}, {r, t + fold}, {r, b}, {l, b}};
            Polygon(m_dc, sheet, 5);
            const POINT corner[] = {{r - fold, t}, {r - fold, t + fold}, {r, t + fold}};
            Polyline(m_dc, corner, 3);
            break;
        }
        case ViewShape::kPackage: {
            const int tab = PackageTab(f);
            Rectangle(m_dc, l, t, l + w * 2 / 5, t + tab + 1);
            Rectangle(m_dc, l, t + tab, r, b);
            break;
        }
        case ViewShape::kComponent: {
            const int bar = ComponentBar(f);
            Rectangle(m_dc, l + bar / 2, t, r, b);
            Rectangle(m_dc, l, t + h / 5, l + bar, t + h / 5 + h / 6);
            Rectangle(m_dc, l, b - h / 5 - h / 6, l + bar, b - h / 5);
            break;
        }
        case ViewShape::kNode: {
            const int depth = NodeDepth(f);
            Rectangle(m_dc, l, t + depth, r - depth, b);
            const POINT top[] = {{l, t + depth}, {l + depth, t}, {r, t}, {r - depth, t + depth}};
            Polygon(m_dc, top, 4);
            const POINT side[] = {{r - depth, t + depth}, {r, t}, {r, b - depth}, {r - depth, b}};
            Polygon(m_dc, side, 4);
            break;
        }
        case ViewShape::kDiamond: {
            const POINT diamond[] = {{x, t}, {r, y}, {x, b}, {l, y}};
            Polygon(m_dc, diamond, 4);
            break;
        }
        case ViewShape::kDot:
            Ellipse(m_dc, l, t, r, b);
            break;
        case ViewShape::kBar:
            Rectangle(m_dc, l, t, r, b);
            break;
        case ViewShape::kBullseye:
            SelectObject(m_dc, Brush(kPictureBackground));
            Ellipse(m_dc, l, t, r, b);
            SelectObject(m_dc, Brush(kPictureInk));
            Ellipse(m_dc, l + w / 4, t + h / 4, r - w / 4, b - h / 4);
            break;
        case ViewShape::kFrame:
            SelectObject(m_dc, GetStockObject(NULL_BRUSH));
            Rectangle(m_dc, l, t, r, b);
            break;
        case ViewShape::kNothing:
            break;
        }
        if (name)
            Text(*name);
    }

private:
    HGDIOBJ Brush(COLORREF color) {
        auto [it, added] = m_brushes.try_emplace(color, nullptr);
        if (added)
            it->second = CreateSolidBrush(color);
        return it->second;
    }

    HGDIOBJ Font(int height) {
        auto [it, added] = m_fonts.try_emplace(height, nullptr);
        if (added) {
            LOGFONTA font;
            font.lfHeight = -height;
            std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", kFace);
            it->second = CreateFontIndirectA(&font);
        }
        return it->second;
    }

    void Line(int x0, int y0, int x1, int y1) {
        const POINT points[] = {{x0, y0}, {x1, y1}};
        Polyline(m_dc, points, 2);
    }

    void Text(const Label& label) {
        SelectObject(m_dc, Font(label.height));
        int top = label.top;
        for (const std::string& line : label.lines) {
            TextOut(m_dc, label.x, top, line.data(),
                    static_cast<int>(std::min<std::size_t>(line.size(), 0x7FFF)));
            top += label.lineHeight;
        }
    }

    HDC m_dc;
    HGDIOBJ m_outline;
    HGDIOBJ m_line;
    std::map<int, HGDIOBJ> m_fonts;
    std::map<COLORREF, HGDIOBJ> m_brushes;
};

} // namespace

ViewShape ShapeOf(const HostObject& view) {
    const HostObject* element = view.ObjectAt(kModelElement);
    const std::string& viewType = view.Type().name;
    if (viewType == "NoteView")
        return ViewShape::kNote;
    if (PointsOf(view).size() >= 2)
        return ViewShape::kLine;
    if (ShortAt(view, kWidth) <= 0 || ShortAt(view, kHeight) <= 0)
        return ViewShape::kNothing;
    if (viewType == "ChoicePointView" || IsAnyOf(element, {"ChoicePoint", "AnalysisDecision"}))
        return ViewShape::kDiamond;
    if (IsAnyOf(element, {"InitialPoint", "JunctionPoint"}))
        return ViewShape::kDot;
    if (IsAnyOf(element, {"FinalState"}))
        return ViewShape::kBullseye;
    if (viewType == "CompositeStateView" || viewType == "AnalysisStateView" ||
        viewType == "AnalysisActivityStateView" || IsAnyOf(element, {"State", "AnalysisStateVertex"}))
        return IsAnyOf(element, {"AnalysisSynchronization"}) ? ViewShape::kBar : ViewShape::kRoundedBox;
    if (IsAnyOf(element, {"AnalysisSynchronization"}))
        return ViewShape::kBar;
    if (IsAnyOf(element, {"AnalysisSwimLane"}))
        return ViewShape::kFrame;
    if (IsAnyOf(element, {"UseCase"}))
        return ViewShape::kEllipse;
    if (IsAnyOf(element, {"LogicalPackage", "ComponentPackage", "DeploymentPackage"}))
        return ViewShape::kPackage;
    if (IsAnyOf(element, {"Component"}))
        return ViewShape::kComponent;
    if (IsAnyOf(element, {"Processor", "Device"}))
        return ViewShape::kNode;
    if (IsActor(element))
        return ViewShape::kActor;
    return ViewShape::kBox;
}

COLORREF FillOf(ViewShape shape) {
    switch (shape) {
    case ViewShape::kBox:
        return RGB(255, 255, 204);
    case ViewShape::kRoundedBox:
        return RGB(204, 229, 255);
    case ViewShape::kEllipse:
        return RGB(221, 238, 204);
    case ViewShape::kNote:
        return RGB(255, 244, 179);
    case ViewShape::kPackage:
        return RGB(238, 221, 187);
    case ViewShape::kComponent:
        return RGB(214, 214, 240);
    case ViewShape::kNode:
        return RGB(204, 226, 226);
    case ViewShape::kDiamond:
        return RGB(255, 221, 204);
    case ViewShape::kLine:
    case ViewShape::kActor:
    case ViewShape::kDot:
    case ViewShape::kBullseye:
    case ViewShape::kBar:
        return kPictureInk;
    case ViewShape::kFrame:
    case ViewShape::kNothing:
        break;
    }
    return kPictureBackground;
}

HMETAFILE DrawDiagram(const HostObject& diagram, SIZE* pixels) {
    HDC screen = GetDC(nullptr);
    const double zoom = ShortAt(diagram, kZoom, 100) / 100.0;
    const double scaleX = GetDeviceCaps(screen, LOGPIXELSX) / 300.0 * zoom;
    const double scaleY = GetDeviceCaps(screen, LOGPIXELSY) / 300.0 * zoom;
    ReleaseDC(nullptr, screen);

    // The shapes and their names, laid out once; the picture reaches to the right and bottom edges
    // of every shape, line end and name, and a margin beyond.
    struct Drawn {
        const HostObject* view;
        ViewShape shape;
        std::optional<Label> name;
    };
    std::vector<Drawn> drawn;
    Typesetter typesetter(scaleY);
    int right = 1, bottom = 1;
    {
        std::unordered_set<const HostObject*> seen;
        ForEachView(ItemsAt(diagram, kItemViews), seen, [&](const HostObject& view) {
            const ViewShape shape = ShapeOf(view);
            Drawn& item = drawn.emplace_back(Drawn{&view, shape, LayOutName(view, shape, typesetter)});
            if (shape == ViewShape::kLine) {
                for (const POINT& p : PointsOf(view)) {
                    right = std::max<int>(right, p.x + kLineWidth / 2);
                    bottom = std::max<int>(bottom, p.y + kLineWidth / 2);
                }
            } else if (shape != ViewShape::kNothing) {
                const Frame f = FrameOf(view);
                right = std::max(right, f.r);
                bottom = std::max(bottom, f.b);
            }
            if (item.name) {
                right = std::max(right, item.name->x + (item.name->width + 1) / 2);
                bottom = std::max(bottom, item.name->Bottom());
            }
        });
    }
    const int width = std::min(right + kMargin, kDiagramLimit);
    const int height = std::min(bottom + kMargin, kDiagramLimit);
    const LONG pixelWidth = std::lround(width * scaleX);
    const LONG pixelHeight = std::lround(height * scaleY);
    if (pixels)
        *pixels = {pixelWidth, pixelHeight};

    HDC dc = CreateMetaFileA(nullptr);
    if (!dc)
        return nullptr;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, pixelWidth, pixelHeight, nullptr);
    {
        Painter painter(dc);
        painter.Background(width, height);
        for (const Drawn& item : drawn)
            painter.View(*item.view, item.shape, item.name);
    }
    return CloseMetaFile(dc);
}

} // namespace simhost
