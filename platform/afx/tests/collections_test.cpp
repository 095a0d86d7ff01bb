/*
 * Checks the list, array and map classes by changing a container and comparing its whole contents
 * with an expected value. List contents are gathered through Walk, which follows POSITION cursors
 * from the head, and Joined flattens a string list into one line of text. The map test walks its
 * entries with a cursor of the same kind. A null POSITION means both "no such element" and "end of
 * walk", so the loops stop on it. Each test builds its own container and shares no state with the
 * others.
 */
#include "afx/afxcoll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The element type is decayed because GetHead may return a reference; the vector then holds copies
// that stay valid after the list changes.
template <class List>
std::vector<typename std::decay_t<decltype(std::declval<List&>().GetHead())>> Walk(List& list) {
    std::vector<std::decay_t<decltype(list.GetHead())>> items;
    // The loop has no step of its own: GetNext returns the current element and moves pos on,
    // leaving it null after the last one.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        items.push_back(list.GetNext(pos));
    return items;
}

std::string Joined(CStringList& list) {
    std::string text;
    for (const CString& s : Walk(list))
        text += std::string(s) + ";";
    return text;
}

TEST(CStringList, KeepsOrderThroughEveryInsertAndRemove) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail("b");
    list.AddTail("c");
    list.AddHead("a");
    EXPECT_EQ(Joined(list), "a;b;c;");

    // The position taken here must survive insertions on both sides, since it is used again for
    // InsertAfter once InsertBefore has already changed the links around it.
    POSITION b = list.Find("b");
    ASSERT_NE(b, nullptr);
    list.InsertBefore(b, "a2");
    list.InsertAfter(b, "b2");
    EXPECT_EQ(Joined(list), "a;a2;b;b2;c;");
    list.InsertBefore(list.GetHeadPosition(), "first");
    list.InsertAfter(list.GetTailPosition(), "last");
    EXPECT_EQ(Joined(list), "first;a;a2;b;b2;c;last;");
    EXPECT_EQ(list.GetCount(), 7);

    EXPECT_STREQ(list.RemoveHead(), "first");
    EXPECT_STREQ(list.RemoveTail(), "last");
    list.RemoveAt(list.Find("b"));
    EXPECT_EQ(Joined(list), "a;a2;b2;c;");
    EXPECT_STREQ(list.GetHead(), "a");
    EXPECT_STREQ(list.GetTail(), "c");

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CStringList, FindsByValueAndIndex) {
    CStringList list;
    list.AddTail("x");
    list.AddTail("y");
    POSITION second = list.AddTail("x");
    // The search begins after the given position. The inner Find gives the first "x", so the outer
    // one starts at "y" and reaches the third element; starting from that last element finds
    // nothing.
    EXPECT_EQ(list.Find("x", list.Find("x")), second);
    EXPECT_EQ(list.Find("x", second), nullptr);
    EXPECT_EQ(list.Find("z"), nullptr);
    EXPECT_STREQ(list.GetAt(list.FindIndex(1)), "y");
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.SetAt(second, "w");
    EXPECT_EQ(Joined(list), "x;y;w;");
}

TEST(CStringList, HoldsCopiesOfTheStrings) {
    CStringList list;
    CString text("before");
    list.AddTail(text);
    text = "after";
    EXPECT_STREQ(list.GetHead(), "before");
}

TEST(CPtrList, WalksBackwardsAndRemovesWhileWalking) {
    int a, b, c;
    CPtrList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    std::vector<void*> backwards;
    for (POSITION pos = list.GetTailPosition(); pos;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<void*>{&c, &b, &a}));

    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext moves pos to the following node before the current one is removed. At &b, pos
        // already refers to &c, so RemoveAt(current) does not cut the walk short.
        POSITION current = pos;
        if (list.GetNext(pos) == &b)
            list.RemoveAt(current);
    }
    EXPECT_EQ(Walk(list), (std::vector<void*>{&a, &c}));
    EXPECT_EQ(list.Find(&b), nullptr);
}

TEST(CStringArray, GrowsAndShifts) {
    CStringArray array;
    EXPECT_EQ(array.Add("a"), 0);
    EXPECT_EQ(array.Add("c"), 1);
    array.InsertAt(1, "b");
    // Writing at index 4 of the three elements a, b, c grows the array to five and leaves index 3
    // as an empty string. Removing two from the front then leaves c, "", e, with 2 as the highest
    // index.
    array.SetAtGrow(4, "e");
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_STREQ(array[1], "b");
    EXPECT_STREQ(array[3], "");
    array.RemoveAt(0, 2);
    EXPECT_STREQ(array.GetAt(0), "c");
    EXPECT_EQ(array.GetUpperBound(), 2);
}

TEST(CMapStringToString, SetAtReplacesAndLookupFinds) {
    CMapStringToString map;
    map.SetAt("name", "Motor");
    map.SetAt("kind", "Capsule");
    map.SetAt("name", "Pump");
    EXPECT_EQ(map.GetCount(), 2);
    CString value;
    ASSERT_TRUE(map.Lookup("name", value));
    EXPECT_STREQ(value, "Pump");
    EXPECT_FALSE(map.Lookup("Name", value)) << "keys are compared exactly";
    EXPECT_STREQ(value, "Pump") << "a failed lookup leaves the value alone";

    map["kind"] += "!";
    EXPECT_STREQ(map["kind"], "Capsule!");
    // Reading an absent key through operator[] inserts it with an empty value, which is why the
    // count rises from 2 to 3. Lookup is the way to ask without inserting.
    EXPECT_STREQ(map["new"], "");
    EXPECT_EQ(map.GetCount(), 3);

    EXPECT_TRUE(map.RemoveKey("kind"));
    EXPECT_FALSE(map.RemoveKey("kind"));
    EXPECT_FALSE(map.Lookup("kind", value));
    map.SetAt("kind", "again");
    EXPECT_TRUE(map.Lookup("kind", value));
    EXPECT_STREQ(value, "again");

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CMapStringToPtr, WalksEveryEntryAndAllowsRemovingTheCurrentOne) {
    int one, two, three;
    CMapStringToPtr map;
    map.SetAt("one", &one);
    map.SetAt("two", &two);
    map.SetAt("three", &three);
    // Setting an existing key changes its value but not its place: the walk below expects "two"
    // second, now with &three.
    map.SetAt("two", &three);

    std::vector<std::pair<std::string, void*>> seen;
    CString key;
    void* value = nullptr;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        seen.emplace_back(std::string(key), value);
        // GetNextAssoc has already advanced pos and copied the key out, so the entry just visited
        // can be removed without losing the rest of the walk.
        if (key == "one")
            map.RemoveKey(key);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, void*>>{
                        {"one", &one}, {"two", &three}, {"three", &three}}));
    EXPECT_FALSE(map.Lookup("one", value));
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map["missing"], nullptr);
}

} // namespace
