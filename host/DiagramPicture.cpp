// The picture of a diagram as the host draws it for the clipboard.
#include "DiagramPicture.h"

#include "ModelBehaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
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
constexpr int kTextHeight = 22;
constexpr int kNameGap = 4; // between a name and the centre of its shape
constexpr int kDiagramLimit = 32767;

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

class Painter {
public:
    explicit Painter(HDC dc) : m_dc(dc) {
        m_outline = CreatePen(PS_SOLID, kOutlineWidth, kPictureInk);
        m_line = CreatePen(PS_SOLID, kLineWidth, kPictureInk);
        LOGFONTA font;
        font.lfHeight = -kTextHeight;
        std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", "Arial");
        m_font = CreateFontIndirectA(&font);
        SelectObject(m_dc, m_font);
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, kPictureInk);
    }
    ~Painter() {
        SelectObject(m_dc, GetStockObject(BLACK_PEN));
        SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
        SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
        for (HGDIOBJ object : {m_outline, m_line, m_font})
            DeleteObject(object);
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

    void View(const HostObject& view) {
        const ViewShape shape = ShapeOf(view);
        const HostObject* element = view.ObjectAt(kModelElement);
        const int x = ShortAt(view, kX), y = ShortAt(view, kY);
        const int hw = ShortAt(view, kWidth) / 2, hh = ShortAt(view, kHeight) / 2;
        const int l = x - hw, t = y - hh, r = x + hw, b = y + hh;
        const int w = r - l, h = b - t;
        SelectObject(m_dc, m_outline);
        SelectObject(m_dc, Brush(FillOf(shape)));
        switch (shape) {
        case ViewShape::kLine: {
            const std::vector<POINT> points = PointsOf(view);
            SelectObject(m_dc, m_line);
            Polyline(m_dc, points.data(), static_cast<int>(points.size()));
            const std::size_t middle = (points.size() - 1) / 2;
            Name(element, (points[middle].x + points[middle + 1].x) / 2,
                 (points[middle].y + points[middle + 1].y) / 2 - kNameGap);
            return;
        }
        case ViewShape::kBox:
            Rectangle(m_dc, l, t, r, b);
            if (b - (y + 2 * kNameGap) > kNameGap)
                Line(l, y + 2 * kNameGap, r, y + 2 * kNameGap);
            break;
        case ViewShape::kRoundedBox: {
            const int corner = std::min({w, h, 80}) / 3;
            RoundRect(m_dc, l, t, r, b, corner, corner);
            break;
        }
        case ViewShape::kEllipse:
            Ellipse(m_dc, l, t, r, b);
            break;
        case ViewShape::kActor: {
            const int head = std::min(w, h) / 4;
            const int hip = y + h / 6;
            const int shoulders = t + head + h / 8;
            SelectObject(m_dc, m_line);
            SelectObject(m_dc, Brush(kPictureBackground));
            Ellipse(m_dc, x - head / 2, t, x + head / 2, t + head);
            Line(x, t + head, x, hip);
            Line(l + w / 4, shoulders, r - w / 4, shoulders);
            Line(x, hip, l + w / 4, b - kTextHeight - kNameGap);
            Line(x, hip, r - w / 4, b - kTextHeight - kNameGap);
            Text(NameOf(element), x, b, TA_CENTER | TA_BOTTOM);
            return;
        }
        case ViewShape::kNote: {
            const int fold = std::min(w, h) / 5;
            const POINT sheet[] = {{l, t}, {r - fold, t}, {r, t + fold}, {r, b}, {l, b}};
            Polygon(m_dc, sheet, 5);
            const POINT corner[] = {{r - fold, t}, {r - fold, t + fold}, {r, t + fold}};
            Polyline(m_dc, corner, 3);
            Name(view.ObjectAt(kLinkedDiagram), x, y - kNameGap);
            return;
        }
        case ViewShape::kPackage: {
            const int tab = std::min(h / 5, 24);
            Rectangle(m_dc, l, t, l + w * 2 / 5, t + tab + 1);
            Rectangle(m_dc, l, t + tab, r, b);
            break;
        }
        case ViewShape::kComponent: {
            const int bar = std::min(w / 5, 20);
            Rectangle(m_dc, l + bar / 2, t, r, b);
            Rectangle(m_dc, l, t + h / 5, l + bar, t + h / 5 + h / 6);
            Rectangle(m_dc, l, b - h / 5 - h / 6, l + bar, b - h / 5);
            break;
        }
        case ViewShape::kNode: {
            const int depth = std::min(w, h) / 6;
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
            Name(element, x, t - kNameGap);
            return;
        }
        case ViewShape::kDot:
            Ellipse(m_dc, l, t, r, b);
            return;
        case ViewShape::kBar:
            Rectangle(m_dc, l, t, r, b);
            return;
        case ViewShape::kBullseye:
            SelectObject(m_dc, Brush(kPictureBackground));
            Ellipse(m_dc, l, t, r, b);
            SelectObject(m_dc, Brush(kPictureInk));
            Ellipse(m_dc, l + w / 4, t + h / 4, r - w / 4, b - h / 4);
            return;
        case ViewShape::kFrame:
            SelectObject(m_dc, GetStockObject(NULL_BRUSH));
            Rectangle(m_dc, l, t, r, b);
            Text(NameOf(element), x, t + kNameGap, TA_CENTER | TA_TOP);
            return;
        case ViewShape::kNothing:
            return;
        }
        Name(element, x, y - kNameGap);
    }

private:
    HGDIOBJ Brush(COLORREF color) {
        auto [it, added] = m_brushes.try_emplace(color, nullptr);
        if (added)
            it->second = CreateSolidBrush(color);
        return it->second;
    }

    void Line(int x0, int y0, int x1, int y1) {
        const POINT points[] = {{x0, y0}, {x1, y1}};
        Polyline(m_dc, points, 2);
    }

    // The name, centred, ending above the point.
    void Name(const HostObject* element, int x, int bottom) {
        Text(NameOf(element), x, bottom, TA_CENTER | TA_BOTTOM);
    }

    void Text(const std::string& text, int x, int y, UINT align) {
        if (text.empty())
            return;
        SetTextAlign(m_dc, align);
        TextOut(m_dc, x, y, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFF)));
    }

    HDC m_dc;
    HGDIOBJ m_outline;
    HGDIOBJ m_line;
    HGDIOBJ m_font;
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
    const std::vector<HostObject*> views = ItemsAt(diagram, kItemViews);
    int right = 1, bottom = 1;
    {
        std::unordered_set<const HostObject*> seen;
        ForEachView(views, seen, [&](const HostObject& view) {
            const int x = ShortAt(view, kX), y = ShortAt(view, kY);
            right = std::max(right, x + ShortAt(view, kWidth) / 2);
            bottom = std::max(bottom, y + ShortAt(view, kHeight) / 2);
            for (const POINT& p : PointsOf(view)) {
                right = std::max<int>(right, p.x);
                bottom = std::max<int>(bottom, p.y);
            }
        });
    }
    const int width = std::min(right + kMargin, kDiagramLimit);
    const int height = std::min(bottom + kMargin, kDiagramLimit);

    HDC screen = GetDC(nullptr);
    const double zoom = ShortAt(diagram, kZoom, 100) / 100.0;
    const LONG pixelWidth = std::lround(width * GetDeviceCaps(screen, LOGPIXELSX) / 300.0 * zoom);
    const LONG pixelHeight = std::lround(height * GetDeviceCaps(screen, LOGPIXELSY) / 300.0 * zoom);
    ReleaseDC(nullptr, screen);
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
        std::unordered_set<const HostObject*> seen;
        ForEachView(views, seen, [&](const HostObject& view) { painter.View(view); });
    }
    return CloseMetaFile(dc);
}

} // namespace simhost
