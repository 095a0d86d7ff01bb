// A model file's JSON as the loader reads it: parsed once into one flat array of nodes, the texts
// in one buffer, so that a file of a million values costs a few allocations instead of a tree of
// them, and keys keep the order of the file.
//
//   ModelText text = ModelText::Parse(R"({"type": "Class", "GetName": "Lamp"})");
//   for (auto [key, value] : text.Root().Members()) ...
#pragma once

#include "HostStorage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

class ModelText;

// One value of a parsed text; it points into the text, which must outlive it.
class ModelValue {
public:
    enum class Kind : std::uint8_t { kNull, kBool, kInteger, kUnsigned, kFloat, kText, kArray, kObject, kKey };

    Kind GetKind() const;
    bool IsNull() const { return GetKind() == Kind::kNull; }
    bool IsBool() const { return GetKind() == Kind::kBool; }
    bool IsText() const { return GetKind() == Kind::kText; }
    bool IsArray() const { return GetKind() == Kind::kArray; }
    bool IsObject() const { return GetKind() == Kind::kObject; }
    // A whole number (of either sign), and one read as unsigned (JSON's non-negative integers).
    bool IsInteger() const { return GetKind() == Kind::kInteger || GetKind() == Kind::kUnsigned; }
    bool IsUnsigned() const { return GetKind() == Kind::kUnsigned; }

    bool Bool() const;
    std::int64_t Integer() const; // of an unsigned beyond its range: wrapped, as a cast does
    std::uint64_t Unsigned() const;
    std::string_view Text() const;
    // The members of an array or object (the members of an object, not its keys).
    std::size_t Size() const;

    // "null", "a bool", "a text", "an array", "an object" or "a number".
    const char* KindName() const;
    // A scalar as JSON writes it; an array or object by its kind alone.
    std::string Dump() const;

    // An object's member of that key, or no value. A key the file gives twice is one member, with
    // the last value.
    ModelValue Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key).Valid(); }
    bool Valid() const { return text_ != nullptr; }

    // Iteration: the elements of an array, the (key, value) members of an object (ModelMember).
    class Iterator;
    class Range;
    Range Elements() const; // of an array
    Range Members() const;  // of an object

private:
    friend class ModelText;
    ModelValue() = default;
    ModelValue(const ModelText* text, std::uint32_t node) : text_(text), node_(node) {}

    const ModelText* text_ = nullptr;
    std::uint32_t node_ = 0;
};

// A member of an object (an element of an array has no key).
struct ModelMember {
    std::string_view key;
    ModelValue value;
};

class ModelValue::Iterator {
public:
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }
    Iterator& operator++();
    ModelMember operator*() const;

private:
    friend class ModelValue::Range;
    Iterator(const ModelText* text, std::uint32_t node, std::uint32_t end, bool members);
    void SkipRepeatedKeys();

    const ModelText* text_;
    std::uint32_t node_; // an element, or the key node of a member
    std::uint32_t end_;
    bool members_;
};

class ModelValue::Range {
public:
    Iterator begin() const { return Iterator(text_, first_, end_, members_); }
    Iterator end() const { return Iterator(text_, end_, end_, members_); }

private:
    friend class ModelValue;
    Range(const ModelText* text, std::uint32_t first, std::uint32_t end, bool members)
        : text_(text), first_(first), end_(end), members_(members) {}
    const ModelText* text_;
    std::uint32_t first_, end_;
    bool members_;
};

class ModelText {
public:
    // Parses a whole text; values nested deeper than `maxDepth` containers are dropped as they are
    // read, so no deep tree is ever built. Throws ModelTextError (a syntax error, a number beyond a
    // double, a text too large to hold).
    static ModelText Parse(std::string_view text, int maxDepth = 1024);
    ModelValue Root() const { return {this, 0}; }
    // The arrays and objects it holds: at most as many as the objects a model file makes.
    std::size_t Containers() const { return containers_; }
    // The members of its objects: at least as many as the values the objects hold.
    std::size_t Keys() const { return keys_; }

private:
    friend class ModelValue;
    friend class ModelValue::Iterator;
    friend struct ModelTextBuilder;
    // Sixteen bytes a value: a large file's nodes are touched once each, and every page of them
    // costs a fault of its own.
    struct Node {
        std::uint32_t kind : 4;  // a ModelValue::Kind
        std::uint32_t size : 28; // an array's elements, an object's members; of a key: 1 when a later
                                 // member of the object has the same key
        std::uint32_t next;      // the node after this value and everything in it
        union {
            bool flag;
            std::int64_t integer;
            std::uint64_t whole;
            double real;
            struct {
                std::uint32_t at, length;
            } text; // in texts_
        };
    };
    static_assert(sizeof(Node) == 16);
    std::vector<Node, RoomAllocator<Node>> nodes_;
    std::basic_string<char, std::char_traits<char>, RoomAllocator<char>> texts_;
    std::size_t containers_ = 0;
    std::size_t keys_ = 0;
};

class ModelTextError : public std::exception {
public:
    explicit ModelTextError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace simhost
