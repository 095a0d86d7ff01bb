/*
 * Works out from a model file's JSON which pages and contents records a published site should
 * have, and pairs them with what the site holds. PagesOfModel indexes the objects, then walks the
 * package trees and collects the pages, the lists read and the linked elements that no list led
 * to. MatchPages turns the expected names into what the site's character set shows, reads the
 * headings on disk and gives each file to at most one expected page. During the walk an object is
 * known by its address in the parsed JSON, so that document has to outlive the walk and stay
 * unchanged.
 */
#include "testsupport/ExpectedPages.h"

#include "testsupport/ScratchFolder.h"
#include "testsupport/SiteCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

using Json = nlohmann::json;

bool IsPackageType(const std::string& type) {
    return type == "LogicalPackage" || type == "ComponentPackage" || type == "DeploymentPackage";
}

// The model file's objects: by id, and each typed object with the package it is nested in.
class ModelIndex {
public:
    explicit ModelIndex(const Json& root) { Visit(root, nullptr); }

    // The object a value stands for: an id, or an object of a type; null for anything else.
    const Json* Object(const Json& value) const {
        // A collection does not count as an object here, whether named by id or written in place;
        // Items is the way to what it holds.
        if (value.is_string()) {
            const auto it = byId_.find(value.get<std::string>());
            return it == byId_.end() || IsCollection(*it->second) ? nullptr : it->second;
        }
        return value.is_object() && value.contains("type") && value["type"].is_string() &&
                       !IsCollection(value)
                   ? &value
                   : nullptr;
    }

    // The value of the object's key, or of the key qualified by a proxy ("StateProxy::GetSubstates").
    static const Json* Value(const Json& object, const std::string& key) {
        if (!object.is_object())
            return nullptr;
        if (const auto it = object.find(key); it != object.end())
            return &*it;
        // The plain key wins over a qualified one. The "::" in front keeps longer names out:
        // "GetStates" does not find a key "AllGetStates".
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.key().ends_with("::" + key))
                return &*it;
        return nullptr;
    }

    // A null object gives null, so lookups can be chained without a test in between, as the
    // constructor of Walk does with the current model.
    const Json* One(const Json* object, const std::string& key) const {
        const Json* value = object ? Value(*object, key) : nullptr;
        return value ? Object(*value) : nullptr;
    }

    // The objects a collection of the object lists, in order (a collection object's items too).
    std::vector<const Json*> Items(const Json* object, const std::string& key) const {
        std::vector<const Json*> items;
        const Json* value = object ? Value(*object, key) : nullptr;
        // A list may be an array, a collection object or the id of a collection, and these lines
        // bring each form down to an array. The id is looked up in byId_ directly because Object
        // turns collections away.
        if (value && value->is_string()) {
            const auto it = byId_.find(value->get<std::string>());
            value = it == byId_.end() ? nullptr : it->second;
        }
        if (value && value->is_object() && IsCollection(*value))
            value = Value(*value, "items");
        if (!value || !value->is_array())
            return items;
        // Entries that stand for no object are dropped; an object listed twice stays twice, and
        // the callers guard against that.
        for (const Json& item : *value)
            if (const Json* found = Object(item))
                items.push_back(found);
        return items;
    }

    // The package the object is nested in, or the one its GetParentPackage names.
    const Json* PackageOf(const Json* object) const {
        // A GetParentPackage that is present decides alone: if it names nothing known the answer
        // is null, and the nesting is not consulted.
        if (const Json* given = Value(*object, "GetParentPackage"))
            return Object(*given);
        const auto it = packageOf_.find(object);
        return it == packageOf_.end() ? nullptr : it->second;
    }

private:
    static bool IsCollection(const Json& object) {
        const Json* type = Value(object, "type");
        return type && type->is_string() && (*type == "Collection" || *type == "StringCollection");
    }

    // Goes through the document depth first and hands down the innermost package met on the way,
    // null outside of one.
    void Visit(const Json& value, const Json* package) {
        if (value.is_array()) {
            for (const Json& item : value)
                Visit(item, package);
            return;
        }
        if (!value.is_object())
            return;
        const bool typed = value.contains("type") && value["type"].is_string();
        if (typed) {
            // emplace keeps the first object that has an id; a later one with the same id is not
            // found by it, though it still gets its entry in packageOf_.
            if (value.contains("id") && value["id"].is_string())
                byId_.emplace(value["id"].get<std::string>(), &value);
            // Has to come before package is replaced below, so that a package is recorded under
            // the one around it and not under itself.
            packageOf_[&value] = package;
            if (IsPackageType(value["type"].get<std::string>()))
                package = &value;
        }
        // What stands under "fail" is left out of both maps, so an id that occurs only there
        // stands for no object.
        for (const auto& [key, inner] : value.items())
            if (key != "fail")
                Visit(inner, package);
    }

    // Both maps point into the caller's document and own nothing.
    std::map<std::string, const Json*> byId_;
    std::map<const Json*, const Json*> packageOf_;
};

// A missing value and one that is not a string both give "", so callers cannot tell them from an
// empty text.
std::string TextOf(const Json& object, const char* key) {
    const Json* value = ModelIndex::Value(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::string TypeOf(const Json& object) {
    return TextOf(object, "type");
}

// A type outside the table gives an empty word and not null, so the result can go straight into a
// std::string.
const char* KindWord(const std::string& type) {
    static const std::map<std::string, const char*> kWords = {
        {"LogicalPackage", "Package"},
        {"ComponentPackage", "Package"},
        {"DeploymentPackage", "Package"},
        {"Class", "Class"},
        {"Capsule", "Capsule"},
        {"Protocol", "Protocol"},
        {"UseCase", "Use Case"},
        {"Component", "Component"},
        {"Processor", "Processor"},
        {"Device", "Device"},
        {"ComponentInstance", "Component Instance"},
        {"InteractionInstance", "Interaction Instance"},
        {"Environment", "Interaction Instance"},
    };
    const auto it = kWords.find(type);
    return it == kWords.end() ? "" : it->second;
}

// The walk of the lists a run publishes, from the model's root packages down.
class Walk {
public:
    Walk(const Json& root, bool pictures) : index_(root), pictures_(pictures) {
        // The "application" key has to exist, because operator[] on a const object requires it. A
        // missing model is harmless: One passes the null on and Tree returns at once.
        const Json* model = index_.One(&root["application"], "GetCurrentModel");
        Tree(index_.One(model, "GetFirstRootLogicalPackage"), "LogicalPackage");
        Tree(index_.One(model, "GetSecondRootLogicalPackage"), "LogicalPackage");
        Tree(index_.One(model, "GetRootComponentPackage"), "ComponentPackage");
        Tree(index_.One(model, "GetRootDeploymentPackage"), "DeploymentPackage");
        // Pictures comes after the packages because it works from the classifiers, collaborations
        // and diagrams that Package gathers.
        for (const Json* package : walked_)
            Package(*package);
        if (pictures_)
            Pictures();
    }

    ModelPages result;

private:
    // The package tree: every package listed, once; the loaded ones are published.
    void Tree(const Json* package, const std::string& type) {
        // The insertion fails for a package met before, which also ends the recursion if packages
        // list each other in a ring. A package of another type than the tree's is not followed.
        if (!package || TypeOf(*package) != type || !inTree_.insert(package).second)
            return;
        const Json* loaded = ModelIndex::Value(*package, "IsLoaded");
        // A package that is not loaded gets no page, yet its sub-packages are still visited, so a
        // loaded one below it is published. A missing or non-boolean IsLoaded counts as not
        // loaded.
        if (loaded && loaded->is_boolean() && loaded->get<bool>()) {
            walked_.push_back(package);
            walkedSet_.insert(package);
        }
        for (const Json* sub : Listed(*package, "GetSubPackages", {type.c_str()}))
            Tree(sub, type);
    }

    // The elements of the types given that the object's list holds; the list counts as read.
    std::vector<const Json*> Listed(const Json& owner, const std::string& key,
                                    std::initializer_list<const char*> types) {
        // The read is noted even when the list turns out missing or empty, so a call to Listed is
        // itself part of the result. An owner without an id cannot be named and is left out.
        if (const std::string id = TextOf(owner, "id"); !id.empty())
            result.readLists.insert({id, key});
        std::vector<const Json*> found;
        for (const Json* item : index_.Items(&owner, key))
            if (std::any_of(types.begin(), types.end(),
                            [&](const char* type) { return TypeOf(*item) == type; }))
                found.push_back(item);
        return found;
    }

    // Gives the words a heading may begin with: a Class with the stereotype "actor" gives "Class"
    // and "actor", and either one will do when headings are compared.
    std::vector<std::string> Words(const Json& element, const char* word) {
        std::vector<std::string> words = {word};
        for (const char* key : {"GetStereotype", "GetStereotypeName"})
            if (const std::string stereotype = TextOf(element, key); !stereotype.empty())
                words.push_back(stereotype);
        return words;
    }

    // The first call for an element wins: reached again by another list, it keeps its heading,
    // words and record flag, and no second page is expected.
    void Page(const Json& element, ExpectedPage::Heading heading, std::vector<std::string> words,
              bool recorded) {
        if (!paged_.insert(&element).second)
            return;
        ExpectedPage page;
        page.heading = heading;
        page.words = std::move(words);
        page.type = TypeOf(element);
        page.name = TextOf(element, "GetName");
        page.id = TextOf(element, "id");
        page.recorded = recorded;
        page.withPicture = heading == ExpectedPage::Heading::Diagram;
        result.pages.push_back(std::move(page));
    }

    // With recorded set, MatchPages looks for a contents record of the name besides the page
    // itself; instances pass false.
    void Titled(const Json& element, bool recorded = true) {
        Page(element, ExpectedPage::Heading::Titled, Words(element, KindWord(TypeOf(element))), recorded);
    }

    void Diagram(const Json* diagram, std::vector<std::string> words) {
        if (!diagram)
            return;
        Page(*diagram, ExpectedPage::Heading::Diagram, std::move(words), true);
        // Kept even when the page was already listed. Its views are then searched twice, which
        // adds nothing because reported_ admits an element once.
        diagrams_.push_back(diagram);
    }

    void Package(const Json& package) {
        Titled(package);
        const std::string type = TypeOf(package);
        if (type == "LogicalPackage") {
            // Each list is filtered to its own type, so a Capsule that stands in GetClasses is
            // passed over there.
            for (const auto& [key, element] :
                 {std::pair{"GetUseCases", "UseCase"}, std::pair{"GetClasses", "Class"},
                  std::pair{"GetCapsules", "Capsule"}, std::pair{"GetProtocols", "Protocol"}}) {
                for (const Json* classifier : Listed(package, key, {element})) {
                    Titled(*classifier);
                    // Remembered for Pictures, which looks here for state machines, structures,
                    // collaborations and interactions.
                    classifiers_.push_back(classifier);
                    if (TypeOf(*classifier) != "Protocol")
                        continue;
                    // A signal's first word tells its direction instead of its type, so Words gets
                    // it directly and not through KindWord. Signals have pages but no contents
                    // records.
                    for (const Json* signal : Listed(*classifier, "GetInSignals", {"Signal"}))
                        Page(*signal, ExpectedPage::Heading::Titled, Words(*signal, "In Signal"), false);
                    for (const Json* signal : Listed(*classifier, "GetOutSignals", {"Signal"}))
                        Page(*signal, ExpectedPage::Heading::Titled, Words(*signal, "Out Signal"), false);
                }
            }
            if (pictures_) {
                // The heading of a ClassDiagram may start with either of the two words, so both
                // are given.
                for (const Json* diagram : Listed(package, "GetClassDiagrams", {"ClassDiagram"}))
                    Diagram(diagram, {"Class Diagram", "Use Case Diagram"});
                // Only gathered at this point; Pictures makes their pages together with those of
                // the collaborations that classifiers own.
                for (const Json* collaboration : Listed(package, "GetCollaborations", {"Collaboration"}))
                    collaborations_.push_back(collaboration);
            }
        } else if (type == "ComponentPackage") {
            for (const Json* component : Listed(package, "GetComponents", {"Component"}))
                Titled(*component);
            if (pictures_)
                for (const Json* diagram : Listed(package, "GetComponentDiagrams", {"ComponentDiagram"}))
                    Diagram(diagram, {"Component Diagram"});
        } else {
            // Only a DeploymentPackage can get here, since Tree admits no types but the three it
            // is called with.
            for (const Json* processor : Listed(package, "GetProcessors", {"Processor"})) {
                Titled(*processor);
                for (const Json* instance :
                     Listed(*processor, "GetComponentInstances", {"ComponentInstance"}))
                    Titled(*instance, false);
            }
            for (const Json* device : Listed(package, "GetDevices", {"Device"}))
                Titled(*device);
            if (pictures_)
                for (const Json* diagram : Listed(package, "GetDeploymentDiagrams", {"DeploymentDiagram"}))
                    Diagram(diagram, {"Deployment Diagram"});
        }
    }

    // The pages only pictures lead to: state machines, collaborations and interactions.
    void Pictures() {
        // Filled from capsule structures, protocols and collaborations, and gone through once at
        // the end, so the sequence diagrams of the three sources share one set of rules.
        std::vector<const Json*> interactions;
        for (const Json* classifier : classifiers_) {
            const std::string type = TypeOf(*classifier);
            const Json* machine = index_.One(classifier, "GetStateMachine");
            if (machine && TypeOf(*machine) == "StateMachine") {
                // States are expected only where the machine has a diagram. Their headings are the
                // bare name, without a kind word, and they have no contents records.
                if (const Json* diagram = index_.One(machine, "GetDiagram")) {
                    Diagram(diagram, {"State Diagram"});
                    for (const Json* vertex : Listed(*machine, "GetStates",
                                                     {"CompositeState", "JunctionPoint", "ChoicePoint",
                                                      "InitialPoint", "FinalState"}))
                        Page(*vertex, ExpectedPage::Heading::Plain, {}, false);
                }
            }
            if (type == "Class" || type == "Capsule" || type == "UseCase")
                for (const Json* collaboration : Listed(*classifier, "GetCollaborations", {"Collaboration"}))
                    collaborations_.push_back(collaboration);
            if (type == "Capsule") {
                const Json* structure = index_.One(classifier, "GetStructure");
                // A structure without a diagram hides its interactions too. A diagram found here
                // proves that structure is not null, which the dereference below needs.
                if (const Json* diagram = index_.One(structure, "GetCollaborationDiagram")) {
                    Diagram(diagram, {"Structure Diagram"});
                    for (const Json* interaction : Listed(*structure, "GetInteractions", {"Interaction"}))
                        interactions.push_back(interaction);
                }
            }
            // A protocol owns its interactions directly, so unlike the other sources they do not
            // depend on a collaboration diagram.
            if (type == "Protocol")
                for (const Json* interaction : Listed(*classifier, "GetInteractions", {"Interaction"}))
                    interactions.push_back(interaction);
        }
        for (const Json* collaboration : collaborations_) {
            if (const Json* diagram = index_.One(collaboration, "GetCollaborationDiagram")) {
                Diagram(diagram, {"Collaboration Diagram"});
                for (const Json* interaction : Listed(*collaboration, "GetInteractions", {"Interaction"}))
                    interactions.push_back(interaction);
            }
        }
        for (const Json* interaction : interactions) {
            // Without a sequence diagram an interaction gives nothing: neither its messages nor
            // its instances are read or expected.
            const Json* diagram = index_.One(interaction, "GetSequenceDiagram");
            if (!diagram)
                continue;
            Diagram(diagram, {"Sequence Diagram"});
            for (const Json* message : Listed(*interaction, "GetMessages", {"Message"}))
                Page(*message, ExpectedPage::Heading::Message, {}, false);
            for (const Json* instance :
                 Listed(*interaction, "GetInstances", {"InteractionInstance", "Environment"}))
                Titled(*instance, false);
        }
        // Has to be last, because it takes an element missing from paged_ for one that no list led
        // to; a page added afterwards would make that wrong.
        LinkedUnlisted();
    }

    // The elements the diagrams show, linked, whose pages no walked list leads to.
    void LinkedUnlisted() {
        for (const Json* diagram : diagrams_) {
            const std::string type = TypeOf(*diagram);
            // Items is used and not Listed, so looking through the views does not count as a list
            // read.
            for (const Json* view : index_.Items(diagram, "GetItemViews")) {
                const Json* element = index_.One(view, "GetModelElement");
                if (!element || paged_.count(element))
                    continue;
                const std::string kind = TypeOf(*element);
                // Sequence diagrams link their instances. Class diagrams link classifiers, but
                // only those whose package was reached and loaded: a Class from an unloaded
                // package is shown without a link. Other diagrams link nothing that counts here.
                const bool linked =
                    type == "SequenceDiagram" ? kind == "InteractionInstance" || kind == "Environment"
                    : type == "ClassDiagram"
                        ? (kind == "Class" || kind == "Capsule" || kind == "Protocol" || kind == "UseCase") &&
                              walkedSet_.count(index_.PackageOf(element))
                        : false;
                // An element shown by several diagrams is reported once, with the name of the
                // first.
                if (linked && reported_.insert(element).second)
                    result.linkedUnlisted.push_back({kind, TextOf(*element, "GetName"),
                                                     TextOf(*element, "id"), TextOf(*diagram, "GetName")});
            }
        }
    }

    ModelIndex index_;
    bool pictures_;
    // Holds the packages met, loaded or not; walked_ and walkedSet_ hold just the loaded ones, the
    // first for order and the second for lookup.
    std::set<const Json*> inTree_;
    std::vector<const Json*> walked_;
    std::set<const Json*> walkedSet_;
    std::vector<const Json*> classifiers_;
    std::vector<const Json*> collaborations_;
    std::vector<const Json*> diagrams_;
    std::set<const Json*> paged_;
    std::set<const Json*> reported_;
};

// The ends in `text` of a match of `pattern` from `at`, where each NUL of the pattern stands for
// up to eight characters of any kind.
std::vector<std::size_t> MatchEnds(const std::string& pattern, const std::string& text, std::size_t at) {
    // The piece before the first NUL has to match exactly, then the rest is tried behind each gap
    // of 0 to 8 characters. With 'a', NUL, 'b' on "axxb", the piece ends at 1, the gap of 2 finds
    // the 'b' at 3, and the end returned is 4. The position may equal the text's size but not
    // exceed it, as compare would throw.
    const std::size_t nul = pattern.find('\0');
    const std::string piece = pattern.substr(0, nul);
    if (text.compare(at, piece.size(), piece) != 0)
        return {};
    at += piece.size();
    if (nul == std::string::npos)
        return {at};
    std::vector<std::size_t> ends;
    // Different gaps can lead to the same end, so ends may repeat. Each further NUL multiplies the
    // tries by up to nine.
    for (std::size_t gap = 0; gap <= 8 && at + gap <= text.size(); ++gap)
        for (const std::size_t end : MatchEnds(pattern.substr(nul + 1), text, at + gap))
            ends.push_back(end);
    return ends;
}

bool MatchesWhole(const std::string& pattern, const std::string& text) {
    // The ends are collected in full because the first need not be the right one: 'a' and NUL on
    // "abc" gives 1, 2 and 3, and only 3 is the whole text.
    const std::vector<std::size_t> ends = MatchEnds(pattern, text, 0);
    return std::find(ends.begin(), ends.end(), text.size()) != ends.end();
}

// The heading of a page: the text of its first bold paragraph of the largest size, to its end or
// to the end of its line where it is not closed.
constexpr std::string_view kHeadingStart = "SIZE=3><b>";

std::string HeadingOf(const std::string& page, const std::string& charset) {
    const std::size_t paragraph = page.find(kHeadingStart);
    if (paragraph == std::string::npos)
        return {};
    const std::size_t start = paragraph + kHeadingStart.size();
    // A mark that is not found gives npos, the largest value, so min picks the other one. With
    // neither found, the heading runs to the end of the page.
    const std::size_t end = std::min(page.find("</b></font></p>", start), page.find('\n', start));
    return FromCharset(HtmlText(page.substr(start, end == std::string::npos ? end : end - start)), charset);
}

// An expected page as the site's character set shows its heading: the name (a tab as four blanks)
// and the beginnings and ends the heading may have, made once for all the headings. An empty name
// shows as "Not Named" in some kinds' headings and as nothing in others' (a device's, a use case's,
// a state's: the name as the host gives it; a diagram's heading then ends with its owner's name).
struct Shown {
    Shown(const ExpectedPage& page, const std::string& charset) : page(page) {
        for (const char c : AsCharsetShows(page.name, charset))
            name += c == '\t' ? std::string(4, ' ') : std::string(1, c);
        // For the word "Device", the name "Pump" gives the one start "Device Pump"; an empty name
        // gives "Device Not Named" and "Device ".
        const std::string named = page.name.empty() ? "Not Named" : name;
        for (const std::string& word : page.words) {
            const std::string shownWord = AsCharsetShows(word, charset);
            if (page.heading == ExpectedPage::Heading::Diagram) {
                starts.push_back(shownWord + ": ");
                continue;
            }
            starts.push_back(shownWord + " " + named);
            if (page.name.empty())
                starts.push_back(shownWord + " ");
        }
        // A diagram named "Main" has to end with " / Main". For the other kinds an empty name ends
        // with " Not Named", which only messages make use of.
        end = page.heading == ExpectedPage::Heading::Diagram ? " / " + name : " " + named;
        // Unlike name, the label keeps its tabs.
        label = AsCharsetShows(page.name, charset);
    }

    bool Heads(const std::string& heading) const {
        switch (page.heading) {
        case ExpectedPage::Heading::Plain:
            return MatchesWhole(name, heading);
        case ExpectedPage::Heading::Message:
            // Something has to stand in front of the name: a heading that consists of the ending
            // alone does not fit.
            return heading.size() > end.size() && heading.ends_with(end);
        case ExpectedPage::Heading::Diagram:
            // A diagram without a name is judged by its start alone.
            return (page.name.empty() || heading.ends_with(end)) &&
                   std::any_of(starts.begin(), starts.end(),
                               [&](const std::string& start) { return heading.starts_with(start); });
        case ExpectedPage::Heading::Titled:
            break;
        }
        for (const std::string& start : starts) {
            // Without a NUL the whole start is compared. This plain comparison comes first because
            // it spares most headings the search over gaps.
            const std::size_t fixed = std::min(start.find('\0'), start.size());
            if (heading.compare(0, fixed, start, 0, fixed) != 0)
                continue; // the beginning before any NUL differs
            // After the name the heading may stop or go on with " {" or " :". So "Class Pump" fits
            // "Class Pump {x}" but neither "Class Pumps" nor "Class Pump House".
            for (const std::size_t at : MatchEnds(start, heading, 0))
                if (at == heading.size() || heading.compare(at, 2, " {") == 0 ||
                    heading.compare(at, 2, " :") == 0)
                    return true;
        }
        return false;
    }

    // A reference, so the expected page has to outlive this object.
    const ExpectedPage& page;
    std::string name;                // as the heading shows it
    std::vector<std::string> starts; // what the heading may begin with
    std::string end;                 // what it ends with (diagrams, messages)
    std::string label;               // the name as a contents record shows it
};

} // namespace

ModelPages PagesOfModel(const std::string& modelText, bool pictures) {
    const Json root = Json::parse(modelText);
    // The walk points into root, which is declared first and so outlives it. Malformed JSON makes
    // the parse above throw before a walk starts.
    Walk walk(root, pictures);
    return std::move(walk.result);
}

PageMatch MatchPages(const ModelPages& pages, const fs::path& site,
                     const std::function<bool(const std::string&)>& leftOver) {
    // Takes a path relative to the site with forward slashes. Without a leftOver function each
    // file counts as written by this run.
    const auto ofThisRun = [&](const std::string& path) { return !leftOver || !leftOver(path); };
    const std::string charset = DeclaredCharset(site);
    // Runs parallel to pages.pages, so the same index p serves both below.
    std::vector<Shown> shown;
    for (const ExpectedPage& page : pages.pages)
        shown.emplace_back(page, charset);
    std::vector<std::pair<std::string, std::string>> headings; // path, heading
    std::error_code error;
    // An error ends the scan without a report. A site folder that cannot be opened gives no
    // headings, and the expected pages then come out as missing.
    for (auto it = fs::recursive_directory_iterator(site, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string extension = it->path().extension().string();
        const std::string path = it->path().lexically_relative(site).generic_string();
        if ((extension == ".htm" || extension == ".html") && it->is_regular_file() && !it->is_symlink() &&
            ofThisRun(path))
            if (const std::string page = ReadFile(it->path()); page.find(kHeadingStart) != std::string::npos)
                headings.emplace_back(path, HeadingOf(page, charset)); // empty for a state without a name
    }
    // One page to each expected page, by augmenting paths: twins and loose headings take the pages
    // that fit them when another expected page needs the one they took first.
    std::vector<std::vector<std::size_t>> fits(pages.pages.size());
    for (std::size_t p = 0; p < pages.pages.size(); ++p)
        for (std::size_t h = 0; h < headings.size(); ++h)
            if (shown[p].Heads(headings[h].second))
                fits[p].push_back(h);
    // The number of expected pages is one past the last index and stands for a heading that nobody
    // has taken.
    std::vector<std::size_t> owner(headings.size(), pages.pages.size());
    std::vector<char> seen;
    // Tries to find a heading for p, moving earlier owners where needed. Say A fits headings 1 and
    // 2, and B only 1: A takes 1 first, then B finds it owned, A is asked again and moves to 2,
    // and B gets 1. When no chain works out, the owners stay as they were.
    const std::function<bool(std::size_t)> augment = [&](std::size_t p) {
        for (const std::size_t h : fits[p]) {
            if (seen[h])
                continue;
            // Marked before the recursion, so that a chain of owners cannot come back to the same
            // heading and run on without end.
            seen[h] = 1;
            if (owner[h] == pages.pages.size() || augment(owner[h])) {
                owner[h] = p;
                return true;
            }
        }
        return false;
    };
    PageMatch match;
    for (std::size_t p = 0; p < pages.pages.size(); ++p) {
        // Each search starts with fresh marks, because a heading that led nowhere for one expected
        // page may serve the next. Pages matched earlier can change their heading but do not lose
        // their match.
        seen.assign(headings.size(), 0);
        if (!augment(p))
            match.missing.push_back(&pages.pages[p]);
    }
    // Headings without an owner are not reported. The pointers stored here and in the missing
    // lists refer to the caller's pages, which have to outlive the result.
    for (std::size_t h = 0; h < headings.size(); ++h)
        if (owner[h] != pages.pages.size())
            match.matched.push_back({&pages.pages[owner[h]], headings[h].first});

    std::vector<std::string> labels;
    for (auto& [file, label] : ContentsLabels(site))
        if (ofThisRun(file))
            labels.push_back(std::move(label));
    // Unlike pages, records are not paired off: one label satisfies each expected page whose name
    // fits it.
    for (const Shown& page : shown)
        if (page.page.recorded && std::none_of(labels.begin(), labels.end(), [&](const std::string& label) {
                return MatchesWhole(page.label, label);
            }))
            match.missingRecords.push_back(&page.page);
    return match;
}

std::string Described(const ExpectedPage& page) {
    // Dumping the name as JSON puts it in quotes and makes control characters visible, such as a
    // tab as \t. The replace handler keeps a name that is not valid UTF-8 from throwing. A result
    // reads: the Class "Pump" (id).
    const nlohmann::json name = page.name;
    return "the " + page.type + " " + name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           (page.id.empty() ? "" : " (" + page.id + ")");
}

} // namespace testsupport
