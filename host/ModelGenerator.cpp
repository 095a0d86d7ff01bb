/*
 * Writes a synthetic model as JSON, sized by a shape and varied by a seeded number sequence, and
 * counts the objects it puts out. The generator first draws the relations between classes, then
 * goes through the model once from the application down, sending text straight to the stream
 * through a small writer that handles commas and quotes. Nested objects are written in one place
 * and named elsewhere by id, sometimes before they appear. Ids are computed from package, class
 * and item indexes, so functions that refer to the same object must build its id alike. Names and
 * types come from one shared random state, so adding, dropping or moving a draw changes what is
 * drawn afterwards.
 */
#include "ModelGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simhost {

// Scales the packages and the two relation counts and leaves the contents of a package as they
// are, so the total of classes grows with the packages. Rounding is to the nearest whole number
// with a lower bound: 10 packages at 0.04 give 0.4, rounded to 0 and raised to 1, while relations
// may drop to 0.
ModelShape ModelShape::Scaled(double factor) const {
    ModelShape scaled = *this;
    auto scale = [factor](int n, int least) { return std::max(least, static_cast<int>(std::lround(n * factor))); };
    scaled.packages = scale(packages, 1);
    scaled.associations = scale(associations, 0);
    scaled.dependencies = scale(dependencies, 0);
    return scaled;
}

namespace {
// A model of bare classes in `packages` packages of `classes`: no members, relations, capsules,
// protocols or use cases.
ModelShape BareClasses(int packages, int classes) {
    // Fields not set here, such as the seed, the grouping of packages and the class diagram
    // switch, keep the defaults of ModelShape; the shapes built on this one override what they
    // need.
    ModelShape shape;
    shape.packages = packages;
    shape.classes = classes;
    shape.attributes = 0;
    shape.operations = 0;
    shape.associations = 0;
    shape.dependencies = 0;
    shape.capsules = 0;
    shape.protocols = 0;
    shape.useCases = 0;
    return shape;
}
} // namespace

// One class with one large state machine: with stateMachineEvery at 1 the test in Class() holds
// for class 0. The model lists all the states, but the diagram shows at most ten of them. A
// non-empty stateName is given to every state, which then differ by id alone; an empty one gives
// numbered names.
ModelShape ModelShape::WideStateMachine(int states, const std::string& stateName) {
    ModelShape shape = BareClasses(1, 1);
    shape.stateMachineEvery = 1;
    shape.states = states;
    shape.stateName = stateName;
    shape.statesDrawn = 10;
    shape.classDiagrams = false;
    return shape;
}

// Spreads the notes over packages of at most 40 classes, with as many linked notes in a package as
// it has classes. The package count is rounded up, so the total can exceed the request: 100 notes
// give 40 classes, (100 + 39) / 40 = 3 packages and 120 linked notes. Zero notes give zero
// packages.
ModelShape ModelShape::NotesToStateDiagrams(int notes) {
    const int classes = std::clamp(notes, 1, 40);
    ModelShape shape = BareClasses((notes + classes - 1) / classes, classes);
    // Equal to the class count, so just the last class of each package gets a state machine, and
    // the linked notes of that package all lead to its diagram.
    shape.stateMachineEvery = classes;
    shape.states = 3;
    shape.linkedNotes = classes;
    return shape;
}

namespace {

// A model file written as it goes: keys and values with their commas, nothing held in memory.
class JsonWriter {
public:
    // Keeps a reference to the stream, which must outlive the writer. Calls must be balanced: a
    // Begin needs its End before the enclosing object or array is closed, since nothing here
    // checks the nesting.
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject(std::string_view key = {}) { Open(key, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(std::string_view key = {}) { Open(key, '['); }
    void EndArray() { Close(']'); }

    void Text(std::string_view key, std::string_view value) {
        Key(key);
        Quoted(value);
    }
    // An element of an array of texts (ids).
    void Item(std::string_view value) { Text({}, value); }
    void Number(std::string_view key, long value) {
        Key(key);
        out_ << value;
    }
    void Bool(std::string_view key, bool value) {
        Key(key);
        out_ << (value ? "true" : "false");
    }
    void Null(std::string_view key) {
        Key(key);
        out_ << "null";
    }
    // An enumeration value is an object of number and text. It bypasses Generator::Begin, so it
    // has no id or type and does not enter the counts.
    void Enum(std::string_view key, int value, std::string_view text) {
        BeginObject(key);
        Number("value", value);
        Text("text", text);
        EndObject();
    }
    // The array is written even when there are no ids, so an empty list appears as [] rather than
    // as a missing key.
    void Ids(std::string_view key, const std::vector<std::string>& ids) {
        BeginArray(key);
        for (const std::string& id : ids)
            Item(id);
        EndArray();
    }

private:
    // A key in an object, or the comma before an element of an array.
    void Key(std::string_view key) {
        // A comma is due when the innermost open bracket already has a member. For the outermost
        // object the stack is still empty, so neither the comma nor the flag applies.
        if (!first_.empty() && !first_.back())
            out_ << ',';
        if (!first_.empty())
            first_.back() = false;
        // An empty key stands for an array element, which is why the same calls serve objects and
        // arrays. Inside an object a key must therefore be given.
        if (!key.empty()) {
            Quoted(key);
            out_ << ':';
        }
    }
    void Open(std::string_view key, char bracket) {
        // Key() must run before the push: the comma and the flag belong to the enclosing level,
        // and the new level starts with no member written.
        Key(key);
        out_ << bracket;
        first_.push_back(true);
    }
    void Close(char bracket) {
        out_ << bracket;
        first_.pop_back();
    }
    void Quoted(std::string_view text) {
        out_ << '"';
        for (char c : text) {
            // Quotes and backslashes are the characters escaped; others go out unchanged. Texts
            // passed in, a caller's state name among them, must hold no control characters such as
            // line breaks, which JSON does not allow raw in a string.
            if (c == '"' || c == '\\')
                out_ << '\\';
            out_ << c;
        }
        out_ << '"';
    }

    std::ostream& out_;
    // One entry for each open bracket, innermost last: true until the first member of that level
    // has been written.
    std::vector<bool> first_;
};

// splitmix64: the same numbers from the same seed on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Advances the state by a fixed step and mixes a copy of it, so the result depends on the seed
    // and on how many numbers were taken before. Unsigned arithmetic wraps, which the method
    // relies on.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1 by remainder. For n of 0 or less the result is 0 and no number is
    // taken, so such a call leaves the sequence where it was.
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<std::uint64_t>(n)) : 0; }
    template <std::size_t N>
    const char* Pick(const char* const (&words)[N]) {
        // The array length N is deduced from the argument, so adding a word to a table needs no
        // other change, but it shifts the remainders and with them the words picked for a given
        // seed.
        return words[Below(static_cast<int>(N))];
    }

private:
    std::uint64_t state_;
};

constexpr const char* kNouns[] = {"Valve",  "Sensor",  "Pump",    "Motor",  "Relay",  "Signal", "Timer",
                                  "Switch", "Gauge",   "Channel", "Buffer", "Frame",  "Packet", "Queue",
                                  "Lamp",   "Battery", "Door",    "Panel",  "Sample", "Meter"};
constexpr const char* kRoles[] = {"Controller", "Monitor", "Driver", "Adapter", "Record", "Reader",
                                  "Writer",     "Filter",  "Store",  "Link",    "Model",  "Limit"};
constexpr const char* kTypes[] = {"int", "bool", "double", "short", "long", "char*", "unsigned"};
constexpr const char* kVerbs[] = {"start", "stop", "reset", "read",   "write", "check",
                                  "open",  "close", "send", "update", "clear", "report"};
// The position of a text is also the number written beside it, so the order matters: Members()
// writes index 2 together with "Private". It draws from the first three entries.
constexpr const char* kVisibility[] = {"Public", "Protected", "Private", "Implementation"};

std::string Id(std::string_view stem, long n) {
    return std::string(stem) + std::to_string(n);
}

// A view's place in a grid of `columns` columns.
struct Place {
    int x;
    int y;
};
// Fills rows from left to right. With 8 columns and steps of 180 and 140, index 9 is column 1 of
// row 1: x = 80 + 180 = 260, y = 60 + 140 = 200. The column count must not be 0.
Place GridPlace(int index, int columns, int dx, int dy) {
    return {80 + (index % columns) * dx, 60 + (index / columns) * dy};
}

// Holds the state of one run: the planned relations, the random sequence, the writer and the
// counts. The methods write in document order, and a method whose name starts with Begin leaves
// its object open for the caller to fill and End().
class Generator {
public:
    // The relations are planned before anything is written because a class lists its incoming
    // associations as well as its outgoing ones, so the first class written already needs the
    // whole plan. Their draws are also the first taken from the seed.
    Generator(const ModelShape& shape, std::ostream& out) : shape_(shape), json_(out), random_(shape.seed) {
        PlanRelations();
    }

    // Meant to be called once: the counts and the random state carry on from whatever was written
    // before. The application object is opened directly on the writer, hence the manual count; it
    // counts as an object but not as an element.
    ModelCounts Write() {
        json_.BeginObject();
        json_.BeginObject("application");
        json_.Text("id", "application");
        json_.Text("type", "Application");
        ++counts_.objects;
        AddIns();
        ModelObject();
        json_.EndObject();
        json_.EndObject();
        return counts_;
    }

private:
    struct Relation {
        int from; // global class indexes
        int to;
    };

    // Classes are numbered through the whole model: class c of package p has the global index p *
    // classes + c. Actors are outside this numbering, so planned relations never reach them.
    int ClassCount() const { return shape_.packages * shape_.classes; }
    std::string PackageId(int p) const { return Id("p", p); }
    // Splits a global index back into package and class: with 8 classes in a package, 19 gives
    // "p2-c3". It divides by the class count, so a shape must have at least one class in a
    // package.
    std::string ClassId(int g) const { return PackageId(g / shape_.classes) + "-c" + std::to_string(g % shape_.classes); }
    std::string CapsuleId(int p, int k) const { return PackageId(p) + "-cap" + std::to_string(k); }
    std::string ProtocolId(int p, int k) const { return PackageId(p) + "-prot" + std::to_string(k); }
    std::string ComponentId(int p) const { return PackageId(p) + "-comp"; }
    // Division rounded up, so a last group that is not full still gets its component package: 23
    // packages in groups of 10 give (23 + 9) / 10 = 3. A group size below 1 is taken as 1.
    int ComponentPackages() const {
        const int per = std::max(1, shape_.packagesPerComponentPackage);
        return (shape_.packages + per - 1) / per;
    }
    // Rounded up in the same way as ComponentPackages(), with the number of packages that one node
    // carries.
    int Nodes() const {
        const int per = std::max(1, shape_.packagesPerNode);
        return (shape_.packages + per - 1) / per;
    }

    // Associations and dependencies between distinct classes chosen at random.
    void PlanRelations() {
        // With fewer than two classes nothing is planned, since no distinct second class exists.
        // The same pair may be drawn more than once; the relations are still told apart, as their
        // ids come from their position in the list.
        auto plan = [this](int count, std::vector<Relation>& relations) {
            for (int i = 0; i < count && ClassCount() > 1; ++i) {
                const int from = random_.Below(ClassCount());
                // Draws from one class fewer and steps over `from`, which avoids a retry loop.
                // With 5 classes and from = 2 the draw is 0 to 3: 0 and 1 stay, 2 becomes 3 and 3
                // becomes 4.
                int to = random_.Below(ClassCount() - 1);
                to += to >= from ? 1 : 0;
                relations.push_back({from, to});
            }
        };
        // Associations are drawn first, so changing their number also changes which dependencies,
        // and later which names, the same seed gives.
        plan(shape_.associations, associations_);
        plan(shape_.dependencies, dependencies_);
    }

    // An object of the model: its id, type and name; counted.
    void Begin(std::string_view key, std::string_view id, std::string_view type, bool element = true) {
        // Opens the object and leaves it open. An empty key makes it an array element; an empty id
        // leaves the id out, as views, points and properties do because nothing refers to them.
        json_.BeginObject(key);
        if (!id.empty())
            json_.Text("id", id);
        json_.Text("type", type);
        // Counting happens here, so whatever is opened through Begin() is counted once. Callers
        // pass element = false for objects that are not to count as model elements, such as views,
        // diagrams and properties.
        ++counts_.objects;
        if (element)
            ++counts_.elements;
    }
    void BeginNamed(std::string_view key, std::string_view id, std::string_view type, std::string_view name) {
        Begin(key, id, type);
        json_.Text("GetName", name);
    }
    void BeginDiagram(std::string_view key, std::string_view id, std::string_view type, std::string_view name) {
        // Diagrams have a name and an id but do not count as elements; they have their own count
        // besides the one for objects.
        Begin(key, id, type, false);
        json_.Text("GetName", name);
        ++counts_.diagrams;
    }
    void End() { json_.EndObject(); }

    void Documentation(std::string_view what) {
        json_.Text("GetDocumentation", std::string("The ") + std::string(what) + " of the generated model.");
    }

    // A box for an element in a diagram.
    void BoxView(std::string_view element, Place at, int width, int height, int kind,
                 std::string_view type = "ItemView", std::string_view linkedDiagram = {}) {
        // A view without an element is a note or a frame. The position is used as the middle of
        // the box: lines drawn elsewhere start at the position plus half the width.
        Begin({}, {}, type, false);
        if (!element.empty())
            json_.Text("GetModelElement", element);
        json_.Number("GetXPosition", at.x);
        json_.Number("GetYPosition", at.y);
        json_.Number("GetWidth", width);
        json_.Number("GetHeight", height);
        json_.Number("GetKindCode", kind);
        if (!linkedDiagram.empty())
            json_.Text("GetLinkedDiagram", linkedDiagram);
        End();
    }
    // A line for a relation in a diagram, from one point to another.
    void LineView(std::string_view element, Place from, Place to) {
        // The position is the midpoint and the size the absolute span, so the direction survives
        // only in the order of the two points. From (58, 150) to (240, 150) gives position (149,
        // 150), width 182 and height 0.
        Begin({}, {}, "ItemView", false);
        json_.Text("GetModelElement", element);
        json_.Number("GetXPosition", (from.x + to.x) / 2);
        json_.Number("GetYPosition", (from.y + to.y) / 2);
        json_.Number("GetWidth", std::abs(to.x - from.x));
        json_.Number("GetHeight", std::abs(to.y - from.y));
        json_.Number("GetKindCode", 30);
        json_.BeginArray("GetPoints");
        for (Place point : {from, to}) {
            Begin({}, {}, "Point", false);
            json_.Number("GetX", point.x);
            json_.Number("GetY", point.y);
            End();
        }
        json_.EndArray();
        End();
    }

    void Property(std::string_view name, std::string_view value, std::string_view tool) {
        Begin({}, {}, "Property", false);
        json_.Text("GetName", name);
        json_.Text("GetValue", value);
        json_.Text("GetToolName", tool);
        End();
    }

    // Two add-ins with different traits: one without tool names, and one flagged as a language
    // add-in whose tool name "C++" is the one that the generated properties carry.
    void AddIns() {
        Begin("GetAddInManager", "addins", "AddInManager", false);
        json_.BeginArray("GetAddIns");
        Begin({}, "addin-plexivo", "AddIn", false);
        json_.Text("GetName", "VeskelHY Plexivo");
        json_.Ids("GetToolNames", {});
        End();
        Begin({}, "addin-cpp", "AddIn", false);
        json_.Text("GetName", "C++");
        json_.Ids("GetToolNames", {"C++"});
        json_.Bool("IsLanguageAddIn", true);
        End();
        json_.EndArray();
        End();
    }

    // Writes the nested views first and then flat lists of ids over them. The lists repeat the
    // loops and id functions of the views instead of collecting ids on the way, so a change to
    // what a view writes must be made here too.
    void ModelObject() {
        BeginNamed("GetCurrentModel", "model", "Model", "Generated Plant");
        json_.Text("GetFileName", "generated.model");
        Documentation("root");
        LogicalView();
        UseCaseView();
        ComponentView();
        DeploymentView();
        std::vector<std::string> classes, capsules, protocols, components;
        for (int g = 0; g < ClassCount(); ++g)
            classes.push_back(ClassId(g));
        // Actors are objects of type Class and so belong in the list of all classes, although the
        // Use Case View holds them instead of a logical package.
        for (int a = 0; a < Actors(); ++a)
            classes.push_back(Id("actor", a));
        for (int p = 0; p < shape_.packages; ++p) {
            for (int k = 0; k < shape_.capsules; ++k)
                capsules.push_back(CapsuleId(p, k));
            for (int k = 0; k < shape_.protocols; ++k)
                protocols.push_back(ProtocolId(p, k));
            components.push_back(ComponentId(p));
        }
        json_.Ids("GetAllClasses", classes);
        json_.Ids("GetAllCapsules", capsules);
        json_.Ids("GetAllProtocols", protocols);
        json_.Ids("GetAllComponents", components);
        End();
    }

    // A root package and the unnamed top above it.
    void RootPackage(std::string_view key, std::string_view id, std::string_view type, std::string_view name,
                     std::string_view top) {
        // Writes the common head of a root package and leaves it open, so the caller adds the
        // contents and calls End(). `top` selects the parent: empty for null, "@id" for a parent
        // written elsewhere, any other text for a new parent object with that id, written in
        // place.
        BeginNamed(key, id, type, name);
        json_.Bool("IsLoaded", true);
        json_.Bool("IsTopLevel", false);
        // A component package takes this value under two keys qualified by proxy, as the packages
        // inside the Component View do; the other package types take the plain key.
        const bool component = type == "ComponentPackage";
        json_.Bool(component ? "PackageProxy::IsRootPackage" : "IsRootPackage", true);
        if (component)
            json_.Bool("ComponentPackageProxy::IsRootPackage", true);
        if (top.empty()) {
            json_.Null("GetParentPackage");
        } else if (top.starts_with("@")) {
            // The "@" is a mark for this function and is cut off: "@pkg-top" becomes the id
            // "pkg-top", the parent that the Logical View writes. Both logical root packages thus
            // share one top.
            json_.Text("GetParentPackage", top.substr(1));
        } else {
            // The new parent has the same type as its child, an empty name and a null parent,
            // which ends the chain. It counts as an object but not as an element.
            Begin("GetParentPackage", top, type, false);
            json_.Text("GetName", "");
            json_.Text("GetQualifiedName", "");
            json_.Null("GetParentPackage");
            json_.Bool("IsTopLevel", true);
            json_.Bool("IsLoaded", true);
            End();
        }
        Documentation(name);
    }

    void LogicalView() {
        RootPackage("GetFirstRootLogicalPackage", "pkg-logical", "LogicalPackage", "Logical View", "pkg-top");
        json_.BeginArray("GetSubPackages");
        for (int p = 0; p < shape_.packages; ++p)
            LogicalPackage(p);
        json_.EndArray();
        End();
    }

    // One actor for ten packages, rounded down, and at least one: 25 packages give 2. The class
    // list, the Use Case View and its diagram all loop up to this number.
    int Actors() const { return std::max(1, shape_.packages / 10); }

    // The actors are classes of stereotype "Actor", written here in full; the diagram below shows
    // them by id, eight in a row.
    void UseCaseView() {
        RootPackage("GetSecondRootLogicalPackage", "pkg-usecases", "LogicalPackage", "Use Case View", "@pkg-top");
        json_.BeginArray("GetClasses");
        for (int a = 0; a < Actors(); ++a) {
            BeginNamed({}, Id("actor", a), "Class", std::string("Operator") + std::to_string(a));
            json_.Text("GetStereotype", "Actor");
            json_.Enum("GetExportControl", 0, "Public");
            Documentation("actor");
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetClassDiagrams");
        BeginDiagram({}, "ucd-main", "ClassDiagram", "Actors");
        json_.Bool("IsUseCaseDiagram", true);
        json_.BeginArray("GetItemViews");
        for (int a = 0; a < Actors(); ++a)
            BoxView(Id("actor", a), GridPlace(a, 8, 160, 120), 60, 90, 200);
        json_.EndArray();
        End();
        json_.EndArray();
        End();
    }

    void LogicalPackage(int p) {
        const std::string id = PackageId(p);
        // The number at the end keeps package names distinct even when the same noun is drawn
        // again.
        BeginNamed({}, id, "LogicalPackage", std::string(random_.Pick(kNouns)) + "s" + std::to_string(p));
        json_.Bool("IsLoaded", true);
        json_.Bool("IsRootPackage", false);
        json_.Bool("IsTopLevel", false);
        // Values vary by index rather than by a draw, so they stay the same for any seed: even
        // packages are global, and packages 0, 5, 10 and so on are subsystems while the others
        // have an empty stereotype.
        json_.Bool("GetGlobal", p % 2 == 0);
        json_.Text("GetStereotype", p % 5 == 0 ? "subsystem" : "");
        Documentation("package");
        json_.BeginArray("GetProperties");
        Property("Directory", id, "C++");
        json_.EndArray();
        json_.BeginArray("GetExternalDocuments");
        Begin({}, id + "-doc", "ExternalDocument", false);
        json_.Bool("IsUrl", true);
        json_.Text("GetUrl", "https://example.org/plant/" + id + ".html");
        End();
        json_.EndArray();
        // Must agree with the ranges in ComponentView(): with 10 packages in a group, package 23
        // goes to "cpkg2", which covers packages 20 to 29.
        json_.Text("GetAssignedComponentPackage", Id("cpkg", p / std::max(1, shape_.packagesPerComponentPackage)));
        json_.BeginArray("GetPackageDependencies");
        // Each package uses the one before it, which makes a chain without cycles; package 0 has
        // nothing to depend on and gets an empty array.
        if (p > 0) {
            BeginNamed({}, id + "-uses", "LogicalPackageDependency", "uses");
            json_.Text("GetSupplier", PackageId(p - 1));
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetClasses");
        for (int c = 0; c < shape_.classes; ++c)
            Class(p * shape_.classes + c);
        json_.EndArray();
        json_.BeginArray("GetCapsules");
        for (int k = 0; k < shape_.capsules; ++k)
            Capsule(p, k);
        json_.EndArray();
        json_.BeginArray("GetProtocols");
        for (int k = 0; k < shape_.protocols; ++k)
            Protocol(p, k);
        json_.EndArray();
        json_.BeginArray("GetUseCases");
        for (int k = 0; k < shape_.useCases; ++k)
            UseCase(p, k);
        json_.EndArray();
        json_.BeginArray("GetClassDiagrams");
        // The switch leaves out the diagram but not its array, so the key is present either way.
        if (shape_.classDiagrams)
            ClassDiagram(p);
        json_.EndArray();
        End();
    }

    // Takes the index within the package, not the global one. With a chain of 4, class 0 starts a
    // chain, 1 to 3 each derive from the class before, and 4 starts the next. A chain of 1 or less
    // means no inheritance.
    bool Derives(int c) const { return shape_.chain > 1 && c % shape_.chain != 0; }

    // Shared by classes and capsules. Ids are built on the owner's id, so members of different
    // owners cannot clash; operation names are drawn and may repeat.
    void Members(const std::string& owner, int attributes, int operations) {
        json_.BeginArray("GetAttributes");
        for (int a = 0; a < attributes; ++a) {
            // Attribute names come from the index, wrapping around the verb table, so they are
            // distinct within an owner: attribute 0 is "startCount0" and, with 12 verbs, attribute
            // 13 is "stopCount13".
            BeginNamed({}, owner + "-a" + std::to_string(a), "Attribute",
                       std::string(kVerbs[a % std::size(kVerbs)]) + "Count" + std::to_string(a));
            json_.Text("GetType", random_.Pick(kTypes));
            json_.Text("GetInitValue", a % 2 ? "0" : "");
            const int visibility = random_.Below(3);
            json_.Enum("GetExportControl", visibility, kVisibility[visibility]);
            json_.Enum("GetContainment", 1, "By Value");
            json_.Enum("GetStatic", 0, "False");
            json_.Bool("GetDerived", false);
            // Just the first attribute is documented, and likewise the first operation below, so a
            // model has members both with and without documentation.
            if (a == 0)
                Documentation("attribute");
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetOperations");
        for (int o = 0; o < operations; ++o) {
            const std::string op = owner + "-o" + std::to_string(o);
            BeginNamed({}, op, "Operation", std::string(random_.Pick(kVerbs)) + random_.Pick(kNouns));
            // Odd operations return void and take no number from the sequence, so which operations
            // draw a type here depends on their index.
            json_.Text("GetReturnType", o % 2 ? "void" : random_.Pick(kTypes));
            const int visibility = random_.Below(3);
            json_.Enum("GetExportControl", visibility, kVisibility[visibility]);
            json_.Enum("GetConcurrency", 0, "Sequential");
            json_.Bool("GetVirtual", o % 3 == 0);
            json_.Text("GetCode", "return;");
            json_.BeginArray("GetParameters");
            for (int r = 0; r < shape_.parameters; ++r) {
                BeginNamed({}, op + "-r" + std::to_string(r), "Parameter", Id("value", r));
                json_.Text("GetType", random_.Pick(kTypes));
                json_.Text("GetInitValue", "");
                json_.Bool("GetConst", r % 2 == 0);
                End();
            }
            json_.EndArray();
            if (o == 0)
                Documentation("operation");
            End();
        }
        json_.EndArray();
    }

    // `navigable` also tells which end this is: false for the source end, with cardinality 1, and
    // true for the target end, with "0..*". Aggregation can appear at the source end alone, when
    // the global index of its class divides by 3.
    void AssociationEnd(std::string_view key, const std::string& id, int g, bool navigable) {
        BeginNamed(key, id, "AssociationEnd", navigable ? "target" : "source");
        json_.Text("GetClass", ClassId(g));
        json_.Text("GetCardinality", navigable ? "0..*" : "1");
        json_.Text("GetDisplayText", navigable ? "0..*" : "1");
        json_.Bool("GetNavigable", navigable);
        json_.Bool("GetAggregate", !navigable && g % 3 == 0);
        json_.Bool("GetStatic", false);
        json_.Enum("GetContainment", 2, "By Reference");
        json_.Enum("GetExportControl", 0, "Public");
        End();
    }

    void Class(int g) {
        const int c = g % shape_.classes;
        const std::string id = ClassId(g);
        BeginClassifier(id, "Class", std::string(random_.Pick(kNouns)) + random_.Pick(kRoles) + std::to_string(g));
        // Only the class that starts a chain is abstract: with a chain of 4 those are classes 0,
        // 4, 8 and so on. Without inheritance no class is.
        json_.Bool("GetAbstract", Derives(c + 1) && !Derives(c));
        json_.Enum("GetConcurrency", 0, "Sequential");
        json_.Bool("GetPersistence", false);
        json_.Text("GetStereotype", c % 7 == 3 ? "entity" : "");
        Documentation("class");
        Members(id, shape_.attributes, shape_.operations);
        // The inheritance is given twice, as the id of the superclass and as a generalization
        // object. The superclass g - 1 lies in the same package because Derives() is false for
        // class 0. ClassDiagram() refers to the "-g" id under the same condition.
        if (Derives(c)) {
            json_.Ids("GetSuperclasses", {ClassId(g - 1)});
            json_.BeginArray("GetGeneralizations");
            Begin({}, id + "-g", "Generalization");
            json_.Text("GetName", "");
            json_.Text("GetSupplier", ClassId(g - 1));
            json_.Enum("GetExportControl", 0, "Public");
            json_.Bool("GetVirtualInheritance", false);
            json_.Bool("GetFriendshipRequired", false);
            End();
            json_.EndArray();
        }
        // Associations: written where their first end is, named by id at the other.
        json_.BeginArray("GetAssociations");
        // Collected while the associations are written, because the roles form an array of their
        // own that can start only after the current one has ended.
        std::vector<std::string> roles;
        // Looks through all planned associations for each class, so the work grows with classes
        // times associations.
        for (std::size_t n = 0; n < associations_.size(); ++n) {
            const Relation& r = associations_[n];
            const std::string association = Id("as", static_cast<long>(n));
            // The object is written in full at its first end and named by id at the other, so each
            // association is defined once. The two branches cannot both apply, as PlanRelations()
            // never pairs a class with itself.
            if (r.from == g) {
                BeginNamed({}, association, "Association", Id("link", static_cast<long>(n)));
                json_.Bool("GetDerived", false);
                AssociationEnd("GetEnd1", association + "-e1", r.from, false);
                AssociationEnd("GetEnd2", association + "-e2", r.to, true);
                End();
                roles.push_back(association + "-e1");
            } else if (r.to == g) {
                json_.Item(association);
                roles.push_back(association + "-e2");
            }
        }
        json_.EndArray();
        json_.Ids("GetRoles", roles);
        json_.BeginArray("GetClassDependencies");
        for (std::size_t n = 0; n < dependencies_.size(); ++n) {
            // A dependency appears at its client alone; the supplier does not list it, unlike the
            // far end of an association.
            if (dependencies_[n].from != g)
                continue;
            BeginNamed({}, Id("dp", static_cast<long>(n)), "ClassDependency", "uses");
            json_.Text("GetSupplier", ClassId(dependencies_[n].to));
            json_.Text("GetClientCardinality", "1");
            json_.Text("GetSupplierCardinality", "1");
            json_.Enum("GetExportControl", 0, "Public");
            json_.Bool("GetInvolvesFriendship", false);
            End();
        }
        json_.EndArray();
        // Picks the last class of each group: with 5 these are classes 4, 9 and so on. A value of
        // 0 or less, or one above the class count, gives none. ClassDiagram() computes the first
        // such class for its linked notes, so the two must stay in step.
        if (shape_.stateMachineEvery > 0 && c % shape_.stateMachineEvery == shape_.stateMachineEvery - 1)
            StateMachine(id, nullptr, nullptr);
        End();
    }

    // A state machine of `owner`: an initial point, the states in a ring, a choice point that leaves
    // the ring for a final state, and a state diagram of them. A capsule's triggers are port events.
    void StateMachine(const std::string& owner, const std::string* port, const std::string* signal) {
        // Port and signal are both null for a class and both set for a capsule; the signal is read
        // whenever a port is given. The ids below start with the owner's id, and other functions
        // rely on the "-sm-diagram" ending.
        const std::string sm = owner + "-sm";
        const int states = std::max(1, shape_.states);
        auto state = [&](int k) { return sm + "-s" + std::to_string(k); };
        auto transition = [&](int k) { return sm + "-t" + std::to_string(k); };
        const std::string initial = sm + "-init", choice = sm + "-choice", junction = sm + "-junction",
                          final = sm + "-final";
        // Transitions: 0 from the initial point to state 0; k from state k-1 to state k; `states`
        // from the last state to the choice; then from the choice to the junction point and to the
        // final state, and from the junction point back to state 0.
        const int transitions = states + 4;
        // With 3 states there are 7 transitions: 0 initial to s0, 1 s0 to s1, 2 s1 to s2, 3 s2 to
        // choice, 4 choice to junction, 5 choice to final, 6 junction to s0. Source and target
        // read the same numbering, so a change to one needs the matching change to the other and
        // to the total.
        auto source = [&](int t) {
            return t == 0        ? initial
                   : t < states  ? state(t - 1)
                   : t == states ? state(states - 1)
                   : t < states + 3 ? choice
                                    : junction;
        };
        auto target = [&](int t) {
            return t == 0 ? state(0)
                   : t < states      ? state(t)
                   : t == states     ? choice
                   : t == states + 1 ? junction
                   : t == states + 2 ? final
                                     : state(0);
        };
        // Ids of the transitions that enter or leave a vertex, in ascending order. With 3 states,
        // state 0 has transitions 0, 1 and 6. All transitions are searched for each vertex, so a
        // wide machine costs the square of its states.
        auto touching = [&](const std::string& vertex) {
            std::vector<std::string> ids;
            for (int t = 0; t < transitions; ++t)
                if (source(t) == vertex || target(t) == vertex)
                    ids.push_back(transition(t));
            return ids;
        };

        BeginNamed("GetStateMachine", sm, "StateMachine", "State Machine");
        std::vector<std::string> stateIds;
        for (int k = 0; k < states; ++k)
            stateIds.push_back(state(k));
        // Names the states by id; their objects follow as substates of the top state.
        json_.Ids("GetStates", stateIds);
        BeginNamed("GetTopState", sm + "-top", "CompositeState", "TOP");
        // The top state holds all the transitions as objects, and the vertices name theirs by id.
        // The qualified key separates the transitions a state contains from those that touch it,
        // which are written under StateVertexProxy below.
        json_.BeginArray("StateProxy::GetTransitions");
        for (int t = 0; t < transitions; ++t) {
            BeginNamed({}, transition(t), "Transition", t == 0 ? "Initial" : Id("step", t));
            json_.Text("GetSource", source(t));
            json_.Text("GetTarget", target(t));
            json_.BeginArray("GetTriggers");
            // Triggers go on the transitions between two states, numbers 1 to states - 1. The
            // others get an empty array, so a machine of one state has no triggers.
            if (t > 0 && t < states) {
                Begin({}, transition(t) + "-trg", "Trigger");
                const std::string event = transition(t) + "-ev";
                // For a capsule the two event types alternate: odd transitions get a port event
                // with the port and no signals, even ones a protocol role event with the signal.
                if (port && t % 2) {
                    BeginNamed("GetEvent", event, "PortEvent", "tick");
                    json_.Ids("GetPorts", {*port});
                    json_.Ids("GetSignals", {});
                } else if (port) {
                    BeginNamed("GetEvent", event, "ProtocolRoleEvent", "request");
                    json_.Ids("GetSignals", {*signal});
                } else {
                    BeginNamed("GetEvent", event, "Event", Id("event", t));
                }
                End();
                json_.Text("GetText", port ? "control: tick" : "");
                End();
            }
            json_.EndArray();
            Begin("GetAction", transition(t) + "-act", "Action");
            // Each transition has an action object, but even ones carry empty code, so a model has
            // both cases.
            json_.Text("GetCode", t % 2 ? "advance();" : "");
            End();
            End();
        }
        json_.EndArray();
        json_.BeginArray("StateProxy::GetSubstates");
        BeginNamed({}, initial, "InitialPoint", "Initial");
        json_.Ids("GetTransitions", touching(initial));
        End();
        for (int k = 0; k < states; ++k) {
            // A shape's state name is repeated for all states, and the ids keep them apart.
            // Without one they are "State0", "State1" and so on.
            BeginNamed({}, state(k), "CompositeState",
                       shape_.stateName.empty() ? Id("State", k) : shape_.stateName);
            if (k == 0) {
                Documentation("state");
                Begin("GetEntryAction", state(k) + "-entry", "Action");
                json_.Text("GetCode", "reset();");
                End();
            }
            json_.Ids("StateVertexProxy::GetTransitions", touching(state(k)));
            End();
        }
        BeginNamed({}, choice, "ChoicePoint", "done");
        json_.Text("GetCondition", "return finished;");
        json_.Ids("GetTransitions", touching(choice));
        End();
        BeginNamed({}, junction, "JunctionPoint", "again");
        json_.Ids("GetTransitions", touching(junction));
        End();
        BeginNamed({}, final, "FinalState", "Off");
        json_.Ids("GetTransitions", touching(final));
        End();
        json_.EndArray();
        End();

        // The diagram: the states it shows in rows of five, the points beside them, and the
        // transitions between what it shows.
        BeginDiagram("GetDiagram", sm + "-diagram", "StateDiagram", "State Machine");
        json_.BeginArray("GetItemViews");
        // A negative statesDrawn shows all states; otherwise it is an upper limit, and a limit
        // above the number of states has no effect.
        const int drawn = shape_.statesDrawn < 0 ? states : std::min(states, shape_.statesDrawn);
        // Remembers where each shown vertex was put, so the transitions can be drawn between those
        // places afterwards. States beyond the limit are never entered.
        std::vector<std::pair<std::string, Place>> places;
        places.emplace_back(initial, Place{40, 60});
        BoxView(initial, places.back().second, 20, 20, 10);
        for (int k = 0; k < drawn; ++k) {
            places.emplace_back(state(k), GridPlace(k, 5, 180, 120));
            // Moves the states 60 to the right of the plain grid, which leaves room at the left
            // for the initial point at x = 40.
            places.back().second.x += 60;
            BoxView(state(k), places.back().second, 120, 60, 200, "CompositeStateView");
        }
        // The start of a row below the states. With 3 drawn the index is 5, which is row 1; with
        // 10 it is 15, row 3, so a full last row is followed by an empty one. The x - 60 of the
        // junction stays positive because column 0 lies at x = 80.
        const Place below = GridPlace(drawn + 5 - drawn % 5, 5, 180, 120);
        places.emplace_back(choice, Place{below.x + 60, below.y});
        BoxView(choice, places.back().second, 30, 30, 12, "ChoicePointView");
        places.emplace_back(junction, Place{below.x - 60, below.y});
        BoxView(junction, places.back().second, 16, 16, 14);
        places.emplace_back(final, Place{below.x + 240, below.y});
        BoxView(final, places.back().second, 24, 24, 11);
        // Gives null for a vertex that is not shown. The pointer leads into `places`, so nothing
        // may be added to that list once lines are being drawn.
        auto at = [&](const std::string& vertex) -> const Place* {
            for (const auto& [id, place] : places)
                if (id == vertex)
                    return &place;
            return nullptr;
        };
        // A line needs both ends in the diagram. With 50 states and 10 drawn, transitions 0 to 9
        // appear, 10 to 50 do not, and 51 to 53 between the choice, junction, final state and
        // state 0 do.
        for (int t = 0; t < transitions; ++t)
            if (at(source(t)) && at(target(t)))
                LineView(transition(t), *at(source(t)), *at(target(t)));
        json_.EndArray();
        End();
        End();
    }

    // Places classes, capsules, protocols and notes one after another on a single grid of eight
    // columns, with the generalizations as lines between neighbouring classes.
    void ClassDiagram(int p) {
        BeginDiagram({}, PackageId(p) + "-cd", "ClassDiagram", "Overview");
        json_.Bool("IsUseCaseDiagram", false);
        json_.Text("DiagramProxy::GetDocumentation", "Every class of the package.");
        json_.BeginArray("GetItemViews");
        const int columns = 8;
        for (int c = 0; c < shape_.classes; ++c)
            BoxView(ClassId(p * shape_.classes + c), GridPlace(c, columns, 180, 140), 140, 80, 200);
        // Starts at 1 because class 0 never derives, which also keeps c - 1 in range. The line
        // refers to the generalization object that Class() writes.
        for (int c = 1; c < shape_.classes; ++c) {
            if (!Derives(c))
                continue;
            Place from = GridPlace(c, columns, 180, 140), to = GridPlace(c - 1, columns, 180, 140);
            LineView(ClassId(p * shape_.classes + c) + "-g", from, to);
        }
        // Continues the grid after the last class: with 10 classes the first capsule takes index
        // 10, which is column 2 of row 1.
        int next = shape_.classes;
        for (int k = 0; k < shape_.capsules; ++k)
            BoxView(CapsuleId(p, k), GridPlace(next++, columns, 180, 140), 140, 80, 200);
        for (int k = 0; k < shape_.protocols; ++k)
            BoxView(ProtocolId(p, k), GridPlace(next++, columns, 180, 140), 140, 80, 200);
        // A plain note with neither element nor linked diagram; `next` is not advanced, so the
        // linked notes take the place after it.
        BoxView({}, GridPlace(next, columns, 180, 140), 140, 50, 5, "NoteView");
        const int every = shape_.stateMachineEvery;
        // Without this test the notes would link to a diagram that no class of the package has,
        // since a group larger than the package gives no state machine.
        if (every > 0 && every <= shape_.classes) {
            const std::string linked = ClassId(p * shape_.classes + every - 1) + "-sm-diagram";
            // All linked notes take the same grid place and the same target, so their number
            // affects the count of views but not the size of the diagram.
            for (int n = 0; n < shape_.linkedNotes; ++n)
                BoxView({}, GridPlace(next + 1, columns, 180, 140), 140, 50, 5, "NoteView", linked);
        }
        json_.EndArray();
        End();
    }

    // A classifier of an array: public, in C++.
    void BeginClassifier(const std::string& id, std::string_view type, const std::string& name) {
        // Leaves the object open; classes, capsules and protocols then add their own values and
        // close it.
        BeginNamed({}, id, type, name);
        json_.Enum("GetExportControl", 0, "Public");
        json_.Text("GetLanguage", "C++");
    }

    // A capsule has one attribute and one operation whatever the shape says for classes. Its
    // structure holds a port, a connector and, except in the very first capsule, a part.
    void Capsule(int p, int k) {
        const std::string id = CapsuleId(p, k);
        BeginClassifier(id, "Capsule", std::string(random_.Pick(kNouns)) + "Capsule" + std::to_string(p));
        Documentation("capsule");
        Members(id, 1, 1);
        const std::string structure = id + "-struct", port = id + "-port", role = id + "-role",
                          connector = id + "-conn";
        BeginNamed("GetStructure", structure, "CapsuleStructure", "Structure");
        json_.BeginArray("GetPorts");
        BeginNamed({}, port, "Port", "control");
        json_.Text("GetProtocol", ProtocolId(p, 0 % std::max(1, shape_.protocols)));
        json_.Text("GetMultiplicity", "1");
        End();
        json_.EndArray();
        json_.BeginArray("GetClassifierRoles");
        const bool hasPart = p > 0 || k > 0;
        if (hasPart) {
            BeginNamed({}, role, "CapsuleRole", "part");
            // The part is the previous capsule of the package, or for capsule 0 the first capsule
            // of the package before. Each reference goes back, so capsules never contain each
            // other in a circle: p2-cap1 holds p2-cap0, which holds p1-cap0, which holds p0-cap0.
            json_.Text("GetClassifier", k > 0 ? CapsuleId(p, k - 1) : CapsuleId(p - 1, 0));
            json_.Text("GetMultiplicity", "1");
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetConnectors");
        BeginNamed({}, connector, "Connector", "wire");
        End();
        json_.EndArray();
        BeginDiagram("GetCollaborationDiagram", id + "-structure", "CollaborationDiagram", "Structure");
        json_.Text("GetParent", id);
        json_.BeginArray("GetItemViews");
        // The frame of the capsule, a view with no element. It is 500 wide around x = 300, so its
        // left edge is at 50, where the port is centred.
        BoxView({}, {300, 200}, 500, 320, 1);
        if (hasPart)
            BoxView(role, {300, 150}, 120, 60, 200);
        BoxView(port, {50, 150}, 16, 16, 20);
        // Runs from the right edge of the port, 50 + 8, to the left edge of the part, 300 - 60. It
        // must be adjusted when those boxes move or change size.
        LineView(connector, {58, 150}, {240, 150});
        json_.EndArray();
        End();
        End();
        // The same id that Protocol() gives the incoming signal of the package's first protocol,
        // hence the test below that a protocol exists. A shape with no states gives capsules no
        // machine, whereas StateMachine() itself would raise the number to 1.
        const std::string signal = ProtocolId(p, 0) + "-in";
        if (shape_.protocols > 0 && shape_.states > 0)
            StateMachine(id, &port, &signal);
        End();
    }

    // Two instances and their messages, with the sequence diagram.
    void Interaction(const std::string& id, const std::vector<std::string>& actions, bool environment,
                     const std::string& role) {
        // Messages run back and forth between two instances, one for each entry of `actions`,
        // whose text is written as the type of the action. `role` may be empty, which leaves both
        // instances without classifier roles.
        BeginNamed({}, id, "Interaction", "Scenario");
        const std::string a = id + "-i0", b = id + "-i1";
        auto end = [&](std::size_t m, bool sender) { return id + "-m" + std::to_string(m) + (sender ? "-s" : "-r"); };
        // Even messages go from the first instance to the second, odd ones back. For message 1 the
        // sender is the second instance and the receiver the first.
        auto instanceOf = [&](std::size_t m, bool sender) { return (m % 2 == 0) == sender ? a : b; };
        // Each message adds one end to each instance, sender or receiver, in message order. The
        // end objects follow with the messages and use the same ids.
        auto contained = [&](const std::string& instance) {
            std::vector<std::string> ends;
            for (std::size_t m = 0; m < actions.size(); ++m)
                for (bool sender : {true, false})
                    if (instanceOf(m, sender) == instance)
                        ends.push_back(end(m, sender));
            return ends;
        };
        json_.BeginArray("GetInstances");
        for (const std::string& instance : {a, b}) {
            // With `environment` set, the first instance stands for the surroundings: it changes
            // type and name and gets no role, while the second keeps the role.
            const bool outside = environment && instance == a;
            BeginNamed({}, instance, outside ? "Environment" : "InteractionInstance",
                       outside ? "Environment" : "worker");
            json_.Ids("GetClassifierRoles", role.empty() || outside ? std::vector<std::string>{}
                                                                     : std::vector<std::string>{role});
            json_.Ids("GetContainedMessages", contained(instance));
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetMessages");
        for (std::size_t m = 0; m < actions.size(); ++m) {
            const std::string message = id + "-m" + std::to_string(m);
            BeginNamed({}, message, "Message", std::string(kVerbs[m % std::size(kVerbs)]));
            Begin("GetAction", message + "-action", actions[m]);
            // A coregion has no time of its own. The action types without a branch below get the
            // time and nothing more.
            if (actions[m] != "Coregion")
                json_.Text("GetTime", Id("t", static_cast<long>(m)));
            if (actions[m] == "SendAction") {
                json_.Enum("GetSendKind", 1, "Asynchronous");
                json_.Text("GetSignal", "request");
                json_.Ids("GetArguments", {"1"});
            } else if (actions[m] == "CallAction" || actions[m] == "CreateAction") {
                json_.Text("GetOperation", "run()");
            } else if (actions[m] == "ReplyAction") {
                json_.Text("GetSignal", "done");
            } else if (actions[m] == "UninterpretedAction") {
                json_.Text("GetCode", "wait();");
            } else if (actions[m] == "Coregion") {
                // Groups the sending of message 0 and the receipt of message 1, both on the first
                // instance. The indexes are fixed, so a list with a coregion needs at least two
                // messages.
                json_.Ids("GetContainedMessages", {end(0, true), end(1, false)});
            }
            End();
            for (bool sender : {true, false}) {
                Begin(sender ? "GetSenderEnd" : "GetReceiverEnd", end(m, sender), "MessageEnd");
                json_.Text("GetInstance", instanceOf(m, sender));
                End();
            }
            // Names the message before as the activator, so the messages form one chain; message 0
            // starts it and has none.
            if (m > 0)
                json_.Text("GetActivator", id + "-m" + std::to_string(m - 1));
            End();
        }
        json_.EndArray();
        BeginDiagram("GetSequenceDiagram", id + "-sqd", "SequenceDiagram", "Scenario");
        json_.BeginArray("GetItemViews");
        BoxView(a, {100, 40}, 120, 40, 40);
        BoxView(b, {300, 40}, 120, 40, 40);
        for (std::size_t m = 0; m < actions.size(); ++m) {
            // Each message lies 30 below the one before: message 3 is at 100 + 90 = 190. The ends
            // sit at x = 100 and 300, under the middles of the two instance boxes.
            const int y = 100 + 30 * static_cast<int>(m);
            const bool forward = m % 2 == 0;
            LineView(id + "-m" + std::to_string(m), {forward ? 100 : 300, y}, {forward ? 300 : 100, y});
        }
        json_.EndArray();
        End();
        End();
    }

    void Protocol(int p, int k) {
        const std::string id = ProtocolId(p, k);
        BeginClassifier(id, "Protocol", std::string(random_.Pick(kNouns)) + "Protocol" + std::to_string(p));
        Documentation("protocol");
        for (const char* key : {"GetInSignals", "GetOutSignals"}) {
            json_.BeginArray(key);
            const bool in = key[3] == 'I';
            BeginNamed({}, id + (in ? "-in" : "-out"), "Signal", in ? "request" : "done");
            if (in)
                json_.Text("GetDataClass", ClassId(p * shape_.classes));
            End();
            json_.EndArray();
        }
        json_.BeginArray("GetInteractions");
        Interaction(id + "-int", {"SendAction", "ReplyAction"}, false, {});
        json_.EndArray();
        End();
    }

    // An activity of the use case: initial, an activity with its action, a decision, a
    // synchronization and a final state in one swim lane, with an object flow and the diagram.
    void AnalysisStateMachine(const std::string& id) {
        BeginNamed({}, id, "AnalysisStateMachine", "Flow");
        json_.Text("AnalysisStateMachineProxy::GetDocumentation", "How the use case runs.");
        const std::string lane = id + "-lane", start = id + "-start", act = id + "-act", decide = id + "-dec",
                          sync = id + "-sync", stop = id + "-stop", object = id + "-obj";
        // The order is the flow itself: transition i leads from vertex i to vertex i + 1, and
        // positions in the diagram follow the same index. A new vertex also needs its call of
        // `vertex` below.
        const std::vector<std::string> vertices = {start, act, decide, sync, stop};
        auto transition = [&](std::size_t i) { return id + "-at" + std::to_string(i); };
        auto transitions = [&](std::size_t i) {
            // Vertex i leaves by transition i (written there) and is reached by transition i-1.
            std::vector<std::string> ids;
            if (i > 0)
                ids.push_back(transition(i - 1));
            return ids;
        };
        // Writes the transition object into the array that `vertex` has open. The last vertex
        // leaves nothing, and i + 1 stays within the list.
        auto leaving = [&](std::size_t i) {
            if (i + 1 >= vertices.size())
                return;
            BeginNamed({}, transition(i), "AnalysisStateTransition", i == 2 ? "ok" : "");
            json_.Text("GetSupplier", vertices[i + 1]);
            // The transition out of the activity is the one with a trigger, a guard and an action.
            if (i == 1) {
                Begin("GetTrigger", transition(i) + "-trg", "AnalysisTrigger");
                json_.Text("GetEventName", "finished");
                json_.Text("GetEventArguments", "");
                json_.Text("GetGuardCondition", "ok");
                End();
                BeginNamed("GetAction", transition(i) + "-act", "AnalysisAction", "notify");
                End();
            }
            End();
        };
        auto vertex = [&](std::size_t i, std::string_view type, std::string_view name) {
            BeginNamed({}, vertices[i], type, name);
            if (type == "AnalysisState" || type == "AnalysisActivityState") {
                // The kind follows from the position: the first vertex is initial (1), the last
                // final (0), others normal (2). Number and text are chosen by the same tests and
                // must be kept in agreement.
                json_.Enum("GetStateKind", i == 0 ? 1 : i + 1 == vertices.size() ? 0 : 2,
                           i == 0 ? "vkAnalysisInitial" : i + 1 == vertices.size() ? "vkAnalysisFinal"
                                                                                    : "vkAnalysisNormal");
                json_.Null("GetParentState");
            }
            json_.Ids("GetSwimLanes", {lane});
            json_.BeginArray("GetTransitions");
            for (const std::string& reaching : transitions(i))
                json_.Item(reaching);
            leaving(i);
            json_.EndArray();
            if (type == "AnalysisActivityState") {
                json_.BeginArray("GetDoActions");
                BeginNamed({}, vertices[i] + "-do", "AnalysisAction", "work");
                End();
                json_.EndArray();
                // A reference by id; the flow object itself is written under the lane's object
                // further down.
                json_.Ids("GetObjectFlows", {object + "-flow"});
            }
            End();
        };
        // Each of the five vertices is written once, in the array that suits its type, and takes
        // its leaving transition with it. Hence indexes 0, 1 and 4 here and 2 and 3 under
        // decisions and synchronizations; the lists between them hold ids.
        json_.BeginArray("GetAllStates");
        vertex(0, "AnalysisState", "Begin");
        vertex(1, "AnalysisActivityState", "Work");
        vertex(4, "AnalysisState", "End");
        json_.EndArray();
        json_.Ids("GetStates", {start, stop});
        json_.BeginArray("GetActivities");
        json_.Item(act);
        json_.EndArray();
        json_.BeginArray("GetDecisions");
        vertex(2, "AnalysisDecision", "Check");
        json_.EndArray();
        json_.BeginArray("GetSynchronizations");
        vertex(3, "AnalysisSynchronization", "Join");
        json_.EndArray();
        json_.BeginArray("GetSwimLanes");
        BeginNamed({}, lane, "AnalysisSwimLane", "Operator");
        End();
        json_.EndArray();
        json_.BeginArray("GetObjects");
        BeginNamed({}, object, "AnalysisObject", "Order");
        json_.BeginArray("GetObjectFlows");
        BeginNamed({}, object + "-flow", "AnalysisObjectFlow", "produces");
        End();
        json_.EndArray();
        End();
        json_.EndArray();
        json_.BeginArray("GetDiagrams");
        BeginDiagram({}, id + "-diagram", "AnalysisDiagram", "Flow");
        json_.Bool("IsActivityDiagram", true);
        json_.BeginArray("GetItemViews");
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Place at{60 + 160 * static_cast<int>(i), 60};
            if (i == 1)
                BoxView(vertices[i], at, 120, 50, 200, "AnalysisActivityStateView");
            else
                BoxView(vertices[i], at, 24, 24, i == 0 ? 10 : 11, "AnalysisStateView");
        }
        // From the right edge of a 24 wide box to the left edge of the next: the line for 0 runs
        // from 60 + 12 = 72 to 220 - 12 = 208.
        for (std::size_t i = 0; i + 1 < vertices.size(); ++i)
            LineView(transition(i), {72 + 160 * static_cast<int>(i), 60}, {48 + 160 * static_cast<int>(i + 1), 60});
        json_.EndArray();
        End();
        json_.EndArray();
        End();
    }

    // A use case holds one collaboration with its scenario, one activity flow and an analysis
    // model with no state machines in it; the flow belongs to the use case's own list.
    void UseCase(int p, int k) {
        const std::string id = PackageId(p) + "-uc" + std::to_string(k);
        BeginNamed({}, id, "UseCase", std::string("Operate ") + random_.Pick(kNouns) + " " + std::to_string(p));
        json_.Text("GetRank", std::to_string(k + 1));
        Documentation("use case");
        const std::string collaboration = id + "-collab", role = collaboration + "-role";
        json_.BeginArray("GetCollaborations");
        BeginNamed({}, collaboration, "Collaboration", "Realisation");
        json_.BeginArray("GetClassifierRoles");
        BeginNamed({}, role, "ClassifierRole", "user");
        json_.Text("GetClassifier", ClassId(p * shape_.classes));
        json_.Text("GetMultiplicity", "1");
        End();
        json_.EndArray();
        json_.BeginArray("GetAssociationRoles");
        // The test also guards the remainder below against a division by 0. Packages share the
        // associations in turn: with 5 associations, package 7 refers to "as2".
        if (!associations_.empty()) {
            BeginNamed({}, collaboration + "-arole", "AssociationRole", "uses");
            json_.Text("GetAssociation", Id("as", p % static_cast<long>(associations_.size())));
            json_.Text("GetMultiplicity", "1");
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetInteractions");
        // Nine action types, one message each, so a single scenario covers the branches of
        // Interaction(). The coregion comes eighth, well after the two messages it refers to.
        Interaction(collaboration + "-int",
                    {"SendAction", "CallAction", "ReturnAction", "CreateAction", "DestroyAction", "LocalState",
                     "UninterpretedAction", "Coregion", "TerminateAction"},
                    true, role);
        json_.EndArray();
        BeginDiagram("GetCollaborationDiagram", collaboration + "-diagram", "CollaborationDiagram", "Realisation");
        json_.BeginArray("GetItemViews");
        BoxView(role, {100, 80}, 100, 50, 200);
        json_.EndArray();
        End();
        End();
        json_.EndArray();
        json_.BeginArray("GetAnalysisStateMachines");
        AnalysisStateMachine(id + "-flow");
        json_.EndArray();
        Begin("GetAnalysisModel", id + "-am", "AnalysisModel", false);
        json_.Ids("GetStateMachines", {});
        End();
        End();
    }

    void ComponentView() {
        RootPackage("GetRootComponentPackage", "cpkg-root", "ComponentPackage", "Component View", "cpkg-top");
        json_.BeginArray("GetSubPackages");
        const int per = std::max(1, shape_.packagesPerComponentPackage);
        for (int cp = 0; cp < ComponentPackages(); ++cp) {
            // The half-open range of packages this group covers, cut at the end: with 23 packages
            // in groups of 10, group 2 covers 20 to 22.
            const int first = cp * per, last = std::min(shape_.packages, first + per);
            BeginNamed({}, Id("cpkg", cp), "ComponentPackage", Id("Subsystem", cp));
            json_.Bool("IsLoaded", true);
            json_.Bool("IsTopLevel", false);
            json_.Bool("PackageProxy::IsRootPackage", false);
            json_.Bool("ComponentPackageProxy::IsRootPackage", false);
            Documentation("component package");
            json_.BeginArray("GetComponents");
            // The first component of a group depends on nothing, so dependencies do not cross
            // component packages. The diagram below uses the same condition before it refers to
            // the "-dep" id.
            for (int p = first; p < last; ++p)
                Component(p, p > first);
            json_.EndArray();
            json_.BeginArray("GetComponentDiagrams");
            BeginDiagram({}, Id("cpkg", cp) + "-diagram", "ComponentDiagram", "Components");
            json_.BeginArray("GetItemViews");
            for (int p = first; p < last; ++p) {
                BoxView(ComponentId(p), GridPlace(p - first, 5, 220, 140), 160, 70, 200);
                if (p > first)
                    LineView(ComponentId(p) + "-dep", GridPlace(p - first, 5, 220, 140),
                             GridPlace(p - first - 1, 5, 220, 140));
            }
            RealizeView(cp, first, GridPlace(0, 5, 220, 140));
            json_.EndArray();
            End();
            json_.EndArray();
            End();
        }
        json_.EndArray();
        End();
    }

    // A realize relation drawn below the first component of a component package: the component
    // realizes the first class of its package.
    void RealizeView(int cp, int p, Place component) {
        // Built by hand because the relation is written inside the view as its model element,
        // whereas BoxView() and LineView() name an element that has its object elsewhere.
        Begin({}, {}, "ItemView", false);
        json_.Number("GetXPosition", component.x);
        json_.Number("GetYPosition", component.y + 80);
        json_.Number("GetWidth", 0);
        json_.Number("GetHeight", 90);
        json_.Number("GetKindCode", 30);
        BeginNamed("GetModelElement", Id("cpkg", cp) + "-realize", "RealizeRelation", "");
        json_.Text("GetClient", ComponentId(p));
        json_.Text("GetSupplier", ClassId(p * shape_.classes));
        End();
        json_.BeginArray("GetPoints");
        // From the bottom edge of the 70 high component box, y + 35, down by 90 to y + 125; the
        // position above is the midpoint, y + 80.
        for (Place point : {Place{component.x, component.y + 35}, Place{component.x, component.y + 125}}) {
            Begin({}, {}, "Point", false);
            json_.Number("GetX", point.x);
            json_.Number("GetY", point.y);
            End();
        }
        json_.EndArray();
        End();
    }

    // One component for each logical package, which it names as assigned along with the package's
    // classes and capsules.
    void Component(int p, bool dependsOnPrevious) {
        BeginNamed({}, ComponentId(p), "Component", std::string("Module") + std::to_string(p));
        json_.Text("GetStereotype", "executable");
        Documentation("component");
        std::vector<std::string> classes;
        for (int c = 0; c < shape_.classes; ++c)
            classes.push_back(ClassId(p * shape_.classes + c));
        json_.Ids("GetAssignedClasses", classes);
        // Extends the list already written as assigned classes: classifiers are the classes
        // followed by the capsules, so the order of these two steps matters.
        for (int k = 0; k < shape_.capsules; ++k)
            classes.push_back(CapsuleId(p, k));
        json_.Ids("GetAssignedClassifiers", classes);
        json_.Ids("GetAssignedLogicalPackages", {PackageId(p)});
        json_.BeginArray("GetProperties");
        Property("Layer", "application", "C++");
        json_.EndArray();
        json_.BeginArray("GetComponentDependencies");
        if (dependsOnPrevious) {
            BeginNamed({}, ComponentId(p) + "-dep", "ComponentDependency", "calls");
            json_.Text("GetSupplier", ComponentId(p - 1));
            End();
        }
        json_.EndArray();
        End();
    }

    // The empty last argument gives this root package a null parent, unlike the roots of the other
    // views. Nodes and devices are written in separate arrays and name each other by id.
    void DeploymentView() {
        RootPackage("GetRootDeploymentPackage", "dpkg-root", "DeploymentPackage", "Deployment View", {});
        const int per = std::max(1, shape_.packagesPerNode);
        auto device = [&](int n, int d) { return Id("node", n) + "-dev" + std::to_string(d); };
        json_.BeginArray("GetProcessors");
        for (int n = 0; n < Nodes(); ++n) {
            BeginNamed({}, Id("node", n), "Processor", Id("Board", n));
            Documentation("processor");
            json_.Text("GetCpu", "PPC604");
            json_.Text("GetOperatingSystem", "VxWorks 6.9");
            // The remainder keeps the last number between 2 and 251, so it stays valid for a large
            // plant; it repeats after 250 nodes.
            json_.Text("GetAddress", "10.0.0." + std::to_string(n % 250 + 2));
            json_.BeginArray("GetComponentInstances");
            // The packages of this node, cut at the end as in ComponentView(). The order restarts
            // at 1 on each node: with 20 to a node, package 20 is first on node 1.
            for (int p = n * per; p < std::min(shape_.packages, (n + 1) * per); ++p) {
                BeginNamed({}, ComponentId(p) + "-inst", "ComponentInstance", Id("instance", p));
                json_.Text("GetComponent", ComponentId(p));
                json_.Text("GetOperationMode", "normal");
                json_.Number("GetOrder", p - n * per + 1);
                End();
            }
            json_.EndArray();
            std::vector<std::string> devices;
            for (int d = 0; d < shape_.devicesPerNode; ++d)
                devices.push_back(device(n, d));
            json_.Ids("GetConnectedDevices", devices);
            // Boards form a line in which each names the next; the last one gets an empty list.
            json_.Ids("GetConnectedProcessors", n + 1 < Nodes() ? std::vector<std::string>{Id("node", n + 1)}
                                                                : std::vector<std::string>{});
            End();
        }
        json_.EndArray();
        json_.BeginArray("GetDevices");
        for (int n = 0; n < Nodes(); ++n)
            for (int d = 0; d < shape_.devicesPerNode; ++d) {
                BeginNamed({}, device(n, d), "Device", std::string(random_.Pick(kNouns)) + std::to_string(n));
                json_.Text("GetCharacteristics", "24 V");
                json_.Ids("GetConnectedProcessors", {Id("node", n)});
                json_.Ids("GetConnectedDevices", {});
                End();
            }
        json_.EndArray();
        json_.BeginArray("GetDeploymentDiagrams");
        BeginDiagram({}, "dpkg-diagram", "DeploymentDiagram", "Plant Network");
        json_.BeginArray("GetItemViews");
        // One column for the board and one for each device, so a node fills exactly one row. With
        // 3 devices, node 2 starts at index 8, column 0 of row 2, and its device 1 is at index 10.
        const int columns = 1 + shape_.devicesPerNode;
        for (int n = 0; n < Nodes(); ++n) {
            const Place board = GridPlace(n * columns, columns, 200, 140);
            BoxView(Id("node", n), board, 160, 80, 200);
            for (int d = 0; d < shape_.devicesPerNode; ++d) {
                const Place at = GridPlace(n * columns + d + 1, columns, 200, 140);
                BoxView(device(n, d), at, 140, 60, 200);
            }
        }
        json_.EndArray();
        End();
        json_.EndArray();
        End();
    }

    // A reference, not a copy: the shape must outlive the generator, which holds here because
    // WriteGeneratedModel() uses the generator within one expression.
    const ModelShape& shape_;
    JsonWriter json_;
    Random random_;
    ModelCounts counts_;
    std::vector<Relation> associations_;
    std::vector<Relation> dependencies_;
};

} // namespace

// A new generator for each call, so equal shapes start from the same random state. The counts tell
// what was generated and do not depend on the state of the stream, which the caller can check
// afterwards.
ModelCounts WriteGeneratedModel(const ModelShape& shape, std::ostream& out) {
    return Generator(shape, out).Write();
}

} // namespace simhost
