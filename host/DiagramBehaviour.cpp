// Diagrams and views: a diagram's zoom (100 percent unless the model gives one), the views of a
// diagram and the sub-views and points of a view (an empty collection unless the model gives
// them), the view that shows an element on a diagram, and the diagram's picture on the clipboard,
// with the count of the pictures the add-in asked for. The model's value always wins.
#include "DiagramPicture.h"
#include "ModelBehaviour.h"

#include "measure/measure.h"
#include "win/clipboard.h"

#include <unordered_set>

namespace simhost {

namespace {

const DISPID kItemViews = OperationDispid("DiagramProxy", "GetItemViews");
const DISPID kSubViews = OperationDispid("ItemViewProxy", "GetSubViews");
const DISPID kModelElement = OperationDispid("ItemViewProxy", "GetModelElement");
const DISPID kCopyToClipboard = OperationDispid("DiagramProxy", "CopyToClipboard");

HostValue Zoom(const ComputedCall& call) {
    const HostValue* stored = call.self.FindAt(call.op.dispid);
    return stored ? *stored : HostValue(short{100});
}

// An empty collection, made once per object so that every call gives the same one.
HostValue EmptyUnlessGiven(const ComputedCall& call) {
    if (const HostValue* stored = call.self.FindAt(call.op.dispid))
        return *stored;
    HostObject* empty = &call.host.NewCollection({});
    call.self.SetValue(call.op.dispid, empty);
    return empty;
}

// The first view, in the order of the views and then of their sub-views, that shows the element.
// A view collection met again (a model whose sub-views hold a view that holds them) is skipped.
HostObject* ViewShowing(const HostObject* views, const HostObject* element,
                        std::unordered_set<const HostObject*>& seen) {
    if (!views || !seen.insert(views).second)
        return nullptr;
    for (HostObject* view : views->Items()) {
        if (!view)
            continue;
        if (view->ObjectAt(kModelElement) == element)
            return view;
        if (HostObject* nested = ViewShowing(view->ObjectAt(kSubViews), element, seen))
            return nested;
    }
    return nullptr;
}

HostValue ViewOf(const ComputedCall& call) {
    if (const HostValue* stored = call.self.FindAt(call.op.dispid))
        return *stored;
    const HostObject* element = std::get<HostObject*>(call.args.at(0));
    std::unordered_set<const HostObject*> seen;
    return element ? ViewShowing(call.self.ObjectAt(kItemViews), element, seen) : nullptr;
}

// A metafile whose first record claims more words than its bits hold.
HMETAFILE DamagedMetafile() {
    const WORD words[] = {1, 9, 0x0300, 16, 0, 0, 40, 0, 0, 40, 0, META_RECTANGLE, 0, 0, 0, 0};
    BYTE bits[sizeof words];
    for (std::size_t i = 0; i < std::size(words); ++i) {
        bits[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
        bits[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    return SetMetaFileBitsEx(sizeof bits, bits);
}

// A length in pixels at the resolution given, in hundredths of a millimetre.
LONG Hundredths(LONG pixels, int perInch) {
    return static_cast<LONG>(static_cast<long long>(pixels) * 2540 / perInch);
}

// Puts the diagram's picture on the clipboard (or what the model asks for instead), and counts
// the request on the diagram.
HostValue CopyToClipboard(const ComputedCall& call) {
    measure::Charge pictures(measure::Account::kPictures);
    call.self.SetValue(call.op.dispid, static_cast<short>(ClipboardCopies(call.self) + 1));
    if (!OpenClipboard(nullptr))
        throw HostFault{E_FAIL, "The clipboard is in use"};
    EmptyClipboard();
    const ClipboardCopy copy = call.self.GetClipboardCopy();
    SIZE pixels{1, 1};
    HMETAFILE metafile = copy == ClipboardCopy::kNothing   ? nullptr
                         : copy == ClipboardCopy::kDamaged ? DamagedMetafile()
                                                           : DrawDiagram(call.self, &pixels);
    if (metafile) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
        if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block))) {
            HDC screen = GetDC(nullptr);
            // The picture's size in hundredths of a millimetre (in 64 bits: a diagram of the widest
            // coordinates at the highest zoom has millions of pixels).
            picture->mm = MM_ANISOTROPIC;
            picture->xExt = Hundredths(pixels.cx, GetDeviceCaps(screen, LOGPIXELSX));
            picture->yExt = Hundredths(pixels.cy, GetDeviceCaps(screen, LOGPIXELSY));
            picture->hMF = metafile;
            ReleaseDC(nullptr, screen);
            GlobalUnlock(block);
            SetClipboardData(CF_METAFILEPICT, block);
        } else {
            DeleteMetaFile(metafile);
        }
    }
    CloseClipboard();
    return {};
}

const bool kRegistered = [] {
    RegisterComputedOperation("DiagramProxy", "GetZoom", Zoom);
    RegisterComputedOperation("DiagramProxy", "GetItemViews", EmptyUnlessGiven);
    RegisterComputedOperation("ItemViewProxy", "GetSubViews", EmptyUnlessGiven);
    RegisterComputedOperation("ItemViewProxy", "GetPoints", EmptyUnlessGiven);
    RegisterComputedOperation("AnalysisDiagramProxy", "GetViewOf", ViewOf);
    RegisterComputedOperation("DiagramProxy", "CopyToClipboard", CopyToClipboard);
    return true;
}();

} // namespace

int ClipboardCopies(const HostObject& diagram) {
    const HostValue* count = diagram.FindAt(kCopyToClipboard);
    const short* n = count ? std::get_if<short>(count) : nullptr;
    return n ? *n : 0;
}

} // namespace simhost
