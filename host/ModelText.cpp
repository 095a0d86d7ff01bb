/*
 * Turns JSON text into one flat array of nodes and reads it back by index. Parse feeds the
 * parser's events to a builder, which appends a node for each kept key and value; its stack of
 * open containers says whose size to raise and whose end to fill in. ModelValue is then just an
 * index into that array, and its iterators step from sibling to sibling along the `next` links,
 * over whole subtrees at a time, without recursion.
 */
#include "ModelText.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <unordered_map>

namespace simhost {

using Kind = ModelValue::Kind;

// Builds the nodes from the parser's events. A container is a node followed by its members (an
// object's as key node, value), and learns where it ends when it closes.
struct ModelTextBuilder : nlohmann::json_sax<nlohmann::json> {
    ModelText& out;
    std::size_t maxDepth;
    std::vector<std::uint32_t> open; // the containers being read
    std::unordered_map<std::string, decltype(ModelText::Node::text)> keys; // each key's text
    std::size_t dropping = 0;        // containers being skipped, nested too deep
    std::string error;

    ModelTextBuilder(ModelText& text, int depth) : out(text), maxDepth(static_cast<std::size_t>(depth)) {}

    std::uint32_t Index(std::size_t i) {
        if (i > std::numeric_limits<std::uint32_t>::max())
            throw ModelTextError("too many values");
        return static_cast<std::uint32_t>(i);
    }
    ModelText::Node& Add(Kind kind) {
        ModelText::Node& node = out.nodes_.emplace_back();
        node.kind = static_cast<std::uint32_t>(kind);
        node.size = 0;
        node.whole = 0;
        // Final for a scalar or a key; a container's is overwritten by End once its contents are
        // in.
        node.next = Index(out.nodes_.size());
        return node;
    }
    // Whether a value at the current depth is kept; a value that is not takes its key with it.
    bool Keeps() {
        // Inside a skipped container key() adds no node, so there is none to take back.
        if (dropping)
            return false;
        // With maxDepth 1, {"a": {"b": 1}} keeps the root (0 open) and a's object (1 open). The
        // number comes with 2 open, so it is dropped, b's key node is popped, and a's object ends
        // up empty.
        if (open.size() <= maxDepth)
            return true;
        if (out.nodes_[open.back()].kind == static_cast<std::uint32_t>(Kind::kObject))
            out.nodes_.pop_back(); // the key
        return false;
    }
    void Counted() {
        constexpr std::uint32_t kMaxSize = (1u << 28) - 1;
        if (open.empty())
            return;
        ModelText::Node& container = out.nodes_[open.back()];
        // The size is a 28-bit field: one more would wrap it to 0.
        if (container.size == kMaxSize)
            throw ModelTextError("too many values in one array or object");
        ++container.size;
    }
    bool Scalar(Kind kind, auto set) {
        if (!Keeps())
            return true;
        set(Add(kind));
        Counted();
        return true;
    }
    void Text(ModelText::Node& node, std::string_view text) {
        node.text.at = Index(out.texts_.size());
        node.text.length = Index(text.size());
        out.texts_.append(text);
        // The new end must fit in 32 bits too, not only the offset and the length.
        Index(out.texts_.size());
    }
    bool Start(Kind kind) {
        if (!Keeps()) {
            ++dropping;
            return true;
        }
        // The parent must be counted before the push: afterwards the top of the stack is the new
        // container, which would count itself. The index pushed is the one that Add then fills.
        Counted();
        ++out.containers_;
        open.push_back(Index(out.nodes_.size()));
        Add(kind);
        return true;
    }
    bool End() {
        // Ends pair with the skipped starts, so `open` is left alone until the outermost skipped
        // container closes.
        if (dropping) {
            --dropping;
            return true;
        }
        out.nodes_[open.back()].next = Index(out.nodes_.size());
        open.pop_back();
        return true;
    }

    bool null() override { return Scalar(Kind::kNull, [](auto&) {}); }
    bool boolean(bool v) override { return Scalar(Kind::kBool, [&](auto& n) { n.flag = v; }); }
    bool number_integer(number_integer_t v) override {
        return Scalar(Kind::kInteger, [&](auto& n) { n.integer = v; });
    }
    bool number_unsigned(number_unsigned_t v) override {
        return Scalar(Kind::kUnsigned, [&](auto& n) { n.whole = v; });
    }
    bool number_float(number_float_t v, const string_t&) override {
        return Scalar(Kind::kFloat, [&](auto& n) { n.real = v; });
    }
    bool string(string_t& v) override {
        return Scalar(Kind::kText, [&](auto& n) { Text(n, v); });
    }
    bool binary(binary_t&) override { return true; } // JSON text has none
    bool start_object(std::size_t) override { return Start(Kind::kObject); }
    bool end_object() override { return End(); }
    bool start_array(std::size_t) override { return Start(Kind::kArray); }
    bool end_array() override { return End(); }
    bool key(string_t& k) override {
        if (dropping)
            return true;
        // A model has few keys, each given many times: each text is kept once, so that one key's
        // nodes all point at it.
        ModelText::Node& node = Add(Kind::kKey);
        if (auto known = keys.find(k); known != keys.end()) {
            node.text = known->second;
        } else {
            Text(node, k);
            keys.emplace(k, node.text);
        }
        ++out.keys_;
        // A key given twice: the earlier member is passed over, the later one holds.
        const ModelText::Node& object = out.nodes_[open.back()];
        // The object's size counts the members already complete, so the new key, whose value is
        // still to come, is not compared with itself. In {"a": 1, "b": 2, "a": 3} the object is
        // node 0 and its keys are nodes 1, 3 and 5. At the second "a" the size is 2, the walk
        // starts at node 1, matches and marks it. Marked members still count in the size, which
        // keeps this walk's bound right for later keys.
        for (std::uint32_t i = open.back() + 1, n = 0; n < object.size; i = out.nodes_[i + 1].next, ++n) {
            ModelText::Node& earlier = out.nodes_[i];
            if (earlier.size == 0 && earlier.text.at == out.nodes_.back().text.at) {
                earlier.size = 1;
                break;
            }
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // Returning false only makes sax_parse return false, so the message is kept here for Parse
        // to throw.
        error = e.what();
        return false;
    }
};

ModelText ModelText::Parse(std::string_view text, int maxDepth) {
    ModelText result;
    // About a value to every ten characters of a model file, and texts are most of what it holds:
    // room for both at once spares copies while it grows.
    result.nodes_.reserve(text.size() / 8 + 1);
    result.texts_.reserve(text.size());
    ModelTextBuilder builder(result, maxDepth);
    // The builder's own ModelTextError passes straight through this call. After success node 0
    // exists, which Root() relies on: the root value is read with no container open, so it is
    // never dropped.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder))
        throw ModelTextError(builder.error);
    return result;
}

Kind ModelValue::GetKind() const {
    return static_cast<Kind>(text_->nodes_[node_].kind);
}

// This and the getters below read the node's union without looking at its kind, so the caller must
// check the kind first.
bool ModelValue::Bool() const {
    return text_->nodes_[node_].flag;
}

std::int64_t ModelValue::Integer() const {
    return text_->nodes_[node_].integer;
}

std::uint64_t ModelValue::Unsigned() const {
    return text_->nodes_[node_].whole;
}

std::string_view ModelValue::Text() const {
    const auto& node = text_->nodes_[node_];
    return std::string_view(text_->texts_).substr(node.text.at, node.text.length);
}

std::size_t ModelValue::Size() const {
    return text_->nodes_[node_].size;
}

const char* ModelValue::KindName() const {
    switch (GetKind()) {
    case Kind::kNull:
        return "null";
    case Kind::kBool:
        return "a bool";
    case Kind::kText:
    case Kind::kKey:
        return "a text";
    case Kind::kArray:
        return "an array";
    case Kind::kObject:
        return "an object";
    default:
        return "a number";
    }
}

std::string ModelValue::Dump() const {
    switch (GetKind()) {
    case Kind::kNull:
        return "null";
    case Kind::kBool:
        return Bool() ? "true" : "false";
    case Kind::kInteger:
        return nlohmann::json(Integer()).dump();
    case Kind::kUnsigned:
        return nlohmann::json(Unsigned()).dump();
    case Kind::kFloat:
        return nlohmann::json(text_->nodes_[node_].real).dump();
    case Kind::kText:
    case Kind::kKey:
        // The parser accepts only valid UTF-8, so dump(), which throws on anything else, can write
        // these texts.
        return nlohmann::json(std::string(Text())).dump();
    default:
        return KindName();
    }
}

// A linear scan in file order. Members() passes over repeated keys, so the first match is the one
// that holds; the default value returned otherwise has no text, which makes Valid() false.
ModelValue ModelValue::Find(std::string_view key) const {
    for (const ModelMember& member : Members())
        if (member.key == key)
            return member.value;
    return {};
}

// A container's contents start right after its node and stop at its `next`. When it is empty both
// are the same index, and the range is empty.
ModelValue::Range ModelValue::Elements() const {
    return {text_, node_ + 1, text_->nodes_[node_].next, false};
}

ModelValue::Range ModelValue::Members() const {
    return {text_, node_ + 1, text_->nodes_[node_].next, true};
}

ModelValue::Iterator::Iterator(const ModelText* text, std::uint32_t node, std::uint32_t end, bool members)
    : text_(text), node_(node), end_(end), members_(members) {
    SkipRepeatedKeys();
}

// Only for objects: an array element's size is its own count, so without the members_ test [[1,
// 2]] would lose its inner array. The end is checked before the node is read, since it may lie one
// past the last node.
void ModelValue::Iterator::SkipRepeatedKeys() {
    while (members_ && node_ != end_ && text_->nodes_[node_].size != 0)
        node_ = text_->nodes_[node_ + 1].next;
}

ModelValue::Iterator& ModelValue::Iterator::operator++() {
    // A key's own `next` is merely its value, so a member is left through the value's `next`,
    // which jumps everything nested in it.
    node_ = text_->nodes_[members_ ? node_ + 1 : node_].next;
    SkipRepeatedKeys();
    return *this;
}

ModelMember ModelValue::Iterator::operator*() const {
    if (!members_)
        return {{}, ModelValue(text_, node_)};
    return {ModelValue(text_, node_).Text(), ModelValue(text_, node_ + 1)};
}

} // namespace simhost
