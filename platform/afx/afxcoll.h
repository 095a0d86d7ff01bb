// Collections of the class library: lists, arrays and string-keyed maps.
//
// Elements are held by value. Lists and maps are walked with a POSITION: GetHeadPosition or
// GetStartPosition gives the first, GetNext / GetNextAssoc hand out the element and move the
// position on, and a null position ends the walk. Removing the element just handed out while
// walking is safe. Maps walk their entries in the order the keys were first added.
#pragma once

#include "afx/afxstr.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

// A doubly linked list; POSITION is the address of an element's node.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    TYPE& GetHead() { return m_head->data; }
    const TYPE& GetHead() const { return m_head->data; }
    TYPE& GetTail() { return m_tail->data; }
    const TYPE& GetTail() const { return m_tail->data; }

    POSITION AddHead(ARG_TYPE value) { return InsertNode(nullptr, m_head, value); }
    POSITION AddTail(ARG_TYPE value) { return InsertNode(m_tail, nullptr, value); }
    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
        Node* next = pos ? ToNode(pos) : m_head;
        return InsertNode(next ? next->prev : nullptr, next, value);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
        Node* prev = pos ? ToNode(pos) : m_tail;
        return InsertNode(prev, prev ? prev->next : nullptr, value);
    }

    TYPE RemoveHead() { return Take(m_head); }
    TYPE RemoveTail() { return Take(m_tail); }
    void RemoveAt(POSITION pos) { Unlink(ToNode(pos)); }
    void RemoveAll() {
        while (m_head)
            Unlink(m_head);
    }

    POSITION GetHeadPosition() const { return ToPos(m_head); }
    POSITION GetTailPosition() const { return ToPos(m_tail); }
    TYPE& GetNext(POSITION& pos) { return Step(pos, ToNode(pos)->next); }
    const TYPE& GetNext(POSITION& pos) const { return Step(pos, ToNode(pos)->next); }
    TYPE& GetPrev(POSITION& pos) { return Step(pos, ToNode(pos)->prev); }
    const TYPE& GetPrev(POSITION& pos) const { return Step(pos, ToNode(pos)->prev); }
    TYPE& GetAt(POSITION pos) { return ToNode(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return ToNode(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE value) { ToNode(pos)->data = value; }

    // The first element equal to value after startAfter (from the head when null); null if none.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        for (Node* n = startAfter ? ToNode(startAfter)->next : m_head; n; n = n->next)
            if (n->data == value)
                return ToPos(n);
        return nullptr;
    }
    // The element at a 0-based index; null when out of range.
    POSITION FindIndex(int index) const {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index-- > 0)
            n = n->next;
        return ToPos(n);
    }

private:
    struct Node {
        Node* prev;
        Node* next;
        TYPE data;
    };
    static Node* ToNode(POSITION pos) {
        ASSERT(pos);
        return reinterpret_cast<Node*>(pos);
    }
    static POSITION ToPos(Node* node) { return reinterpret_cast<POSITION>(node); }
    static TYPE& Step(POSITION& pos, Node* to) {
        TYPE& data = ToNode(pos)->data;
        pos = ToPos(to);
        return data;
    }
    POSITION InsertNode(Node* prev, Node* next, ARG_TYPE value) {
        Node* n = new Node{prev, next, TYPE(static_cast<ARG_TYPE>(value))};
        (prev ? prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return ToPos(n);
    }
    void Unlink(Node* n) {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        --m_count;
        delete n;
    }
    TYPE Take(Node* n) {
        ASSERT(n);
        TYPE data = std::move(n->data);
        Unlink(n);
        return data;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};

class CStringList : public CList<CString, const CString&> {};
class CPtrList : public CList<void*, void*> {};

// A growable array with 0-based indexes.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }
    void SetSize(int size) { m_items.resize(size < 0 ? 0 : size); }

    TYPE& GetAt(int index) { return m_items.at(index); }
    const TYPE& GetAt(int index) const { return m_items.at(index); }
    TYPE& ElementAt(int index) { return m_items.at(index); }
    TYPE& operator[](int index) { return m_items.at(index); }
    const TYPE& operator[](int index) const { return m_items.at(index); }
    void SetAt(int index, ARG_TYPE value) { m_items.at(index) = value; }
    void SetAtGrow(int index, ARG_TYPE value) {
        if (index >= GetSize())
            SetSize(index + 1);
        m_items.at(index) = value;
    }

    int Add(ARG_TYPE value) {
        m_items.emplace_back(value);
        return GetUpperBound();
    }
    void InsertAt(int index, ARG_TYPE value, int count = 1) {
        if (index >= GetSize())
            SetSize(index);
        m_items.insert(m_items.begin() + index, count, TYPE(value));
    }
    void RemoveAt(int index, int count = 1) {
        ASSERT(index >= 0 && count >= 0 && index + count <= GetSize());
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, const CString&> {};
class CPtrArray : public CArray<void*, void*> {};

// A map from CString keys (compared exactly) to values; POSITION is the address of an entry.
template <class VALUE, class ARG_VALUE = const VALUE&>
class CMapStringTo {
public:
    CMapStringTo() = default;
    CMapStringTo(const CMapStringTo&) = delete;
    CMapStringTo& operator=(const CMapStringTo&) = delete;

    int GetCount() const { return m_entries.GetCount(); }
    int GetSize() const { return m_entries.GetCount(); }
    bool IsEmpty() const { return m_entries.IsEmpty(); }

    BOOL Lookup(LPCTSTR key, VALUE& value) const {
        auto it = m_index.find(std::string_view(key));
        if (it == m_index.end())
            return FALSE;
        value = m_entries.GetAt(it->second).value;
        return TRUE;
    }
    // The value of key, added (zero or empty) when the key is new.
    VALUE& operator[](LPCTSTR key) {
        auto it = m_index.find(std::string_view(key));
        POSITION pos = it != m_index.end() ? it->second : Add(key);
        return m_entries.GetAt(pos).value;
    }
    // Adds the key, or replaces its value.
    void SetAt(LPCTSTR key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(LPCTSTR key) {
        auto it = m_index.find(std::string_view(key));
        if (it == m_index.end())
            return FALSE;
        POSITION pos = it->second;
        m_index.erase(it);
        m_entries.RemoveAt(pos);
        return TRUE;
    }
    void RemoveAll() {
        m_index.clear();
        m_entries.RemoveAll();
    }

    POSITION GetStartPosition() const { return m_entries.GetHeadPosition(); }
    void GetNextAssoc(POSITION& pos, CString& key, VALUE& value) const {
        const Entry& entry = m_entries.GetNext(pos);
        key = entry.key;
        value = entry.value;
    }

private:
    struct Entry {
        CString key;
        VALUE value{};
    };
    POSITION Add(LPCTSTR key) {
        POSITION pos = m_entries.AddTail(Entry{CString(key), VALUE{}});
        m_index.emplace(m_entries.GetAt(pos).key.View(), pos);
        return pos;
    }

    CList<Entry> m_entries;
    // Keys view the strings held by the entries, which never move.
    std::unordered_map<std::string_view, POSITION> m_index;
};

class CMapStringToPtr : public CMapStringTo<void*, void*> {};
class CMapStringToString : public CMapStringTo<CString, LPCTSTR> {};

#pragma GCC visibility pop
