// Diagrams and views: a diagram's zoom (100 percent unless the model gives one), the views of a
// diagram and the sub-views and points of a view (an empty collection unless the model gives
// them), the view that shows an element on a diagram, and the record of the pictures the add-in
// asked for. The model's value always wins.
#include "ModelBehaviour.h"

namespace simhost {

namespace {

DISPID Dispid(std::string_view proxy, std::string_view operation) {
    const HostOperation* op = FindHostOperation(proxy, operation);
    if (!op)
        throw HostTableError("no row " + std::string(proxy) + "::" + std::string(operation));
    return op->dispid;
}

const DISPID kItemViews = Dispid("DiagramProxy", "GetItemViews");
const DISPID kSubViews = Dispid("ItemViewProxy", "GetSubViews");
const DISPID kModelElement = Dispid("ItemViewProxy", "GetModelElement");
const DISPID kCopyToClipboard = Dispid("DiagramProxy", "CopyToClipboard");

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

HostObject* Stored(const HostObject& object, DISPID dispid) {
    const HostValue* value = object.FindAt(dispid);
    HostObject* const* found = value ? std::get_if<HostObject*>(value) : nullptr;
    return found ? *found : nullptr;
}

// The first view, in the order of the views and then of their sub-views, that shows the element.
HostObject* ViewShowing(const HostObject* views, const HostObject* element) {
    if (!views)
        return nullptr;
    for (HostObject* view : views->Items()) {
        if (!view)
            continue;
        if (Stored(*view, kModelElement) == element)
            return view;
        if (HostObject* nested = ViewShowing(Stored(*view, kSubViews), element))
            return nested;
    }
    return nullptr;
}

HostValue ViewOf(const ComputedCall& call) {
    if (const HostValue* stored = call.self.FindAt(call.op.dispid))
        return *stored;
    const HostObject* element = std::get<HostObject*>(call.args.at(0));
    return element ? ViewShowing(Stored(call.self, kItemViews), element) : nullptr;
}

// Counts the request on the diagram; the picture itself is not drawn yet.
HostValue CopyToClipboard(const ComputedCall& call) {
    call.self.SetValue(call.op.dispid, static_cast<short>(ClipboardCopies(call.self) + 1));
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
