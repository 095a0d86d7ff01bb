#include "testsupport/HostileModels.h"

#include "testsupport/ExpectedPages.h"

#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/TextAids.h"

#include "HostTypeTable.h"
#include "SimHost.h"
#include "hostmodel/HostOperationTable.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {
namespace {

using Json = nlohmann::ordered_json;

// ---- Drawing ----

// Numbers from the seed by a mapping of our own over the 64-bit Mersenne twister, whose output the
// standard fixes (its distributions it does not).
class Draw {
public:
    explicit Draw(std::uint64_t seed) : engine_(seed) {}
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

private:
    std::mt19937_64 engine_;
};

// The site's own files and folders, and the viewer's.
const std::vector<std::string> kSiteNames = {
    "index.html", "frames.html",  "contents.html", "root.html", "proj.htm",
    "proj.txt",   "contents.cnt", "documents",     "webviewer", "unsupport.html",
    "intro.html", "browser.jar",  "win3bmp.jar",   "looseends", "Documents",
    "INDEX.HTML", "contents",     "proj",          "class.gif", "folder_closed.gif"};
const std::vector<std::string> kSchemes = {
    "http:", "javascript:x",  "C:",     "c:\\x",   "mailto:a",
    "file:", "Logical::View", "http:x", "data:,x", "javascript:(top.x=1)"};
const std::vector<std::string> kPercent = {"%2e%2e", "a%20b", "%2F", "%5C",  "%",
                                           "%zz",    "100%",  "%2e", "a%2fb"};
const std::vector<std::string> kPaths = {"/",
                                         "\\",
                                         "..",
                                         ".",
                                         "a/b",
                                         "a\\b",
                                         "::",
                                         "(",
                                         ")",
                                         "\\(",
                                         "a(b)",
                                         "../x",
                                         "..\\..\\x",
                                         "a/../b",
                                         "/../../../../canary/pwned",
                                         "../../../../canary/pwned"};
const std::vector<std::string> kBlanks = {"", " ", "_", "  ", "\t"};
const std::vector<std::string> kSuffixes = {"~0123abcd", "-2", "~1", "_2", "-1", "~abcdef01"};

std::string CaseFlipped(const std::string& text, Draw& draw) {
    std::string flipped = text;
    const bool upper = draw.Chance(50);
    for (char& c : flipped)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    if (flipped == text) // all of one case already: the other way, or the first letter alone
        for (char& c : flipped)
            c = static_cast<char>(upper ? std::tolower(static_cast<unsigned char>(c))
                                        : std::toupper(static_cast<unsigned char>(c)));
    return flipped;
}

// The text with its blanks moved: doubled, dropped, or one put at an end.
std::string BlankMoved(const std::string& text, Draw& draw) {
    const std::size_t blank = text.find(' ');
    switch (draw.Below(3)) {
    case 0:
        return blank == std::string::npos ? text + " "
                                          : text.substr(0, blank) + "  " + text.substr(blank + 1);
    case 1:
        if (blank != std::string::npos) {
            std::string joined = text;
            std::erase(joined, ' ');
            return joined;
        }
        return " " + text;
    default:
        return " " + text + " ";
    }
}

// A long text: ASCII, or characters of two to four bytes, some 200 to 320 bytes in all.
std::string LongText(const std::string& like, Draw& draw) {
    static const std::vector<std::string> kPieces = {"x", "\xE4\xBF\xA1" /* a CJK character */,
                                                     "\xC3\xA9" /* e acute */,
                                                     "\xF0\x9F\x9A\xA6" /* an emoji */};
    const std::string piece = draw.Pick(kPieces);
    std::string text = like.empty() ? "n" : like;
    const std::size_t length = 200 + draw.Below(121);
    // An odd start, so that a cut at a round number of bytes may fall inside a character.
    text += std::string(draw.Below(3), 'y');
    while (text.size() < length)
        text += piece;
    return text;
}

// A hostile text, some shapes of it made from the text it replaces.
std::string HostileText(const std::string& like, Draw& draw) {
    switch (draw.Below(12)) {
    case 0:
        return draw.Pick(kSiteNames);
    case 1:
        return draw.Pick(kSchemes);
    case 2:
        return draw.Pick(kPercent);
    case 3:
        return draw.Pick(kPaths);
    case 4:
        return "View documentation";
    case 5:
        return draw.Pick(kBlanks);
    case 6:
        return LongText(like, draw);
    case 7:
        return CaseFlipped(like, draw);
    case 8:
        return BlankMoved(like, draw);
    case 9:
        return like + draw.Pick(kSuffixes);
    case 10:
        return like + draw.Pick(std::vector<std::string>{"\xE2\x82\xAC" /* the euro sign */,
                                                         "\xC5\x92" /* OE */, "\xC5\xBE" /* z caron */,
                                                         "\xE4\xBF\xA1" /* a CJK character */});
    default:
        return like + draw.Pick(kPaths) + like;
    }
}

// A text as a change's line shows it: quoted, control characters escaped, a long one cut.
std::string Shown(const std::string& text) {
    const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (quoted.size() <= 64)
        return quoted;
    return quoted.substr(0, 32) + "..." + quoted.substr(quoted.size() - 12) + " (" +
           std::to_string(text.size()) + " bytes)";
}

// ---- The model and its elements ----

const simhost::HostTypeTable& Types() {
    static const std::shared_ptr<const simhost::HostTypeTable> table = simhost::HostTypeTable::Standard();
    return *table;
}

bool Answers(const simhost::HostType& type, const std::string& key) {
    try {
        type.KeyDispid(key);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// An element of the model file: an object with a type of the host's elements.
struct Element {
    Json* object = nullptr;
    const simhost::HostType* type = nullptr;
    Json* array = nullptr;     // the collection that holds it inline, or null
    std::size_t owner = kNone; // the element it is nested in
    std::string key;           // the owner's key that holds it
    int depth = 0;             // objects deep in the file
};

// A collection of the model file: an array of elements or their ids that an element holds.
struct Collection {
    Json* array = nullptr;
    std::size_t owner = kNone;
    std::string key;
};

class Model {
public:
    Model(Json root, std::string base) : root_(std::move(root)), base_(std::move(base)) { Index(); }

    Json& Root() { return root_; }
    const std::string& Base() const { return base_; }
    std::vector<Element>& Elements() { return elements_; }
    std::vector<Collection>& Collections() { return collections_; }

    void Index() {
        elements_.clear();
        collections_.clear();
        byId_.clear();
        Visit(root_["application"], kNone, "application", nullptr, 1);
    }

    std::size_t ById(const std::string& id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? kNone : it->second;
    }

    // The elements of the host types that answer the key (GetName, GetUniqueId).
    std::vector<std::size_t> Answering(const std::string& key,
                                       const std::set<std::string>& exceptTypes = {}) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (!exceptTypes.count(elements_[i].type->name) && Answers(*elements_[i].type, key))
                found.push_back(i);
        return found;
    }

    std::vector<std::size_t> OfType(const std::string& typeName) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (elements_[i].type->IsA(typeName))
                found.push_back(i);
        return found;
    }

    // The elements held inline in the same collection as the element, itself left out.
    std::vector<std::size_t> Siblings(std::size_t element) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (i != element && elements_[i].array && elements_[i].array == elements_[element].array)
                found.push_back(i);
        return found;
    }

    // The nearest package the element is nested in (itself not counted); kNone at the top.
    std::size_t PackageOf(std::size_t element) {
        for (std::size_t at = elements_[element].owner; at != kNone; at = elements_[at].owner)
            if (elements_[at].type->IsA("Package"))
                return at;
        return kNone;
    }

    std::string NameOf(std::size_t element) {
        const Json& object = *elements_[element].object;
        const auto name = object.find("GetName");
        return name != object.end() && name->is_string() ? name->get<std::string>() : std::string();
    }
    // Gives the element's key the text. A new key moves the values of the object in memory, as a
    // new id does (see IdOf).
    void Set(std::size_t element, const std::string& key, const std::string& text) {
        Json& object = *elements_[element].object;
        const bool fresh = !object.contains(key);
        object[key] = text;
        if (fresh)
            Index();
    }
    // The host id the element answers: the one the file gives, else its id.
    std::string HostIdOf(std::size_t element) {
        const Json& object = *elements_[element].object;
        if (object.contains("GetUniqueId") && object["GetUniqueId"].is_string())
            return object["GetUniqueId"];
        return object.contains("id") && object["id"].is_string() ? object["id"].get<std::string>() : "";
    }
    // The element's id in the file, given it one where it has none. A new id moves the values of
    // the object in memory: the index is made again (its elements and collections stay in order),
    // and pointers taken before are void.
    std::string IdOf(std::size_t element) {
        Json& object = *elements_[element].object;
        if (object.contains("id"))
            return object["id"];
        const std::string id = "hostile-" + std::to_string(++madeIds_);
        object["id"] = id;
        Index();
        return id;
    }

    // The element as a change's line names it.
    std::string Named(std::size_t element) {
        const Json& object = *elements_[element].object;
        std::string named = "the " + elements_[element].type->name;
        if (object.contains("GetName") && object["GetName"].is_string())
            named += " " + Shown(object["GetName"]);
        if (object.contains("id"))
            named += " (" + object["id"].get<std::string>() + ")";
        return named;
    }

private:
    void Visit(Json& value, std::size_t owner, const std::string& key, Json* array, int depth) {
        if (value.is_array()) {
            collections_.push_back({&value, owner, key});
            for (Json& item : value)
                Visit(item, owner, key, &value, depth);
            return;
        }
        if (!value.is_object() || !value.contains("type") || !value["type"].is_string())
            return;
        const simhost::HostType* type = Types().Find(value["type"].get<std::string>());
        if (!type)
            return;
        if (type->kind != simhost::ObjectKind::kElement) {
            if (value.contains("items"))
                Visit(value["items"], owner, key, nullptr, depth + 1);
            return;
        }
        const std::size_t self = elements_.size();
        elements_.push_back({&value, type, array, owner, key, depth});
        if (value.contains("id") && value["id"].is_string())
            byId_[value["id"].get<std::string>()] = self;
        for (auto& [member, inner] : value.items())
            if (member != "id" && member != "type" && member != "fail")
                Visit(inner, self, member, nullptr, depth + 1);
    }

    Json root_;
    std::string base_;
    std::vector<Element> elements_;
    std::vector<Collection> collections_;
    std::map<std::string, std::size_t> byId_;
    int madeIds_ = 0;
};

// ---- The changes ----

// The types whose names and ids a change leaves alone: the host finds the add-in by its name.
const std::set<std::string> kKeepName = {"AddIn", "AddInManager", "Application"};

// What a change did, one line each; none when it found nothing to change.
using Change = std::function<std::vector<std::string>(Model&, Draw&, HostileModel&)>;

std::vector<std::size_t> Named(Model& model) {
    return model.Answering("GetName", kKeepName);
}
std::vector<std::size_t> WithHostIds(Model& model) {
    return model.Answering("GetUniqueId", kKeepName);
}

// The named elements with at least `count` siblings in their collection.
std::vector<std::size_t> WithSiblings(Model& model, std::size_t count) {
    std::vector<std::size_t> found;
    for (const std::size_t element : Named(model))
        if (model.Siblings(element).size() >= count)
            found.push_back(element);
    return found;
}

// A few of the elements given texts for the key, each drawn by textOf(element) once the element is
// drawn, and told as the element, `told` and the text.
std::vector<std::string> TextsForSome(Model& model, Draw& draw, const std::vector<std::size_t>& elements,
                                      const char* key, const std::function<std::string(std::size_t)>& textOf,
                                      const char* told) {
    std::vector<std::string> done;
    for (std::size_t n = 1 + draw.Below(3); n > 0 && !elements.empty(); --n) {
        const std::size_t element = draw.Pick(elements);
        const std::string text = textOf(element);
        done.push_back(model.Named(element) + told + Shown(text));
        model.Set(element, key, text);
    }
    return done;
}

// A few of the elements given hostile texts for the key, each drawn from what the element has.
std::vector<std::string> HostileTextsForSome(Model& model, Draw& draw,
                                             const std::vector<std::size_t>& elements, const char* key,
                                             std::string (Model::*textOf)(std::size_t), const char* told) {
    return TextsForSome(
        model, draw, elements, key,
        [&](std::size_t element) { return HostileText((model.*textOf)(element), draw); }, told);
}

// A few elements renamed.
std::vector<std::string> RenameSome(Model& model, Draw& draw, HostileModel&) {
    return HostileTextsForSome(model, draw, Named(model), "GetName", &Model::NameOf, " named ");
}

// A few elements given host ids.
std::vector<std::string> HostIdSome(Model& model, Draw& draw, HostileModel&) {
    return HostileTextsForSome(model, draw, WithHostIds(model), "GetUniqueId", &Model::HostIdOf,
                               " given the host id ");
}

// Host ids that climb out of a folder or make one, mostly of diagrams.
std::vector<std::string> PathHostIds(Model& model, Draw& draw, HostileModel&) {
    static const std::vector<std::string> kClimbing = {"/../../../../canary/pwned",
                                                       "../../../../canary/pwned",
                                                       "..\\..\\..\\..\\canary\\pwned",
                                                       "a/b",
                                                       "/",
                                                       "..",
                                                       "a\\b",
                                                       "%2e%2e/%2e%2e/x"};
    std::vector<std::size_t> elements = model.OfType("Diagram");
    if (elements.empty() || draw.Chance(30))
        elements = WithHostIds(model);
    return TextsForSome(
        model, draw, elements, "GetUniqueId", [&](std::size_t) { return draw.Pick(kClimbing); },
        " given the host id ");
}

// Two elements of one collection, the second made from the first by `make` in name, host id or both.
std::vector<std::string> Twins(Model& model, Draw& draw, const std::string& what,
                               const std::function<std::string(const std::string&)>& make) {
    const std::vector<std::size_t> candidates = WithSiblings(model, 1);
    if (candidates.empty())
        return {};
    const std::size_t first = draw.Pick(candidates);
    const std::vector<std::size_t> siblings = model.Siblings(first);
    const std::size_t second = draw.Pick(siblings);
    std::vector<std::string> done;
    const unsigned which = static_cast<unsigned>(draw.Below(3)); // name, host id, both
    if (which != 1) {
        const std::string text = make(model.NameOf(first));
        done.push_back(model.Named(second) + " named " + Shown(text) + ", " + what + " of " +
                       model.Named(first));
        model.Set(second, "GetName", text);
    }
    if (which != 0 && Answers(*model.Elements()[second].type, "GetUniqueId")) {
        const std::string text = make(model.HostIdOf(first));
        done.push_back(model.Named(second) + " given the host id " + Shown(text) + ", " + what + " of " +
                       Shown(model.HostIdOf(first)));
        model.Set(second, "GetUniqueId", text);
    }
    return done;
}

std::vector<std::string> CaseTwins(Model& model, Draw& draw, HostileModel&) {
    return Twins(model, draw, "a case twin",
                 [&](const std::string& text) { return CaseFlipped(text, draw); });
}

std::vector<std::string> BlankTwins(Model& model, Draw& draw, HostileModel&) {
    return Twins(model, draw, "a blank twin",
                 [&](const std::string& text) { return BlankMoved(text, draw); });
}

// Three siblings: a name or host id, its case twin, and the same with a forged suffix, so that a
// suffix a site gives one of the twins is taken already.
std::vector<std::string> ForgedSuffixes(Model& model, Draw& draw, HostileModel&) {
    const std::vector<std::size_t> candidates = WithSiblings(model, 2);
    if (candidates.empty())
        return {};
    const std::size_t first = draw.Pick(candidates);
    const std::vector<std::size_t> siblings = model.Siblings(first);
    const std::size_t at = draw.Below(siblings.size());
    const std::size_t second = siblings[at];
    const std::size_t third = siblings[(at + 1 + draw.Below(siblings.size() - 1)) % siblings.size()];
    bool hostIds = draw.Chance(50);
    for (const std::size_t element : {first, second, third})
        hostIds = hostIds && Answers(*model.Elements()[element].type, "GetUniqueId");
    const std::string key = hostIds ? "GetUniqueId" : "GetName";
    const std::string given = hostIds ? " given the host id " : " named ";
    const std::string base = hostIds ? model.HostIdOf(first) : model.NameOf(first);
    const std::string twin = CaseFlipped(base, draw);
    const std::string forged = (draw.Chance(50) ? base : twin) + draw.Pick(kSuffixes);
    std::vector<std::string> done = {model.Named(second) + given + Shown(twin) + ", a case twin of " +
                                         Shown(base),
                                     model.Named(third) + given + Shown(forged)};
    model.Set(second, key, twin);
    model.Set(third, key, forged);
    return done;
}

// Two siblings whose names or host ids share their first 200 bytes or more.
std::vector<std::string> LongCut(Model& model, Draw& draw, HostileModel&) {
    const std::vector<std::size_t> candidates = WithSiblings(model, 1);
    if (candidates.empty())
        return {};
    const std::size_t first = draw.Pick(candidates);
    const std::size_t second = draw.Pick(model.Siblings(first));
    const std::string common = LongText(draw.Chance(50) ? "" : model.NameOf(first), draw);
    const bool hostIds = draw.Chance(50) && Answers(*model.Elements()[first].type, "GetUniqueId") &&
                         Answers(*model.Elements()[second].type, "GetUniqueId");
    const std::string key = hostIds ? "GetUniqueId" : "GetName";
    const std::string given = hostIds ? " given the host id " : " named ";
    std::vector<std::string> done = {model.Named(first) + given + Shown(common + "a"),
                                     model.Named(second) + given + Shown(common + "b")};
    model.Set(first, key, common + "a");
    model.Set(second, key, common + "b");
    return done;
}

// Root packages named alike: twins by case or by blanks, "" and "_", or the site's own names.
std::vector<std::string> RootTwins(Model& model, Draw& draw, HostileModel&) {
    std::vector<std::size_t> roots;
    for (const std::string key : {"GetFirstRootLogicalPackage", "GetSecondRootLogicalPackage",
                                  "GetRootComponentPackage", "GetRootDeploymentPackage"})
        for (std::size_t i = 0; i < model.Elements().size(); ++i)
            if (model.Elements()[i].key == key && model.Elements()[i].type->IsA("Package"))
                roots.push_back(i);
    if (roots.size() < 2)
        return {};
    const std::size_t at = draw.Below(roots.size());
    const std::size_t first = roots[at];
    const std::size_t second = roots[(at + 1 + draw.Below(roots.size() - 1)) % roots.size()];
    std::string a = model.NameOf(first), b;
    switch (draw.Below(5)) {
    case 0:
        b = CaseFlipped(a, draw);
        break;
    case 1:
        b = BlankMoved(a, draw);
        break;
    case 2:
        a = "";
        b = "_";
        break;
    case 3:
        a = draw.Pick(kSiteNames);
        b = draw.Pick(kSiteNames);
        break;
    default:
        a = draw.Pick(kSchemes);
        b = draw.Pick(kPercent);
        break;
    }
    std::vector<std::string> done = {model.Named(first) + " named " + Shown(a),
                                     model.Named(second) + " named " + Shown(b)};
    model.Set(first, "GetName", a);
    model.Set(second, "GetName", b);
    return done;
}

// Two elements of one package whose pages meet once the prefix of the one's kind is joined to its
// host id: ("uc", "d" + "x") and ("ucd", "x"); of kinds with one prefix, one host id.
std::vector<std::string> PrefixMoved(Model& model, Draw& draw, HostileModel&) {
    struct Pair {
        const char* shorter;
        const char* longer;
        const char* moved;
    };
    static const std::vector<Pair> kPairs = {
        {"UseCase", "ClassDiagram", "d"},
        {"Association", "AssociationEnd", "ocend"},
        {"Component", "ComponentInstance", "i"},
        {"ComponentDependency", "DeploymentDiagram", "l"},
        {"ComponentDependency", "DeploymentPackage", "pkg"},
        {"ComponentDependency", "LogicalPackageDependency", ""},
        {"InteractionInstance", "Environment", ""},
        {"AnalysisState", "AnalysisActivityState", ""},
        {"AnalysisState", "AnalysisDecision", ""},
        {"AnalysisDiagram", "AnalysisDiagram", ".txt"},
        {"AnalysisActivityState", "AnalysisActivityState", ".htm"},
        {"Class", "Class", ""},
        {"Capsule", "Capsule", ""},
    };
    std::vector<std::pair<Pair, std::pair<std::size_t, std::size_t>>> found;
    for (const Pair& pair : kPairs) {
        for (const std::size_t a : model.OfType(pair.shorter))
            for (const std::size_t b : model.OfType(pair.longer))
                if (a != b && model.Elements()[a].type->name == pair.shorter &&
                    model.Elements()[b].type->name == pair.longer && model.PackageOf(a) == model.PackageOf(b))
                    found.push_back({pair, {a, b}});
    }
    if (found.empty())
        return {};
    const auto& [pair, elements] = draw.Pick(found);
    const std::string shared = Lower(model.HostIdOf(elements.second));
    const std::string longerId = shared.empty() ? "x" : shared;
    const std::string shorterId = std::string(pair.moved) + longerId;
    std::vector<std::string> done = {model.Named(elements.first) + " given the host id " + Shown(shorterId),
                                     model.Named(elements.second) + " given the host id " + Shown(longerId)};
    model.Set(elements.first, "GetUniqueId", shorterId);
    model.Set(elements.second, "GetUniqueId", longerId);
    return done;
}

// A state named as another state's name and its parent's joined: the names a page's name is made of.
std::vector<std::string> JoinedNames(Model& model, Draw& draw, HostileModel&) {
    std::vector<std::pair<std::size_t, std::size_t>> found; // (the nested state, the state renamed)
    auto& elements = model.Elements();
    for (std::size_t x = 0; x < elements.size(); ++x) {
        const std::size_t parent = elements[x].owner;
        const auto stateLike = [&](std::size_t e) {
            return elements[e].type->IsA("StateVertex") || elements[e].type->IsA("AnalysisStateVertex");
        };
        if (!stateLike(x) || parent == kNone || !stateLike(parent))
            continue;
        for (const std::size_t t : model.Siblings(parent))
            if (stateLike(t))
                found.push_back({x, t});
    }
    if (found.empty())
        return {};
    const auto [nested, renamed] = draw.Pick(found);
    const std::string text = model.NameOf(nested) + model.NameOf(elements[nested].owner);
    std::vector<std::string> done = {model.Named(renamed) + " named " + Shown(text) + ", the names of " +
                                     model.Named(nested) + " and its parent joined"};
    model.Set(renamed, "GetName", text);
    return done;
}

// The site's own names for a package or for any element's name or host id.
std::vector<std::string> SiteNames(Model& model, Draw& draw, HostileModel&) {
    std::vector<std::size_t> packages = model.OfType("Package");
    const std::vector<std::size_t> elements = draw.Chance(60) && !packages.empty() ? packages : Named(model);
    std::vector<std::string> done;
    for (std::size_t n = 1 + draw.Below(2); n > 0 && !elements.empty(); --n) {
        const std::size_t element = draw.Pick(elements);
        const std::string text = draw.Pick(kSiteNames);
        const bool hostId = draw.Chance(30) && Answers(*model.Elements()[element].type, "GetUniqueId");
        done.push_back(model.Named(element) + (hostId ? " given the host id " : " named ") + Shown(text));
        model.Set(element, hostId ? "GetUniqueId" : "GetName", text);
    }
    return done;
}

// "View documentation", the title line of the site's contents, as the name of the first element of
// each collection of a package.
std::vector<std::string> TitleNames(Model& model, Draw& draw, HostileModel&) {
    const std::vector<std::size_t> packages = model.OfType("Package");
    if (packages.empty())
        return {};
    const std::size_t package = draw.Pick(packages);
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i < model.Elements().size(); ++i) {
        const Element& element = model.Elements()[i];
        if (element.owner == package && element.array && &(*element.array)[0] == element.object &&
            Answers(*element.type, "GetName") && !element.type->IsA("Package"))
            firsts.push_back(i);
    }
    std::vector<std::string> done;
    for (const std::size_t element : firsts) {
        done.push_back(model.Named(element) + " named \"View documentation\"");
        model.Set(element, "GetName", "View documentation");
    }
    if (done.empty()) {
        done.push_back(model.Named(package) + " named \"View documentation\"");
        model.Set(package, "GetName", "View documentation");
    }
    return done;
}

// Two elements of one kind with one host id, or both with none.
std::vector<std::string> SameHostIds(Model& model, Draw& draw, HostileModel&) {
    const std::vector<std::size_t> elements = WithHostIds(model);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (const std::size_t a : elements)
        for (const std::size_t b : elements)
            if (a < b && model.Elements()[a].type == model.Elements()[b].type)
                pairs.push_back({a, b});
    if (pairs.empty())
        return {};
    const auto [a, b] = draw.Pick(pairs);
    const std::string id = draw.Chance(40) ? std::string() : model.HostIdOf(a);
    std::vector<std::string> done = {model.Named(a) + " and " + model.Named(b) + " given the host id " +
                                     Shown(id)};
    model.Set(a, "GetUniqueId", id);
    model.Set(b, "GetUniqueId", id);
    return done;
}

// The lists that are for one kind of element (or a few), by key; an element of another kind there
// is misplaced. A package's sub-packages are of its own kind.
std::vector<std::string> KindsOfList(const std::string& key, const std::string& ownerType) {
    static const std::map<std::string, std::vector<std::string>> kLists = {
        {"GetClasses", {"Class"}},
        {"GetCapsules", {"Capsule"}},
        {"GetProtocols", {"Protocol"}},
        {"GetUseCases", {"UseCase"}},
        {"GetComponents", {"Component"}},
        {"GetProcessors", {"Processor"}},
        {"GetDevices", {"Device"}},
        {"GetClassDiagrams", {"ClassDiagram"}},
        {"GetComponentDiagrams", {"ComponentDiagram"}},
        {"GetDeploymentDiagrams", {"DeploymentDiagram"}},
        {"GetInstances", {"InteractionInstance", "Environment"}},
        {"GetMessages", {"Message"}},
        {"GetInSignals", {"Signal"}},
        {"GetOutSignals", {"Signal"}},
        {"GetComponentInstances", {"ComponentInstance"}},
        {"GetCollaborations", {"Collaboration"}},
        {"GetInteractions", {"Interaction"}},
        {"GetStates", {"CompositeState", "JunctionPoint", "ChoicePoint", "InitialPoint", "FinalState"}},
    };
    const std::string bare = key.substr(key.rfind(':') == std::string::npos ? 0 : key.rfind(':') + 1);
    if (bare == "GetSubPackages" && ownerType.ends_with("Package"))
        return {ownerType};
    const auto it = kLists.find(bare);
    return it == kLists.end() ? std::vector<std::string>{} : it->second;
}

// Notes the element as misplaced when the list is for other kinds.
void NoteMisplaced(Model& model, std::size_t element, std::size_t owner, const std::string& key,
                   HostileModel& hostile) {
    const std::vector<std::string> kinds = KindsOfList(key, model.Elements()[owner].type->name);
    const std::string type = model.Elements()[element].type->name;
    if (kinds.empty() || std::find(kinds.begin(), kinds.end(), type) != kinds.end())
        return;
    const Json& object = *model.Elements()[element].object;
    hostile.misplaced.push_back({model.NameOf(element), type, model.IdOf(owner),
                                 key.substr(key.rfind(':') == std::string::npos ? 0 : key.rfind(':') + 1),
                                 object.contains("id") && object["id"].is_string() ? object["id"].get<std::string>()
                                                                                   : std::string()});
}

// An element put into a collection of elements of another kind: an attribute among operations, a
// state among transitions, a class among components, a protocol among use cases, or any other. Put
// there by its id (then it stands in both places) or moved there.
std::vector<std::string> WrongKinds(Model& model, Draw& draw, HostileModel& hostile) {
    static const std::vector<std::pair<std::string, std::string>> kNamed = {
        {"Attribute", "GetOperations"}, {"State", "Transitions"},    {"Class", "GetComponents"},
        {"Protocol", "GetUseCases"},    {"Transition", "Substates"}, {"Operation", "GetAttributes"}};
    auto& collections = model.Collections();
    std::vector<std::pair<std::size_t, std::size_t>> found; // (element, collection)
    if (draw.Chance(60)) {
        for (const auto& [type, key] : kNamed)
            for (const std::size_t element : model.OfType(type))
                for (std::size_t c = 0; c < collections.size(); ++c)
                    if (collections[c].owner != kNone && collections[c].key.find(key) != std::string::npos &&
                        collections[c].owner != element)
                        found.push_back({element, c});
    }
    if (found.empty()) {
        // Any element into any collection of elements of another kind.
        std::vector<std::size_t> targets;
        for (std::size_t c = 0; c < collections.size(); ++c)
            if (collections[c].owner != kNone && !collections[c].array->empty() &&
                (*collections[c].array)[0].is_object() &&
                model.Elements()[collections[c].owner].type->name != "AddInManager")
                targets.push_back(c);
        const std::vector<std::size_t> movable = Named(model);
        if (targets.empty() || movable.empty())
            return {};
        for (int tries = 0; tries < 20 && found.empty(); ++tries) {
            const std::size_t c = draw.Pick(targets);
            const std::size_t element = draw.Pick(movable);
            const Json& first = (*collections[c].array)[0];
            if (first.value("type", "") != model.Elements()[element].type->name &&
                collections[c].owner != element)
                found.push_back({element, c});
        }
        if (found.empty())
            return {};
    }
    const auto [element, c] = draw.Pick(found);
    const std::string id = model.IdOf(element);
    const std::size_t owner = collections[c].owner;
    const std::string ownerId = model.IdOf(owner);
    const std::string key = collections[c].key;
    const std::string line = model.Named(element);
    const bool move = draw.Chance(50) && model.Elements()[element].array;
    if (!move) {
        collections[c].array->push_back(id);
        NoteMisplaced(model, element, owner, key, hostile);
        return {line + " listed by its id in " + key + " of " + model.Named(owner)};
    }
    // Moved: taken out of its collection, then put into the other found again by its owner's id.
    Element& moved = model.Elements()[element];
    Json copy = *moved.object;
    Json& from = *moved.array;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (&from[i] == moved.object) {
            from.erase(from.begin() + static_cast<long>(i));
            break;
        }
    }
    model.Index();
    const std::size_t newOwner = model.ById(ownerId);
    if (newOwner == kNone)
        return {};
    Json& target = (*model.Elements()[newOwner].object)[key];
    if (!target.is_array())
        return {};
    target.push_back(std::move(copy));
    model.Index();
    NoteMisplaced(model, model.ById(id), model.ById(ownerId), key, hostile);
    return {line + " moved into " + key + " of " + model.Named(newOwner)};
}

// A chain of packages 100 levels deep or more, each with a class; a chain of an odd depth has ids as
// long as a host's GUIDs, whose folders nested that deep pass the longest path a file system takes.
std::vector<std::string> DeepPackages(Model& model, Draw& draw, HostileModel&) {
    std::vector<std::size_t> packages;
    for (const std::size_t p : model.OfType("Package"))
        if (model.Elements()[p].type->name == "LogicalPackage" ||
            model.Elements()[p].type->name == "ComponentPackage")
            packages.push_back(p);
    if (packages.empty())
        return {};
    const std::size_t top = draw.Pick(packages);
    const std::string type = model.Elements()[top].type->name;
    const int depth = std::min(100 + static_cast<int>(draw.Below(131)), 250 - model.Elements()[top].depth);
    Json chain;
    for (int level = depth - 1; level >= 0; --level) {
        const std::string id = depth % 2 == 0
                                   ? "deep-" + std::to_string(level)
                                   : "{" + std::string(30, '0') + std::to_string(1000 + level) + "-d}";
        Json package = {
            {"id", id}, {"type", type}, {"GetName", "Level" + std::to_string(level)}, {"IsLoaded", true}};
        if (type == "LogicalPackage")
            package["GetClasses"] = Json::array({Json{{"id", "deep-class-" + std::to_string(level)},
                                                      {"type", "Class"},
                                                      {"GetName", "Deep" + std::to_string(level)}}});
        if (!chain.is_null())
            package["GetSubPackages"] = Json::array({std::move(chain)});
        chain = std::move(package);
    }
    Json& object = *model.Elements()[top].object;
    if (!object["GetSubPackages"].is_array())
        object["GetSubPackages"] = Json::array();
    object["GetSubPackages"].push_back(std::move(chain));
    return {model.Named(top) + " holds a chain of " + std::to_string(depth) + " nested packages" +
            (depth % 2 == 0 ? "" : " with ids of 38 bytes")};
}

// A package that lists itself, or its parent, among its packages; a state among its own substates.
std::vector<std::string> SelfListing(Model& model, Draw& draw, HostileModel&) {
    std::vector<std::size_t> candidates;
    for (const std::size_t p : model.OfType("Package"))
        candidates.push_back(p);
    for (const std::size_t s : model.OfType("CompositeState"))
        candidates.push_back(s);
    if (candidates.empty())
        return {};
    const std::size_t element = draw.Pick(candidates);
    const bool package = model.Elements()[element].type->IsA("Package");
    const std::string key = package ? "GetSubPackages" : "StateProxy::GetSubstates";
    std::size_t listed = element;
    if (draw.Chance(40) && model.Elements()[element].owner != kNone &&
        model.Elements()[model.Elements()[element].owner].type == model.Elements()[element].type)
        listed = model.Elements()[element].owner;
    const std::string id = model.IdOf(listed);
    Json& object = *model.Elements()[element].object;
    if (!object[key].is_array())
        object[key] = Json::array();
    object[key].push_back(id);
    return {model.Named(element) + " lists " + (listed == element ? "itself" : model.Named(listed)) + " in " +
            key};
}

// Notes that link diagrams of other kinds: state, analysis and interaction diagrams too.
std::vector<std::string> NoteLinks(Model& model, Draw& draw, HostileModel&) {
    const std::vector<std::size_t> diagrams = model.OfType("Diagram");
    for (const std::size_t diagram : diagrams)
        model.IdOf(diagram);
    std::vector<Json*> notes;
    for (Collection& collection : model.Collections())
        for (Json& item : *collection.array)
            if (item.is_object() && item.value("type", "") == "NoteView")
                notes.push_back(&item);
    if (notes.empty() || diagrams.empty())
        return {};
    std::vector<std::string> done;
    for (std::size_t n = 1 + draw.Below(notes.size()); n > 0; --n) {
        Json* note = notes[draw.Below(notes.size())];
        const std::size_t diagram = draw.Pick(diagrams);
        (*note)["GetLinkedDiagram"] = model.IdOf(diagram);
        done.push_back("a note links " + model.Named(diagram));
    }
    return done;
}

// The elements that may own external documents.
std::vector<std::size_t> DocumentOwners(Model& model) {
    std::vector<std::size_t> owners;
    static const std::set<std::string> kOwners = {"LogicalPackage", "Class", "Capsule", "Protocol",
                                                  "UseCase"};
    for (const std::size_t element : Named(model))
        if (kOwners.count(model.Elements()[element].type->name))
            owners.push_back(element);
    return owners;
}

// The owner given a document for each path (a file beside the model, of a text of its own).
std::vector<std::string> AttachDocuments(Model& model, std::size_t owner,
                                         const std::vector<std::string>& paths, HostileModel& hostile) {
    const std::string ownerId = model.IdOf(owner);
    Json& object = *model.Elements()[owner].object;
    if (!object["GetExternalDocuments"].is_array())
        object["GetExternalDocuments"] = Json::array();
    std::vector<std::string> done;
    for (const std::string& path : paths) {
        const std::string id = "hostile-doc-" + std::to_string(hostile.documents.size() + 1);
        object["GetExternalDocuments"].push_back(
            Json{{"id", id}, {"type", "ExternalDocument"}, {"GetPath", path}, {"IsUrl", false}});
        hostile.files.push_back({path, "The document " + path + ".\n"});
        hostile.documents.push_back({ownerId, "The document " + path + ".\n"});
        done.push_back(model.Named(owner) + " has the document " + Shown(path));
    }
    model.Index();
    return done;
}

// A single-byte locale, with host ids or names that differ only in characters it lacks, and names of
// the set's own letters: letters windows-1252 reads otherwise in ISO-8859-15, Hebrew in CP1255,
// Vietnamese in CP1258 (each a letter of one byte there), Cyrillic in KOI8-R.
std::vector<std::string> SingleByte(Model& model, Draw& draw, HostileModel& hostile) {
    struct CodePage {
        const char* locale;
        std::vector<std::string> names;
    };
    static const std::vector<CodePage> kCodePages = {
        {"de_DE.ISO-8859-15",
         {"\xE2\x82\xAC"
          "uro" /* the euro sign */,
          "\xC5\x92uvre \xC5\xA0"
          "ar" /* OE and S caron */,
          "\xC5\xBD"
          "aba \xC5\xB8" /* Z caron and Y diaeresis */,
          "Caf\xC3\xA9"}},
        {"he_IL.CP1255",
         {"\xD7\xA8\xD7\x9E\xD7\x96\xD7\x95\xD7\xA8" /* traffic light */,
          "\xD7\x90\xD7\x95\xD7\xA8 \xD7\x99\xD7\xA8\xD7\x95\xD7\xA7" /* green light */,
          "\xD7\x9E\xD7\xA2\xD7\x91\xD7\xA8" /* crossing */}},
        {"vi_VN.CP1258",
         {"\xC4\x90\xC3\xA8n xanh" /* green lamp */, "\xC6\xAFu ti\xC3\xAAn" /* priority */,
          "\xC4\x82n \xC4\x91\xC3\xA2u" /* where to eat */}},
        {"ru_RU.KOI8-R",
         {"\xD0\xA1\xD0\xB2\xD0\xB5\xD1\x82\xD0\xBE\xD1\x84\xD0\xBE\xD1\x80" /* traffic light */,
          "\xD0\x97\xD0\xB5\xD0\xBB\xD1\x91\xD0\xBD\xD1\x8B\xD0\xB9" /* green */,
          "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD1\x85\xD0\xBE\xD0\xB4" /* crossing */}},
    };
    const CodePage& codePage = draw.Pick(kCodePages);
    hostile.settings.locale = codePage.locale;
    std::vector<std::string> done = {std::string("published in the locale ") + codePage.locale};
    std::vector<std::string> more =
        Twins(model, draw, "in the locale's character set the same as the host id or name",
              [&](const std::string& text) { return text + "\xE5\x8F\xB7" /* a CJK character */; });
    done.insert(done.end(), more.begin(), more.end());
    more = TextsForSome(
        model, draw, Named(model), "GetName", [&](std::size_t) { return draw.Pick(codePage.names); },
        " named ");
    done.insert(done.end(), more.begin(), more.end());
    return done;
}

// Siblings whose names or host ids differ only in the case of letters beyond ASCII, or two root
// packages named so: their folders and files meet on a file system that ignores case.
std::vector<std::string> WideCaseTwins(Model& model, Draw& draw, HostileModel&) {
    static const std::vector<std::pair<std::string, std::string>> kTwins = {
        {"\xC3\x84pfel", "\xC3\xA4pfel"} /* A and a umlaut */,
        {"\xD0\xA1\xD0\x92\xD0\x95\xD0\xA2", "\xD1\x81\xD0\xB2\xD0\xB5\xD1\x82"} /* Cyrillic */,
        {"\xCE\xA6\xCE\xA9\xCE\xA3", "\xCF\x86\xCF\x89\xCF\x83"} /* Greek */,
        {"\xC3\x86\xC3\x98", "\xC3\xA6\xC3\xB8"} /* AE and O slash */,
    };
    const auto& [upper, lower] = draw.Pick(kTwins);
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < model.Elements().size(); ++i)
        if (model.Elements()[i].key.find("Root") != std::string::npos &&
            model.Elements()[i].type->IsA("Package"))
            roots.push_back(i);
    std::size_t first = kNone, second = kNone;
    bool names = true;
    if (roots.size() >= 2 && draw.Chance(30)) {
        first = roots[0];
        second = roots[1 + draw.Below(roots.size() - 1)];
    } else {
        const std::vector<std::size_t> candidates = WithSiblings(model, 1);
        if (candidates.empty())
            return {};
        first = draw.Pick(candidates);
        second = draw.Pick(model.Siblings(first));
        names = !(draw.Chance(60) && Answers(*model.Elements()[first].type, "GetUniqueId") &&
                  Answers(*model.Elements()[second].type, "GetUniqueId"));
    }
    const char* key = names ? "GetName" : "GetUniqueId";
    const char* given = names ? " named " : " given the host id ";
    std::vector<std::string> done = {model.Named(first) + given + Shown(upper),
                                     model.Named(second) + given + Shown(lower) + ", its case twin"};
    model.Set(first, key, upper);
    model.Set(second, key, lower);
    return done;
}

// Names that hold a NUL, of elements whose pages head with their names.
std::vector<std::string> NulNames(Model& model, Draw& draw, HostileModel&) {
    static const std::set<std::string> kHeaded = {"LogicalPackage", "Class",     "Capsule", "Protocol",
                                                  "UseCase",        "Component", "Device",  "Processor"};
    std::vector<std::size_t> elements;
    for (const std::size_t element : Named(model))
        if (kHeaded.count(model.Elements()[element].type->name))
            elements.push_back(element);
    return TextsForSome(
        model, draw, elements, "GetName",
        [&](std::size_t element) {
            const std::string name = model.NameOf(element);
            switch (draw.Below(3)) {
            case 0:
                return name + std::string(1, '\0') + "after";
            case 1:
                return std::string(1, '\0') + name;
            default:
                return name.substr(0, name.size() / 2) + std::string(1, '\0') + name.substr(name.size() / 2);
            }
        },
        " named ");
}

// Planted where the site writes: symbolic links at a page, a picture, a contents file or a folder
// (leading beside the site), and folders, each holding a file of the user's, at a page, a picture or
// a contents file. The paths are those of the model's elements as its sample site has them.
std::vector<std::string> Planted(Model& model, Draw& draw, HostileModel& hostile) {
    const bool sample = model.Base() == "junction";
    const std::vector<std::string> pages =
        sample ? std::vector<std::string>{"logicalview/logpkgpkg-control/classcls-lamp.htm", "proj.htm",
                                          "deploymentview/deppkgdpkg-cabinet/devdev-modem.htm",
                                          "logicalview/logpkgpkg-logical.htm", "usecaseview/ucuc-cross.htm"}
               : std::vector<std::string>{"logicalview/logpkgpkg-parts/classcls-before.htm", "proj.htm",
                                          "logicalview/logpkgpkg-parts/capsulecap-intruder.htm"};
    const std::vector<std::string> contents =
        sample ? std::vector<std::string>{"logicalview/logpkgpkg-control/contents.cnt",
                                          "componentview/contents.cnt", "contents.cnt"}
               : std::vector<std::string>{"logicalview/logpkgpkg-parts/contents.cnt", "contents.cnt"};
    const std::vector<std::string> folders =
        sample ? std::vector<std::string>{"logicalview/logpkgpkg-signalling", "deploymentview", "webviewer",
                                          "documents"}
               : std::vector<std::string>{"logicalview/logpkgpkg-parts", "webviewer"};
    std::vector<std::string> pictures;
    if (sample && hostile.settings.diagrams != "none") {
        const std::string extension = hostile.settings.diagrams == "bmp"   ? ".bmp"
                                      : hostile.settings.diagrams == "png" ? ".png"
                                                                           : ".jpg";
        for (const char* stem :
             {"deploymentview/deplddg-main", "logicalview/logpkgpkg-control/cldcld-control",
              "componentview/cdcdg-main", "logicalview/logpkgpkg-control/sqdsqd-startup",
              "usecaseview/ucducd-main", "logicalview/logpkgpkg-control/capcolldcd-junction-structure"})
            pictures.push_back(stem + extension);
    }
    std::vector<std::string> done;
    // Each plant stands on its own: one at, below or above another would be planted through a
    // symbolic link already there (out of the site), or not at all.
    std::vector<std::string> taken;
    const auto overlaps = [&](const std::string& path) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& other) {
            return path == other || path.starts_with(other + "/") || other.starts_with(path + "/");
        });
    };
    for (std::size_t n = 1 + draw.Below(3); n > 0; --n) {
        const std::size_t what = draw.Below(pictures.empty() ? 3 : 4);
        const std::vector<std::string>& paths = what == 0   ? pages
                                                : what == 1 ? contents
                                                : what == 2 ? folders
                                                            : pictures;
        const std::string path = draw.Pick(paths);
        const bool asLink = what == 2 || draw.Chance(50);
        if (overlaps(path))
            continue;
        taken.push_back(path);
        if (asLink) {
            hostile.plantedLinks.push_back(what == 2 ? path + "/" : path);
            done.push_back("a symbolic link planted in the site at " + Shown(path));
        } else {
            hostile.plantedFolders.push_back(path);
            hostile.userFiles.push_back({path + "/mine.txt", "The user's own file in " + path + ".\n"});
            done.push_back("a folder planted in the site at " + Shown(path) +
                           ", with a file of the user's in it");
        }
    }
    return done;
}

// Names that are each other's pending names: documents "spec.txt" and "spec.txt.writing", and the
// user's own files named as a site file's pending copy beside the root page.
std::vector<std::string> PendingNames(Model& model, Draw& draw, HostileModel& hostile) {
    const std::vector<std::size_t> owners = DocumentOwners(model);
    if (owners.empty())
        return {};
    std::vector<std::string> done =
        AttachDocuments(model, draw.Pick(owners),
                        draw.Chance(50) ? std::vector<std::string>{"d/spec.txt", "d/spec.txt.writing"}
                                        : std::vector<std::string>{"d/spec.txt.writing", "d/spec.txt"},
                        hostile);
    for (const char* mine : {"contents.html.writing", "proj.htm.writing", "contents.cnt.writing"}) {
        if (!draw.Chance(60))
            continue;
        hostile.userFiles.push_back({mine, std::string("The user's own ") + mine + ".\n"});
        done.push_back(std::string("a file of the user's beside the root page: ") + mine);
    }
    return done;
}

// The shapes of the wrong kinds that cut whole packages: a message end among an interaction's
// instances, a package's class diagram among its own sub-packages, an instance moved into the
// points of a view of its interaction's diagram.
std::vector<std::string> MisplacedKinds(Model& model, Draw& draw, HostileModel& hostile) {
    auto& elements = model.Elements();
    switch (draw.Below(3)) {
    case 0: {
        std::vector<std::pair<std::size_t, std::size_t>> found; // (message end, interaction)
        for (const std::size_t end : model.OfType("MessageEnd"))
            for (std::size_t at = elements[end].owner; at != kNone; at = elements[at].owner)
                if (elements[at].type->name == "Interaction") {
                    found.push_back({end, at});
                    break;
                }
        if (found.empty())
            return {};
        const auto [end, interaction] = draw.Pick(found);
        const std::string endId = model.IdOf(end);
        const std::string ownerId = model.IdOf(interaction);
        const std::size_t owner = model.ById(ownerId);
        Json& list = (*elements[owner].object)["GetInstances"];
        if (!list.is_array())
            return {};
        list.push_back(endId);
        model.Index();
        NoteMisplaced(model, model.ById(endId), owner, "GetInstances", hostile);
        return {model.Named(model.ById(endId)) + " listed by its id in GetInstances of " +
                model.Named(owner)};
    }
    case 1: {
        std::vector<std::size_t> diagrams; // held by their package's list of class diagrams
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].key == "GetClassDiagrams" && elements[i].owner != kNone &&
                elements[elements[i].owner].type->name == "LogicalPackage")
                diagrams.push_back(i);
        if (diagrams.empty())
            return {};
        const std::size_t picked = draw.Pick(diagrams);
        const std::string packageId = model.IdOf(elements[picked].owner);
        const std::string diagramId = model.IdOf(picked);
        // IdOf made the index again: the diagram and its package are found by their ids.
        const std::size_t package = model.ById(packageId);
        Json& object = *elements[package].object;
        if (!object["GetSubPackages"].is_array())
            object["GetSubPackages"] = Json::array();
        object["GetSubPackages"].push_back(diagramId);
        model.Index();
        NoteMisplaced(model, model.ById(diagramId), model.ById(packageId), "GetSubPackages", hostile);
        return {model.Named(model.ById(diagramId)) + " listed by its id in GetSubPackages of " +
                model.Named(model.ById(packageId))};
    }
    default: {
        std::vector<std::pair<std::size_t, std::size_t>> found; // (instance, view with points)
        for (const std::size_t instance : model.OfType("InteractionInstance")) {
            if (!elements[instance].array)
                continue;
            std::size_t interaction = elements[instance].owner;
            for (Collection& collection : model.Collections()) {
                if (collection.key != "GetPoints" || collection.owner == kNone)
                    continue;
                for (std::size_t at = collection.owner; at != kNone; at = elements[at].owner)
                    if (at == interaction)
                        found.push_back({instance, collection.owner});
            }
        }
        if (found.empty())
            return {};
        const auto [instance, view] = draw.Pick(found);
        const std::string line = model.Named(instance);
        const std::string viewId = model.IdOf(view);
        const std::string instanceId = model.IdOf(instance);
        Element& moved = elements[model.ById(instanceId)];
        Json copy = *moved.object;
        Json& from = *moved.array;
        for (std::size_t i = 0; i < from.size(); ++i)
            if (&from[i] == moved.object) {
                from.erase(from.begin() + static_cast<long>(i));
                break;
            }
        model.Index();
        Json& points = (*elements[model.ById(viewId)].object)["GetPoints"];
        if (!points.is_array())
            return {};
        points.push_back(std::move(copy));
        model.Index();
        return {line + " moved into GetPoints of " + model.Named(model.ById(viewId))};
    }
    }
}

// A republish over the site of an earlier run of the model as it stands: a class (or capsule,
// protocol, component) dropped from its package's list before the second run (it stays in the
// model's list of them all, with its package), and the earlier site's files, or its files and
// folders, read-only.
std::vector<std::string> Republish(Model& model, Draw& draw, HostileModel& hostile) {
    // Half as often as the other changes: a seed of it publishes twice.
    if (hostile.twice || draw.Chance(50))
        return {};
    hostile.earlierText = model.Root().dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::vector<std::string> done = {"published over the site of an earlier run of the model as it stood"};
    if (draw.Chance(40)) {
        hostile.readOnlyFiles = true;
        hostile.readOnlyFolders = draw.Chance(40);
        done.push_back(hostile.readOnlyFolders ? "the earlier site's files and folders made read-only"
                                               : "the earlier site's files made read-only");
    }
    if (!draw.Chance(60))
        return done;
    static const std::vector<std::pair<std::string, std::string>> kDropped = {
        {"Class", "GetAllClasses"},
        {"Capsule", "GetAllCapsules"},
        {"Protocol", "GetAllProtocols"},
        {"Component", "GetAllComponents"}};
    std::vector<std::pair<std::size_t, std::string>> found; // (element, the model's list of them all)
    for (const auto& [type, all] : kDropped)
        for (const std::size_t element : model.OfType(type))
            if (const Element& listed = model.Elements()[element];
                listed.array && listed.owner != kNone && model.Elements()[listed.owner].type->IsA("Package"))
                found.push_back({element, all});
    if (found.empty())
        return done;
    const auto [element, all] = draw.Pick(found);
    const std::string line = model.Named(element);
    const std::string id = model.IdOf(element);
    const std::string packageId = model.IdOf(model.PackageOf(model.ById(id)));
    Element& dropped = model.Elements()[model.ById(id)];
    Json copy = *dropped.object;
    copy["GetParentPackage"] = packageId;
    Json& from = *dropped.array;
    for (std::size_t i = 0; i < from.size(); ++i)
        if (&from[i] == dropped.object) {
            from.erase(from.begin() + static_cast<long>(i));
            break;
        }
    model.Index();
    const std::size_t root = model.OfType("Model").empty() ? kNone : model.OfType("Model").front();
    if (root == kNone)
        return done;
    Json& list = (*model.Elements()[root].object)[all];
    if (!list.is_array())
        list = Json::array();
    bool replaced = false;
    for (Json& item : list)
        if (item.is_string() && item == id) {
            item = copy;
            replaced = true;
            break;
        }
    if (!replaced)
        list.push_back(std::move(copy));
    model.Index();
    done.push_back(line + " dropped from its package's list before the second run");
    return done;
}

// Publish pressed twice in one dialog, the root page named as the seed draws it.
std::vector<std::string> Twice(Model&, Draw& draw, HostileModel& hostile) {
    // Half as often as the other changes: a seed of it publishes three times.
    if (!hostile.earlierText.empty() || draw.Chance(50))
        return {};
    hostile.twice = true;
    hostile.rootName = draw.Pick(std::vector<std::string>{"start.htm", "index.html", "Home.HTML"});
    return {"Publish pressed twice in one dialog, the root page named " + Shown(hostile.rootName)};
}

// External documents whose paths differ only in case, with a symbolic link planted in the site where
// a copy goes, and one named as the contents' title line.
std::vector<std::string> Documents(Model& model, Draw& draw, HostileModel& hostile) {
    const std::vector<std::size_t> owners = DocumentOwners(model);
    if (owners.empty())
        return {};
    const std::size_t owner = draw.Pick(owners);
    std::vector<std::string> paths = {"docs/Guide.txt", "docs/guide.txt"};
    if (draw.Chance(50))
        paths.push_back("docs/View documentation");
    if (draw.Chance(50))
        paths.push_back("docs/GUIDE.TXT");
    std::vector<std::string> done = AttachDocuments(model, owner, paths, hostile);
    const std::string planted = Lower("documents/" + draw.Pick(paths));
    hostile.plantedLinks.push_back(planted);
    done.push_back("a symbolic link planted in the site at " + Shown(planted));
    return done;
}

const std::vector<std::pair<const char*, Change>>& Changes() {
    static const std::vector<std::pair<const char*, Change>> kChanges = {
        {"rename", RenameSome},          {"host ids", HostIdSome},
        {"path host ids", PathHostIds},  {"case twins", CaseTwins},
        {"blank twins", BlankTwins},     {"forged suffixes", ForgedSuffixes},
        {"long cut", LongCut},           {"root twins", RootTwins},
        {"prefix moved", PrefixMoved},   {"joined names", JoinedNames},
        {"site names", SiteNames},       {"title names", TitleNames},
        {"same host ids", SameHostIds},  {"wrong kinds", WrongKinds},
        {"deep packages", DeepPackages}, {"self listing", SelfListing},
        {"note links", NoteLinks},       {"single byte", SingleByte},
        {"documents", Documents},        {"wide case twins", WideCaseTwins},
        {"nul names", NulNames},         {"planted", Planted},
        {"pending names", PendingNames}, {"misplaced", MisplacedKinds},
        {"republish", Republish},        {"twice", Twice},
    };
    return kChanges;
}

// ---- Shapes drawn from a draw of their own, after the others ----

// The words of a text, blank-separated.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        if (blank != 0)
            words.push_back(text.substr(0, blank));
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    return words;
}

// Whether an element of the type may stand where the operation's reference rows say, for an owner
// of the owner type: the row that names the owner's type, else the row for every owner. A kind
// "Proxy::Operation" takes the types that answer that operation.
bool TakesKind(std::span<const HostReference> rows, const std::string& ownerType,
               const simhost::HostType& type) {
    const HostReference* row = nullptr;
    for (const HostReference& each : rows) {
        const std::vector<std::string_view> owners = Words(each.owners);
        if (std::find(owners.begin(), owners.end(), ownerType) != owners.end())
            row = &each;
        else if (owners.empty() && row == nullptr)
            row = &each;
    }
    if (row == nullptr)
        return true;
    if (const HostOperation* probe = row->probe) {
        const simhost::OperationSlot* slot = type.Slot(probe->dispid);
        return slot && slot->op->operation == probe->operation;
    }
    for (std::string_view kind : Words(row->kinds)) {
        if (kind.ends_with('+') ? type.IsA(kind.substr(0, kind.size() - 1)) : type.name == kind)
            return true;
    }
    return false;
}

// The reference rows of the element's key: the operation the key names, when it gives one object.
std::span<const HostReference> ReferenceRowsOf(const simhost::HostType& type, const std::string& key) {
    try {
        const simhost::OperationSlot* slot = type.Slot(type.KeyDispid(key));
        if (slot && slot->op->result == HostResultKind::kOBJECT)
            return HostReferenceRowsOf(HostOperationName(*slot->op)).Rows();
    } catch (const std::invalid_argument&) {
    }
    return {};
}

// One or two references of the model pointed at elements of kinds they cannot take: a dependency's
// supplier at a class, a view's element at an attribute, an export control at a signal. Only
// references that name an element by its id, or give none or an enumeration value, are pointed
// elsewhere: nothing the model holds inline goes with them.
std::vector<std::string> WrongReferences(Model& model, Draw& draw, HostileModel& hostile) {
    std::vector<std::pair<std::size_t, std::string>> found; // (owner, key)
    for (std::size_t e = 0; e < model.Elements().size(); ++e) {
        const Element& element = model.Elements()[e];
        if (kKeepName.count(element.type->name))
            continue;
        for (const auto& [key, value] : element.object->items()) {
            const bool replaceable =
                value.is_string() || value.is_null() || (value.is_object() && !value.contains("type"));
            if (replaceable && key != "id" && key != "type" && !ReferenceRowsOf(*element.type, key).empty())
                found.push_back({e, key});
        }
    }
    std::vector<std::string> done;
    for (std::size_t n = 1 + draw.Below(2); n > 0 && !found.empty(); --n) {
        // Each reference once: a second element put there would take the first one's place.
        const std::size_t picked = draw.Below(found.size());
        const auto [owner, key] = found[picked];
        found.erase(found.begin() + static_cast<long>(picked));
        const simhost::HostType& ownerType = *model.Elements()[owner].type;
        const std::span<const HostReference> rows = ReferenceRowsOf(ownerType, key);
        std::vector<std::size_t> others;
        for (const std::size_t element : Named(model))
            if (element != owner && !TakesKind(rows, ownerType.name, *model.Elements()[element].type))
                others.push_back(element);
        if (others.empty())
            continue;
        const std::size_t target = draw.Pick(others);
        const std::string line = model.Named(target) + " given as " + key + " of " + model.Named(owner);
        // Ids given where they are missing make the index anew; its elements keep their order.
        const std::string ownerId = model.IdOf(owner);
        const std::string targetId = model.IdOf(target);
        (*model.Elements()[owner].object)[key] = targetId;
        model.Index();
        hostile.wrongReferences.push_back(
            {model.NameOf(target), model.Elements()[target].type->name, ownerId, key, targetId});
        done.push_back(line);
    }
    return done;
}

// Publish pressed twice in one dialog, unless the seed publishes over an earlier site.
bool PressedTwice(Draw& draw, HostileModel& hostile, std::vector<std::string>& done) {
    if (!hostile.earlierText.empty())
        return false;
    if (!hostile.twice) {
        hostile.twice = true;
        hostile.rootName = draw.Pick(std::vector<std::string>{"start.htm", "index.html", "Home.HTML"});
        done.push_back("Publish pressed twice in one dialog, the root page named " + Shown(hostile.rootName));
    }
    return true;
}

// A host call that fails once while the main dialog fills its package tree: a root package asked of
// the model, or a package's name, loaded state or sub-packages; then Publish pressed twice.
std::vector<std::string> TreeFillFault(Model& model, Draw& draw, HostileModel& hostile) {
    std::vector<std::string> done;
    // The packages the tree holds: the roots and their sub-packages, as the file nests them.
    std::vector<std::size_t> packages;
    for (std::size_t i = 0; i < model.Elements().size(); ++i) {
        const Element& element = model.Elements()[i];
        if (element.type->IsA("Package") && element.owner != kNone &&
            (element.key.find("Root") != std::string::npos || element.key == "GetSubPackages"))
            packages.push_back(i);
    }
    const std::vector<std::size_t> models = model.OfType("Model");
    if (packages.empty() || models.empty() || !PressedTwice(draw, hostile, done))
        return {};
    const bool root = draw.Chance(30);
    const std::size_t failing = root ? models.front() : draw.Pick(packages);
    const std::string operation =
        root ? draw.Pick(std::vector<std::string>{"GetFirstRootLogicalPackage", "GetSecondRootLogicalPackage",
                                                  "GetRootComponentPackage", "GetRootDeploymentPackage"})
             : draw.Pick(std::vector<std::string>{"GetName", "IsLoaded", "GetSubPackages"});
    Json& object = *model.Elements()[failing].object;
    if (!object["fail"].is_object())
        object["fail"] = Json::object();
    object["fail"][operation] =
        Json{{"description", "The unit is busy (failed once on purpose)."}, {"times", 1}};
    model.Index();
    hostile.hostFaults = true;
    done.push_back(operation + " of " + model.Named(model.ById(model.IdOf(failing))) +
                   " fails the first time it is asked");
    return done;
}

// The members without which the add-in's dialog cannot come up or a run cannot start (the model,
// the add-in manager, collections, the names and ids of packages, their loaded state, the settings'
// store): an older host that lacks one of them gets nothing published, as it should; and those
// without which the site has no viewer files (the add-ins and their names, by which the add-in finds
// its own entry, and the entry's install folder).
const std::set<DISPID> kMembersWithoutARun = {5030, 5057, 5064, 5260, 7030, 7226, 7291, 7582,
                                              5191, 5196, 5350};

// A member the host lacks (an older host), of those the add-in calls; then Publish pressed twice.
std::vector<std::string> MissingMember(Model& model, Draw& draw, HostileModel& hostile) {
    std::vector<DISPID> dispids;
    for (const HostOperation& op : HostOperations())
        if (!kMembersWithoutARun.count(op.dispid) &&
            std::find(dispids.begin(), dispids.end(), op.dispid) == dispids.end())
            dispids.push_back(op.dispid);
    std::vector<std::string> done;
    if (!PressedTwice(draw, hostile, done))
        return {};
    const DISPID lacked = draw.Pick(dispids);
    Json& host = model.Root()["host"];
    if (!host.is_object())
        host = Json::object();
    if (!host["lacks"].is_array())
        host["lacks"] = Json::array();
    host["lacks"].push_back(lacked);
    hostile.hostFaults = true;
    done.push_back("the host lacks the member " + std::to_string(lacked));
    return done;
}

// The shapes of a draw of their own, so that the seeds keep the shapes the changes above give them.
const std::vector<std::pair<const char*, Change>>& LaterChanges() {
    static const std::vector<std::pair<const char*, Change>> kChanges = {
        {"wrong references", WrongReferences},
        {"tree fill fault", TreeFillFault},
        {"missing member", MissingMember},
    };
    return kChanges;
}

// The simulated host's loader is used by one thread at a time.
std::mutex loaderMutex;

// Why the host refuses the model; empty when it loads.
std::string LoadProblem(const std::string& text) {
    std::lock_guard<std::mutex> lock(loaderMutex);
    try {
        simhost::Host::FromText(text, "model.json");
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The source models, read once.
const Json& SourceModel(const fs::path& file) {
    static std::mutex mutex;
    static std::map<fs::path, Json> read;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = read.find(file);
    if (it == read.end()) {
        const std::string text = ReadFile(file);
        if (text.empty())
            throw std::runtime_error("cannot read the model " + file.string());
        it = read.emplace(file, Json::parse(text)).first;
    }
    return it->second;
}

} // namespace

HostileModel DrawHostileModel(std::uint64_t seed, const fs::path& sourceTree) {
    Draw draw(seed);
    HostileModel hostile;
    hostile.seed = seed;
    const bool kinds = draw.Chance(20);
    hostile.base = kinds ? "kinds" : "junction";
    const fs::path file = kinds ? sourceTree / "host/hostsim/tests/models/kinds.json"
                                : sourceTree / "host/models/junction.json";
    hostile.settings.detail = draw.Pick(std::vector<std::string>{"basic", "intermediate", "full"});
    hostile.settings.diagrams = draw.Pick(std::vector<std::string>{"none", "bmp", "png", "jpeg"});
    hostile.settings.inherited = draw.Chance(50);
    hostile.settings.locale = "C.UTF-8";
    if (!kinds)
        hostile.files.push_back(
            {"docs/signal-timing.txt", ReadFile(sourceTree / "host/models/docs/signal-timing.txt")});

    Model model(SourceModel(file), hostile.base);
    // A handful of changes in an order of the seed's; one that the loader would refuse is taken back.
    std::vector<std::size_t> order(Changes().size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (std::size_t i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[draw.Below(i + 1)]);
    std::size_t wanted = 1 + draw.Below(3) + (draw.Chance(30) ? 1 : 0);
    for (const std::size_t index : order) {
        if (wanted == 0)
            break;
        const Json before = model.Root();
        const HostileModel kept = hostile;
        const std::vector<std::string> done = Changes()[index].second(model, draw, hostile);
        if (!done.empty() && LoadProblem(model.Root().dump()).empty()) {
            hostile.changes.insert(hostile.changes.end(), done.begin(), done.end());
            --wanted;
        } else {
            model.Root() = before;
            hostile = kept;
        }
        model.Index();
    }
    // The later shapes, each of a seed in a few: a wrong kind behind references, or Publish pressed
    // twice after a host call failed while the dialog came up, or with a member the host lacks.
    Draw later(seed ^ 0x9E3779B97F4A7C15ull);
    const std::size_t laterShape = later.Below(100) < 25   ? 0
                                   : later.Below(100) < 10 ? 1 + later.Below(2)
                                                           : kNone;
    if (laterShape != kNone) {
        const Json before = model.Root();
        const HostileModel kept = hostile;
        const std::vector<std::string> done = LaterChanges()[laterShape].second(model, later, hostile);
        if (!done.empty() && LoadProblem(model.Root().dump()).empty()) {
            hostile.changes.insert(hostile.changes.end(), done.begin(), done.end());
        } else {
            model.Root() = before;
            hostile = kept;
        }
        model.Index();
    }
    // A change after the one that misplaced an element may have renamed it: the run names it by the
    // name it has in the end.
    for (HostileModel::Misplaced& misplaced : hostile.misplaced)
        if (const std::size_t element = misplaced.id.empty() ? kNone : model.ById(misplaced.id);
            element != kNone)
            misplaced.name = model.NameOf(element);
    hostile.text = model.Root().dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
    return hostile;
}

// ---- Publishing and checking ----

namespace {

// Every file, folder and link below the folder, but those below the folders skipped: its kind and,
// for a file, its bytes; for a link, where it leads.
std::map<std::string, std::string> Inventory(const fs::path& folder, const std::set<fs::path>& skip) {
    std::map<std::string, std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error)
            break;
        const fs::path path = it->path();
        if (skip.count(path)) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = path.lexically_relative(folder).generic_string();
        if (it->is_symlink())
            found[name] = "link to " + fs::read_symlink(path).string();
        else if (it->is_directory())
            found[name] = "folder";
        else
            found[name] = "file " + ReadFile(path);
    }
    return found;
}

// Runs a program as another user.
constexpr char kSetpriv[] = "/usr/bin/setpriv";

struct Spawned {
    int status = -1;
    bool timedOut = false;
    int signal = 0;
};

// Runs the program (no shell) with the words, its standard input empty and its output in the files;
// as the user `runAs` when it is not 0 (through setpriv).
Spawned Spawn(const std::string& program, const std::vector<std::string>& words,
              const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& out,
              const fs::path& err, int timeoutSeconds, unsigned runAs = 0) {
    std::vector<std::string> variables;
    for (char** at = environ; *at; ++at) {
        const std::string variable = *at;
        const std::string name = variable.substr(0, variable.find('='));
        const bool replaced = name == "LANG" || name.rfind("LC_", 0) == 0 ||
                              std::any_of(environment.begin(), environment.end(),
                                          [&](const auto& set) { return set.first == name; });
        if (!replaced)
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<std::string> command;
    if (runAs != 0)
        command = {kSetpriv, "--reuid=" + std::to_string(runAs), "--regid=" + std::to_string(runAs),
                   "--clear-groups"};
    command.push_back(program);
    command.insert(command.end(), words.begin(), words.end());
    std::vector<char*> envp, argv;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Spawned spawned;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return spawned;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            spawned.timedOut = true;
            return spawned;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status))
        spawned.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        spawned.signal = WTERMSIG(status);
    return spawned;
}

// A word of a shell command, quoted where it needs to be.
std::string ShellWord(const std::string& word) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+") ==
            std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The links a page may have out of the site: the model's documents given by URL or absolute path.
std::set<std::string> OwnOutsideLinks(const Json& value) {
    std::set<std::string> links;
    std::function<void(const Json&)> visit = [&](const Json& node) {
        if (node.is_object()) {
            for (const auto& [key, inner] : node.items()) {
                if ((key == "GetUrl" || key == "GetPath") && inner.is_string())
                    links.insert(inner.get<std::string>());
                visit(inner);
            }
        } else if (node.is_array()) {
            for (const Json& inner : node)
                visit(inner);
        }
    };
    visit(value);
    return links;
}

// Hands every entry below the folder (itself too) to the user, links themselves and not what they
// lead to.
void HandOver(const fs::path& folder, unsigned user) {
    if (user == 0)
        return;
    lchown(folder.c_str(), user, user);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        lchown(it->path().c_str(), user, user);
}

// Sets the permissions of every file (and, with folders, every folder) below the site's folder.
void SetModes(const fs::path& site, mode_t files, mode_t folders, bool withFolders) {
    std::error_code error;
    std::vector<fs::path> levels;
    for (auto it = fs::recursive_directory_iterator(site, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink())
            continue;
        if (it->is_directory())
            levels.push_back(it->path());
        else
            chmod(it->path().c_str(), files);
    }
    if (withFolders) {
        levels.push_back(site);
        for (const fs::path& level : levels)
            chmod(level.c_str(), folders);
    }
}

// A file as the stale check knows it: where it lies on the disk, when it was written, its size.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t written = 0;
    off_t size = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::map<std::string, FileIdentity> Identities(const fs::path& site) {
    std::map<std::string, FileIdentity> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(site, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        struct stat status;
        if (lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        files[it->path().lexically_relative(site).generic_string()] = {
            status.st_dev, status.st_ino,
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            status.st_size};
    }
    return files;
}

// The regular files below a folder by path, with their bytes.
std::map<std::string, std::string> FilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && !it->is_symlink())
            files[it->path().lexically_relative(folder).generic_string()] = ReadFile(it->path());
    return files;
}

// A character's code point from UTF-8, and the bytes it takes; a stray byte stands for itself.
char32_t NextCharacter(const std::string& text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size())
        length = 1;
    if (length == 1)
        return lead;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = c << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return c;
}

// A path as a file system that ignores case compares it: every letter in upper case, those beyond
// ASCII too.
std::string CaseFolded(const std::string& text) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::string folded;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const char32_t c = NextCharacter(text, at, length);
        const wint_t upper = unicode ? towupper_l(static_cast<wint_t>(c), unicode)
                                     : static_cast<wint_t>(std::toupper(static_cast<int>(c < 0x80 ? c : 0)));
        if (length == 1 && c >= 0x80) {
            folded += text[at];
        } else {
            folded += Utf8(c < 0x80 && !unicode ? static_cast<char32_t>(std::toupper(static_cast<int>(c)))
                                                : static_cast<char32_t>(upper));
        }
        at += length;
    }
    return folded;
}

// What the run must say of an element: its name as the site's character set shows it (the start of a
// long one, up to a NUL); empty for a name that is empty there, which any text tells.
std::string TellTale(const std::string& name, const std::string& charset) {
    std::string shown = AsCharsetShows(name.substr(0, name.find('\0')), charset);
    if (shown.size() > 60) {
        std::size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown.resize(cut);
    }
    return shown;
}

// The file a diagram page shows as its picture: an image's or a picture applet's; empty for none.
std::string PictureOf(const std::string& page) {
    const std::string lower = Lower(page);
    for (const std::string marker : {"<param name=\"href\" value=\"", "<img src=\""}) {
        for (std::size_t at = lower.find(marker); at != std::string::npos; at = lower.find(marker, at + 1)) {
            const std::size_t start = at + marker.size();
            const std::string value = page.substr(start, page.find('"', start) - start);
            const std::string extension = Lower(fs::path(PathOfHref(value)).extension().string());
            if (extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp")
                return HtmlText(value);
        }
    }
    return {};
}

// The last line of a text that is not empty.
std::string LastLine(const Lines& lines) {
    const auto last =
        std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) { return !line.empty(); });
    return last == lines.rend() ? std::string() : *last;
}

} // namespace

HostilePlace PrepareHostilePlace(const fs::path& bin, const fs::path& work) {
    HostilePlace place;
    place.bin = fs::absolute(bin);
    fs::create_directories(work);
    place.work = fs::canonical(work);
    place.registry = place.work / "classes.json";
    const Spawned registered =
        Spawn((place.bin / "hostsim").string(), {"register"},
              {{"VHY_CLASS_REGISTRY", place.registry.string()},
               {"VHY_HOST_SETTINGS", (place.work / "register-settings.json").string()}},
              place.work / "register.txt", place.work / "register-errors.txt", 60);
    if (registered.status != 0)
        throw std::runtime_error("hostsim register failed: " + ReadFile(place.work / "register-errors.txt"));
    // The super-user writes read-only files all the same: the runs over them are a user's without
    // its privileges, when such a user can run the programs here (through setpriv).
    if (geteuid() == 0) {
        constexpr unsigned kNobody = 65534;
        const fs::path probe = place.work / "probe";
        fs::create_directories(probe);
        HandOver(probe, kNobody);
        const Spawned help = Spawn((place.bin / "hostsim").string(), {"--help"}, {}, probe / "out.txt",
                                   probe / "errors.txt", 60, kNobody);
        if (help.status == 0)
            place.unprivileged = kNobody;
        fs::remove_all(probe);
    }
    fs::remove(place.work / "register.txt");
    fs::remove(place.work / "register-errors.txt");
    return place;
}

std::vector<std::string> LinksToLeftOvers(const SiteCheck& check,
                                          const std::function<bool(const std::string&)>& leftOver) {
    // The viewer's files and the document copies may stay as an earlier run wrote them: the same
    // files.
    static const std::set<std::string> kFrameFiles = {"frames.html",    "contents.html", "root.html",
                                                      "unsupport.html", "browser.jar",   "win3bmp.jar"};
    const auto kept = [](const std::string& path) {
        return path.starts_with("documents/") || path.starts_with("webviewer/") || kFrameFiles.count(path);
    };
    std::vector<std::string> faults;
    std::set<std::pair<std::string, std::string>> told;
    for (const auto& [from, to] : check.reached)
        if (!leftOver(from) && leftOver(to) && !kept(to) && told.insert({from, to}).second)
            faults.push_back(from + ": leads to " + to +
                             ", a file of the earlier run that this run did not write");
    return faults;
}

void RemoveRunFolder(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory() && !it->is_symlink())
            chmod(it->path().c_str(), 0755);
    fs::remove_all(folder, error);
}

HostileOutcome PublishHostileModel(const HostileModel& model, const HostilePlace& place) {
    HostileOutcome outcome;
    const fs::path folder = place.work / ("seed-" + std::to_string(model.seed));
    outcome.folder = folder;
    RemoveRunFolder(folder);
    // The site lies eight folders deep in the run's folder, and a canary file beside them: a path
    // that climbs out of the site lands in the run's folder, where the inventory sees it.
    const fs::path modelFolder = folder / "model";
    const fs::path site = folder / "d1/d2/d3/d4/d5/d6/d7/d8/site";
    const fs::path once = site.parent_path() / "once"; // the site of one run, beside that of two
    const fs::path canary = folder / "canary" / "keep.txt";
    fs::create_directories(modelFolder);
    fs::create_directories(site.parent_path());
    fs::create_directories(canary.parent_path());
    fs::create_directories(folder / "tmp");
    WriteFile(canary, "The run leaves this file as it is.\n");
    const fs::path modelFile = modelFolder / "model.json";
    WriteFile(modelFile, model.text);
    if (!model.earlierText.empty())
        WriteFile(modelFolder / "earlier.json", model.earlierText);
    for (const auto& [path, text] : model.files) {
        fs::create_directories((modelFolder / path).parent_path());
        WriteFile(modelFolder / path, text);
    }
    std::error_code error;
    // What the seed plants in the site's folder before the runs; in that of one run alone too.
    for (const fs::path& into :
         model.twice ? std::vector<fs::path>{site, once} : std::vector<fs::path>{site}) {
        // Nothing is planted through a symbolic link planted before it: the folders and the user's
        // files first, then the links, the deepest first (a link where something stands already is
        // not made).
        for (const std::string& planted : model.plantedFolders)
            fs::create_directories(into / planted, error);
        for (const auto& [path, text] : model.userFiles) {
            fs::create_directories((into / path).parent_path(), error);
            WriteFile(into / path, text);
        }
        std::vector<std::string> links = model.plantedLinks;
        std::stable_sort(links.begin(), links.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
        for (const std::string& planted : links) {
            const bool toFolder = planted.ends_with("/");
            const fs::path at = into / planted.substr(0, planted.size() - (toFolder ? 1 : 0));
            fs::create_directories(at.parent_path(), error);
            fs::create_symlink(toFolder ? canary.parent_path() : canary, at, error);
        }
    }
    // Read-only files hold a user without privileges only.
    const unsigned runAs = model.readOnlyFiles ? place.unprivileged : 0;
    HandOver(folder, runAs);

    const auto environmentOf = [&](const std::string& settings) {
        return std::vector<std::pair<std::string, std::string>>{
            {"VHY_CLASS_REGISTRY", place.registry.string()},
            {"VHY_HOST_SETTINGS", (folder / settings).string()},
            {"TMPDIR", (folder / "tmp").string()},
            {"LC_ALL", model.settings.locale}};
    };
    const auto wordsOf = [&](const fs::path& file, const fs::path& into, bool twice) {
        std::vector<std::string> words = {"publish",
                                          file.string(),
                                          "--root",
                                          (into / model.rootName).string(),
                                          "--detail",
                                          model.settings.detail,
                                          "--diagrams",
                                          model.settings.diagrams,
                                          model.settings.inherited ? "--inherited" : "--no-inherited",
                                          "--yes"};
        if (twice)
            words.push_back("--twice");
        return words;
    };
    const std::string hostsim = (place.bin / "hostsim").string();
    const auto commandOf = [&](const std::vector<std::pair<std::string, std::string>>& environment,
                               const std::vector<std::string>& words) {
        std::string command;
        for (const auto& [name, value] : environment)
            command += name + "=" + ShellWord(value) + " ";
        if (runAs != 0)
            command += std::string(kSetpriv) + " --reuid=" + std::to_string(runAs) +
                       " --regid=" + std::to_string(runAs) + " --clear-groups ";
        command += ShellWord(hostsim);
        for (const std::string& word : words)
            command += " " + ShellWord(word);
        return command;
    };
    std::vector<std::string>& faults = outcome.faults;

    // The runs end by themselves, without a sanitizer's report.
    const auto ended = [&](const Spawned& run, const fs::path& errorsFile, const std::string& which) {
        if (run.timedOut)
            faults.push_back(which + "did not end within " + std::to_string(place.timeoutSeconds) + " s");
        else if (run.signal)
            faults.push_back(which + "ended by the signal " + std::to_string(run.signal) + " (" +
                             strsignal(run.signal) + ")");
        else if (run.status == 2)
            faults.push_back(which + "hostsim took the command line as one that does not fit");
        else if (run.status > 3)
            faults.push_back(which + "hostsim could not run (exit " + std::to_string(run.status) + ")");
        const std::string errors = ReadFile(errorsFile);
        for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                   "runtime error:", "ERROR: UndefinedBehaviorSanitizer"})
            if (const std::size_t at = errors.find(marker); at != std::string::npos)
                faults.push_back(which +
                                 "a sanitizer report: " + errors.substr(at, errors.find('\n', at) - at));
        return !run.timedOut && !run.signal;
    };

    const std::map<std::string, std::string> before = Inventory(folder, {site, once});
    // The earlier run of a republish, and the site it leaves as the seed has it.
    if (!model.earlierText.empty()) {
        const auto environment = environmentOf("settings-earlier.json");
        const auto words = wordsOf(modelFolder / "earlier.json", site, false);
        outcome.command = commandOf(environment, words) + " && ";
        const Spawned earlier = Spawn(hostsim, words, environment, folder / "stdout-earlier.txt",
                                      folder / "stderr-earlier.txt", place.timeoutSeconds, runAs);
        if (!ended(earlier, folder / "stderr-earlier.txt", "the earlier run: "))
            return outcome;
        if (model.readOnlyFiles)
            SetModes(site, 0444, 0555, model.readOnlyFolders);
    }
    // One run beside two in one dialog, to compare with.
    Spawned single;
    if (model.twice) {
        const auto environment = environmentOf("settings-once.json");
        single = Spawn(hostsim, wordsOf(modelFile, once, false), environment, folder / "stdout-once.txt",
                       folder / "stderr-once.txt", place.timeoutSeconds, runAs);
        if (!ended(single, folder / "stderr-once.txt", "one run alone: "))
            return outcome;
    }
    const std::map<std::string, FileIdentity> earlierFiles = Identities(site);

    auto environment = environmentOf("settings.json");
    // What the add-in asked of the host, where the seed must know which references the run read.
    const fs::path callLog = folder / "calls.txt";
    if (!model.wrongReferences.empty() || model.hostFaults)
        environment.emplace_back("VHY_HOST_CALL_LOG", callLog.string());
    const auto words = wordsOf(modelFile, site, model.twice);
    outcome.command += commandOf(environment, words);
    const Spawned run = Spawn(hostsim, words, environment, folder / "stdout.txt", folder / "stderr.txt",
                              place.timeoutSeconds, runAs);
    outcome.status = run.status;
    const std::string errors = ReadFile(folder / "stderr.txt");
    const Lines errorLines = SplitLines(errors);
    const bool cameToAnEnd = ended(run, folder / "stderr.txt", "");
    const bool refused = errors.find("hostsim: " + modelFile.string() + ":") != std::string::npos;
    if (refused)
        faults.push_back("the host refused the model (a fault of the generator)");

    // Nothing changes outside the site's folder: the model, its documents and the canary as they
    // were, nothing new but the runs' settings and what hostsim printed.
    const std::map<std::string, std::string> after = Inventory(folder, {site, once});
    for (const auto& [path, state] : after) {
        if ((path.starts_with("settings") && path.ends_with(".json")) ||
            ((path.starts_with("stdout") || path.starts_with("stderr")) && path.ends_with(".txt")) ||
            path == callLog.filename().string())
            continue;
        const auto was = before.find(path);
        if (was == before.end())
            faults.push_back("wrote outside the site: " + path);
        else if (was->second != state)
            faults.push_back("changed outside the site: " + path);
    }
    for (const auto& [path, state] : before)
        if (!after.count(path))
            faults.push_back("removed outside the site: " + path);
    // The user's own files in the site's folder are left as they are.
    for (const auto& [path, text] : model.userFiles)
        if (!fs::is_regular_file(fs::symlink_status(site / path)) || ReadFile(site / path) != text)
            faults.push_back(path + ": the user's own file is gone or changed");

    // The exit status says what became of the run.
    const std::string charset = fs::is_directory(site) ? DeclaredCharset(site) : "UTF-8";
    if (run.status == 0) {
        // Of two runs in one dialog, the second's lines follow what hostsim tells of the first.
        const auto second = std::find_if(errorLines.rbegin(), errorLines.rend(), [](const std::string& line) {
            return line.starts_with("hostsim: the first run: ");
        });
        for (auto line = second.base(); line != errorLines.end(); ++line)
            if (!line->empty() && !line->ends_with("? Yes"))
                faults.push_back("exits 0, but says: " + *line);
    } else if (run.status > 0 && LastLine(errorLines).rfind("hostsim: ", 0) != 0) {
        faults.push_back("exits " + std::to_string(run.status) + " without a line that says why");
    }
    // A host that fails on purpose may leave a run nothing to publish, as long as every run in the
    // dialog says so alike.
    const bool mayStop = !model.plantedFolders.empty() || model.readOnlyFolders || model.hostFaults;
    if (run.status == 1 && !mayStop && !refused)
        faults.push_back(
            "stops before its end (exit 1), though the seed keeps no file of the site from being "
            "written: " +
            LastLine(errorLines));
    for (const std::string& line : errorLines) {
        if (line.find("sharing violation") != std::string::npos && !mayStop)
            faults.push_back("a file of the site could not be written: " + line);
        // Where the host fails no call on purpose and lacks nothing, a failure told as the host's is a
        // shape of the model the run took for one.
        if (!model.hostFaults && (line.starts_with("veskelhyplexivo: ") ||
                                  line.find("running an old version of") != std::string::npos))
            faults.push_back("tells a host failure where the host fails nothing: " + line.substr(0, 160));
    }
    if (model.twice && cameToAnEnd && run.status != single.status)
        faults.push_back("two runs in one dialog end with exit " + std::to_string(run.status) +
                         ", one run alone with " + std::to_string(single.status));

    // The site as a reader meets it, when the run came to an end of its own.
    if (!cameToAnEnd)
        return outcome;
    const bool whole = run.status == 0 || run.status == 3;
    if (!fs::is_directory(site)) {
        if (whole)
            faults.push_back("no site was written");
        return outcome;
    }
    const std::map<std::string, FileIdentity> afterFiles = Identities(site);
    const auto stale = [&](const std::string& path) {
        const auto was = earlierFiles.find(path);
        const auto now = afterFiles.find(path);
        return was != earlierFiles.end() && now != afterFiles.end() && was->second == now->second;
    };
    const bool pictures = model.settings.diagrams != "none";
    try {
        const SiteCheck check = CheckSite(site);
        for (const std::string& fault : check.faults) {
            // The files an earlier run left that this run did not write are no part of its site:
            // what this run wrote must not lead there (below).
            std::string where = fault.substr(0, fault.find(": "));
            if (const std::size_t colon = where.rfind(':');
                colon != std::string::npos &&
                where.find_first_not_of("0123456789", colon + 1) == std::string::npos)
                where.resize(colon);
            if (stale(where))
                continue;
            if (whole || !(fault.ends_with(", which is not there") ||
                           fault.ends_with(": no record names this contents file")))
                faults.push_back(fault);
        }
        const Json source = Json::parse(model.text);
        const std::set<std::string> own = OwnOutsideLinks(source);
        for (const std::string& link : check.outside)
            if (std::none_of(own.begin(), own.end(), [&](const std::string& allowed) {
                    return link.ends_with(": " + allowed) || link.ends_with(": file://" + allowed);
                }))
                faults.push_back(link.substr(0, link.rfind(": ")) + ": links " +
                                 link.substr(link.rfind(": ") + 2) +
                                 ", out of the site, which no document of the model names");
        // What this run wrote leads to no file an earlier run left that this one did not write.
        for (std::string& fault : LinksToLeftOvers(check, stale))
            faults.push_back(std::move(fault));

        // The pages of the model's lists, when the run went to its end.
        if (whole) {
            const ModelPages pages = PagesOfModel(model.text, pictures);
            const PageMatch match = MatchPages(pages, site, stale);
            // A run that tells a host failure may go without what the failure touched.
            const bool toldHostFaults = model.hostFaults && run.status == 3;
            for (const ExpectedPage* page :
                 toldHostFaults ? std::vector<const ExpectedPage*>() : match.missing)
                faults.push_back("no page shows " + Described(*page) + ", which the model lists");
            for (const ExpectedPage* page :
                 toldHostFaults ? std::vector<const ExpectedPage*>() : match.missingRecords)
                faults.push_back("no contents record names " + Described(*page));
            // What the run must name: an element in a list for other kinds, that it reads; an element
            // a diagram links, whose page it does not write.
            // What the run said, in the site's character set as UTF-8.
            const std::string told = FromCharset(errors, charset);
            const auto mustTell = [&](const std::string& name, const std::string& what) {
                if (run.status == 0)
                    faults.push_back(what + ", and the run says nothing (exit 0)");
                else if (told.find(TellTale(name, charset)) == std::string::npos)
                    faults.push_back(what + ", and the run does not name it");
            };
            // What the add-in asked of the host, where the seed logs it: (the element's id, the
            // operation).
            std::set<std::pair<std::string, std::string>> asked;
            for (const std::string& line : SplitLines(ReadFile(callLog)))
                if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
                    asked.emplace(line.substr(0, tab), line.substr(tab + 1));
            // A run that went without what a host failure touched need not have read the lists there.
            for (const HostileModel::Misplaced& misplaced : model.misplaced)
                if (pages.readLists.count({misplaced.ownerId, misplaced.key}) &&
                    (!toldHostFaults || asked.count({misplaced.ownerId, misplaced.key})))
                    mustTell(misplaced.name, "the " + misplaced.type + " " + Shown(misplaced.name) +
                                                 " stands among the " + misplaced.key + " of " +
                                                 misplaced.ownerId);
            // An element of another kind where one element refers to another, when the run read that
            // reference.
            for (const HostileModel::Misplaced& wrong : model.wrongReferences)
                if (asked.count({wrong.ownerId, wrong.key.substr(wrong.key.rfind(':') + 1)}))
                    mustTell(wrong.name, "the " + wrong.type + " " + Shown(wrong.name) + " stands as " +
                                             wrong.key + " of " + wrong.ownerId);
            // A diagram that links an element no list leads to is told where the run wrote it: a run
            // that told a host failure may not have.
            for (const LinkedElement& linked :
                 toldHostFaults ? std::vector<LinkedElement>() : pages.linkedUnlisted)
                mustTell(linked.name, "the diagram " + Shown(linked.diagram) + " links the " + linked.type +
                                          " " + Shown(linked.name) + " (" + linked.id +
                                          "), whose page no list of the model leads to");
            // A diagram's page shows its picture, which this run wrote; or the run names the picture.
            for (const MatchedPage& matched : match.matched) {
                if (!matched.expected->withPicture || toldHostFaults)
                    continue;
                const std::string picture = PictureOf(ReadFile(site / matched.path));
                const fs::path file =
                    picture.empty() ? fs::path() : (site / matched.path).parent_path() / PathOfHref(picture);
                const std::string inSite = file.lexically_normal().lexically_relative(site).generic_string();
                if (!picture.empty() && fs::is_regular_file(fs::symlink_status(file)) && !stale(inSite))
                    continue;
                const std::string name = FromCharset(fs::path(matched.path).stem().string(), charset);
                if (run.status == 3 && told.find(name + ".") != std::string::npos)
                    continue;
                faults.push_back(
                    matched.path + ": " +
                    (picture.empty() ? std::string("the diagram's page shows no picture")
                     : stale(inSite) ? "shows " + inSite + ", a picture of the earlier run"
                                     : "shows " + picture + ", which is no picture file of the site") +
                    (run.status == 3 ? ", and the run does not name it" : ", and the run exits 0"));
            }
            // Where the owner's page is written, each of its documents has a copy of its own.
            std::set<std::string> copies;
            for (const auto& [path, text] : FilesOf(site / "documents"))
                copies.insert(text);
            std::set<std::string> paged;
            for (const MatchedPage& matched : match.matched)
                paged.insert(matched.expected->id);
            if (model.settings.detail != "basic" && !toldHostFaults)
                for (const auto& [owner, document] : model.documents)
                    if (paged.count(owner) && !copies.count(document))
                        faults.push_back("documents: no copy holds " + Shown(document));
        }
    } catch (const std::exception& e) {
        faults.push_back("the site checker stopped: " + std::string(e.what()));
    }
    // No two paths of what this run wrote differ only in case, of any letter.
    std::set<std::string> written;
    for (const auto& [path, identity] : afterFiles)
        if (!stale(path))
            for (fs::path level = path; !level.empty(); level = level.parent_path())
                written.insert(level.generic_string());
    std::map<std::string, std::string> byFoldedCase;
    for (const std::string& path : written) {
        const auto [first, fresh] = byFoldedCase.try_emplace(CaseFolded(FromCharset(path, charset)), path);
        if (!fresh)
            faults.push_back(path + ": differs from " + first->second + " only in case");
    }
    // Two runs in one dialog write the site of one.
    if (model.twice && whole) {
        std::map<std::string, std::string> one = FilesOf(once), two = FilesOf(site);
        for (const auto& [path, text] : model.userFiles) { // the user's, checked above
            one.erase(path);
            two.erase(path);
        }
        std::size_t told = 0;
        for (const auto& [path, bytes] : one) {
            const auto other = two.find(path);
            if (other == two.end() || other->second != bytes)
                if (++told <= 5)
                    faults.push_back(path + ": " +
                                     (other == two.end() ? "written by one run alone, not by two"
                                                         : "differs from what one run alone writes"));
        }
        for (const auto& [path, bytes] : two)
            if (!one.count(path) && ++told <= 5)
                faults.push_back(path + ": written by two runs in one dialog, not by one alone");
    }
    return outcome;
}

} // namespace testsupport
