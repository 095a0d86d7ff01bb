/*
 * Checks the tables that say which host type answers which operation, at which DISPID and under
 * which keys. The first three tests hold the standard table against the operation, list and
 * reference rows, so a change to one that leaves the others behind shows up here. The later tests
 * build small tables from a few sample rows and pin the rules of construction and lookup,
 * including the tables that must be refused. No host object is called: the tests look up a type,
 * then read its slots by DISPID or its keys by name. Each small table is built afresh, so no test
 * depends on another having run.
 */
#include "HostTypeTable.h"
#include "hostmodel/KeptAnswers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

using namespace simhost;
using ::testing::HasSubstr;

namespace {

// The numbers overlap on purpose. ThingProxy and PictureProxy share 5260 for the same GetName,
// which one type may combine; ClashProxy puts another operation there and CountedProxy another
// call kind, which it may not. GetDocumentation sits at 5630 in one proxy and 5453 in the other,
// so a type with both has one name at two DISPIDs. Changing a number here changes what the tests
// below prove.
constexpr HostOperation kRows[] = {
    {"ThingProxy", "GetName", HostCallKind::kGET, 5260, HostArgKind::kNONE, HostResultKind::kSTRING},
    {"ThingProxy", "GetDocumentation", HostCallKind::kGET, 5630, HostArgKind::kNONE, HostResultKind::kSTRING},
    {"ThingProxy", "GetParentBox", HostCallKind::kGET, 6000, HostArgKind::kNONE, HostResultKind::kOBJECT},
    {"PictureProxy", "GetName", HostCallKind::kGET, 5260, HostArgKind::kNONE, HostResultKind::kSTRING},
    {"PictureProxy", "GetDocumentation", HostCallKind::kGET, 5453, HostArgKind::kNONE,
     HostResultKind::kSTRING},
    {"ClashProxy", "GetLabel", HostCallKind::kGET, 5260, HostArgKind::kNONE, HostResultKind::kSTRING},
    {"CountedProxy", "GetName", HostCallKind::kMETHOD, 5260, HostArgKind::kNONE, HostResultKind::kSTRING},
    {"ThingCollectionProxy", "GetAt", HostCallKind::kMETHOD, 7030, HostArgKind::kI2, HostResultKind::kOBJECT},
    {"ThingCollectionProxy", "FindFirst", HostCallKind::kMETHOD, 7031, HostArgKind::kSTR,
     HostResultKind::kSHORT},
    {"WordCollectionProxy", "Count", HostCallKind::kGET, 5070, HostArgKind::kNONE, HostResultKind::kSHORT},
    {"WordCollectionProxy", "GetAt", HostCallKind::kMETHOD, 7100, HostArgKind::kI2, HostResultKind::kSTRING},
    {"CollectionProxy", "Count", HostCallKind::kGET, 5030, HostArgKind::kNONE, HostResultKind::kSHORT},
};

// Builds a table over kRows instead of the real operations. Rows that break a rule make the
// construction itself throw, which the refusal cases at the end rely on.
HostTypeTable Table(std::vector<HostTypeRow> types, std::vector<StringListRow> strings = {},
                    std::map<std::string, ComputedOperation> computed = {}) {
    return HostTypeTable(types, strings, kRows, std::move(computed));
}

TEST(HostTypeTable, TheStandardTableHoldsTogetherAndAnswersEveryRow) {
    // Comparing shared pointers compares addresses, so a second table with equal contents would
    // fail the next check.
    std::shared_ptr<const HostTypeTable> table = HostTypeTable::Standard();
    EXPECT_EQ(HostTypeTable::Standard(), table) << "one table serves every host";
    std::set<std::string> answered;
    for (const HostType& type : table->All())
        for (const auto& [key, dispid] : type.keys)
            answered.insert(key);
    // Goes from the operations to the types: an operation whose proxy no type takes up, for
    // instance one newly added, fails here by name.
    for (const HostOperation& op : HostOperations())
        EXPECT_TRUE(answered.contains(HostOperationName(op)))
            << "no host type answers " << HostOperationName(op);
}

// Every list row of the operations table names an operation that gives an object, a collection
// proxy of the table, and kinds that are host types; a kind that takes its sub-kinds ("Name+") is a
// type or supertype some host type is. A row that names the operation its elements answer instead
// names one that host types answer, and no type answers its DISPID as another operation (which
// would let an element of that type pass for one of the list's).
TEST(HostTypeTable, TheListRowsNameTheHostsOperationsAndKinds) {
    struct ListRow {
        const char* proxy;
        const char* operation;
        const char* collection;
        std::string_view kinds;
    };
    // The definition file is expanded with every macro empty but HOST_LIST, so only list rows
    // become initialisers. The macros are undefined again because the next test expands the same
    // file into statements.
    static constexpr ListRow kLists[] = {
#define HOST_PROXY(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)
#define HOST_PROXY_END(Proxy)
#define HOST_LIST(Proxy, Operation, Collection, Kinds) {#Proxy, #Operation, #Collection, Kinds},
#include "hostmodel/HostOperations.def"
#undef HOST_LIST
#undef HOST_PROXY_END
#undef HOST_OP
#undef HOST_PROXY
    };
    std::shared_ptr<const HostTypeTable> table = HostTypeTable::Standard();
    for (const ListRow& row : kLists) {
        SCOPED_TRACE(std::string(row.proxy) + "::" + row.operation);
        const HostOperation* op = FindHostOperation(row.proxy, row.operation);
        // An ASSERT, as the next line dereferences the pointer. It leaves the whole test, so the
        // rows after the first unknown operation go unchecked in that run.
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->result, HostResultKind::kOBJECT);
        const HostOperation* getAt = FindHostOperation(row.collection, "GetAt");
        ASSERT_NE(getAt, nullptr) << row.collection;
        EXPECT_EQ(getAt->result, HostResultKind::kOBJECT);
        ASSERT_FALSE(row.kinds.empty());
        // A "::" marks a row that names an operation instead of kinds. For "ThingProxy::GetName"
        // the colons are at 10, giving "ThingProxy" from the first 10 characters and "GetName"
        // from 12 on.
        if (const std::size_t colons = row.kinds.find("::"); colons != std::string_view::npos) {
            const HostOperation* probe = FindHostOperation(row.kinds.substr(0, colons), row.kinds.substr(colons + 2));
            ASSERT_NE(probe, nullptr) << row.kinds;
            int answering = 0;
            for (const HostType& type : table->All()) {
                // Types without this DISPID are passed over; those that have it must mean the same
                // operation by it, whichever proxy they got it from.
                if (const auto* slot = type.Slot(probe->dispid)) {
                    ++answering;
                    EXPECT_EQ(slot->op->operation, probe->operation) << type.name;
                }
            }
            // Without this count a probe that no type answers would pass, since the loop would
            // have compared nothing.
            EXPECT_GT(answering, 0) << row.kinds;
            continue;
        }
        // Takes one blank-separated word per turn: "Box Item+" gives "Box" and leaves "Item+",
        // then gives "Item+" and leaves nothing. The test for npos is what ends the loop, because
        // npos + 1 wraps to 0 and substr(0) would return the same word for ever.
        for (std::string_view kinds = row.kinds; !kinds.empty();) {
            const std::size_t blank = kinds.find(' ');
            std::string_view kind = kinds.substr(0, blank);
            kinds = blank == std::string_view::npos ? std::string_view() : kinds.substr(blank + 1);
            if (kind.ends_with('+')) {
                kind.remove_suffix(1);
                // IsA is asked of every type because a supertype need not have a row of its own,
                // so Find could miss it.
                EXPECT_TRUE(std::any_of(table->All().begin(), table->All().end(),
                                        [&](const HostType& type) { return type.IsA(kind); }))
                    << kind;
            } else {
                EXPECT_NE(table->Find(kind), nullptr) << kind;
            }
        }
    }
}

// Every operation that gives one object (no list, no collection's element) has reference rows;
// each row names the host types of its owners and kinds as a list row's are (types, "Name+", or an
// operation that host types answer and whose answers the add-in keeps), and the rows of one
// operation stand together.
TEST(HostTypeTable, EveryReferenceHasRowsOfTheHostsKinds) {
    std::set<std::string> lists;
#define HOST_PROXY(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)
#define HOST_PROXY_END(Proxy)
// The adjacent literals join into one "Proxy::Operation" string, the spelling that
// HostOperationName must give for the lookup in this set to match.
#define HOST_LIST(Proxy, Operation, Collection, Kinds) lists.insert(#Proxy "::" #Operation);
#include "hostmodel/HostOperations.def"
#undef HOST_LIST
#undef HOST_PROXY_END
#undef HOST_OP
#undef HOST_PROXY
    std::shared_ptr<const HostTypeTable> table = HostTypeTable::Standard();
    // Tells whether one word of a kinds column is known: "Name+" through IsA on any type, a plain
    // name only as a type of the table.
    const auto isType = [&](std::string_view kind) {
        if (kind.ends_with('+')) {
            kind.remove_suffix(1);
            return std::any_of(table->All().begin(), table->All().end(),
                               [&](const HostType& type) { return type.IsA(kind); });
        }
        return table->Find(kind) != nullptr;
    };
    // The words are views into the text passed in, which must outlive them. Two blanks in a row
    // yield an empty word, which is then looked up like any other and so does not go unnoticed.
    const auto words = [](std::string_view text) {
        std::vector<std::string_view> found;
        // The body sets blank before the loop's step reads it, so it needs no initial value.
        for (std::size_t blank; !text.empty();
             text = blank == std::string_view::npos ? "" : text.substr(blank + 1)) {
            blank = text.find(' ');
            found.push_back(text.substr(0, blank));
        }
        return found;
    };
    for (const HostOperation& op : HostOperations()) {
        const std::string name = HostOperationName(op);
        const HostReferenceRows rows = HostReferenceRowsOf(name);
        const bool reference =
            op.result == HostResultKind::kOBJECT && op.operation != "GetAt" && !lists.count(name);
        // Compares both ways: a reference without rows fails, and so do rows for a list, an
        // element getter or an operation that gives no object.
        EXPECT_EQ(rows.count > 0, reference) << name;
    }
    // Counts the rows of each name over the whole table, wherever they stand, for the comparison
    // with the lookup at the end.
    std::map<std::string_view, std::size_t> rowsOf;
    for (const HostReference& row : hostops::kReferences) {
        SCOPED_TRACE(std::string(row.name));
        ++rowsOf[row.name];
        for (std::string_view owner : words(row.owners))
            EXPECT_NE(table->Find(owner), nullptr) << owner;
        if (const std::size_t colons = row.kinds.find("::"); colons != std::string_view::npos) {
            const HostOperation* probe =
                FindHostOperation(row.kinds.substr(0, colons), row.kinds.substr(colons + 2));
            ASSERT_NE(probe, nullptr) << row.kinds;
            EXPECT_TRUE(hostcall::IsKeptOperation(probe->operation)) << row.kinds;
            EXPECT_TRUE(std::any_of(table->All().begin(), table->All().end(), [&](const HostType& type) {
                return type.Slot(probe->dispid) != nullptr;
            })) << row.kinds;
            continue;
        }
        ASSERT_FALSE(row.kinds.empty());
        for (std::string_view kind : words(row.kinds))
            EXPECT_TRUE(isType(kind)) << kind;
    }
    // If the rows of a name were split, say two together and one further down, the count here is 3
    // while a lookup that returns one run gives fewer.
    for (const auto& [name, count] : rowsOf)
        EXPECT_EQ(HostReferenceRowsOf(name).count, count) << name;
}

TEST(HostTypeTable, TypesAnswerTheDispidsOfTheirInterfaces) {
    // A row holds the type's name, its supertypes and its proxies. Box and Item have no rows of
    // their own, yet IsA must know them.
    HostTypeTable table =
        Table({{"Thing", "Box Item", "ThingProxy"}, {"Picture", "", "PictureProxy ThingProxy"}});
    const HostType& thing = *table.Find("Thing");
    ASSERT_NE(thing.Slot(5630), nullptr);
    EXPECT_EQ(thing.Slot(5630)->op->operation, "GetDocumentation");
    EXPECT_EQ(thing.Slot(5453), nullptr);
    EXPECT_TRUE(thing.IsA("Thing") && thing.IsA("Box") && thing.IsA("Item"));
    EXPECT_FALSE(thing.IsA("Picture"));
    EXPECT_EQ(thing.KeyDispid("GetDocumentation"), 5630);
    EXPECT_EQ(thing.KeyDispid("ThingProxy::GetDocumentation"), 5630);
    // The parent getter is recognised as built in, and its kind "Box" matches the end of the name
    // GetParentBox.
    EXPECT_EQ(thing.Slot(6000)->builtin, Builtin::kParent);
    EXPECT_EQ(thing.Slot(6000)->parentKind, "Box");

    // One name at two DISPIDs: only the qualified keys name it.
    const HostType& picture = *table.Find("Picture");
    EXPECT_EQ(picture.KeyDispid("PictureProxy::GetDocumentation"), 5453);
    EXPECT_EQ(picture.KeyDispid("ThingProxy::GetDocumentation"), 5630);
    // Both proxies have GetName at 5260, so the bare name stays unambiguous.
    EXPECT_EQ(picture.KeyDispid("GetName"), 5260);
    // Caught by hand because the message matters: it has to offer a qualified key that can be used
    // instead.
    try {
        picture.KeyDispid("GetDocumentation");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), HasSubstr("PictureProxy::GetDocumentation"));
    }
    EXPECT_THROW(picture.KeyDispid("GetColour"), std::invalid_argument);
}

TEST(HostTypeTable, AWildcardCoversTheProxiesNoTypeNames) {
    // ThingCollectionProxy is named by no type, so the wildcard brings its 7030 and 7031 to
    // Collection. WordCollectionProxy also fits the pattern but is named by StringCollection, so
    // its 5070 and 7100 must stay away.
    HostTypeTable table = Table({{"Collection", "", "CollectionProxy *CollectionProxy"},
                                 {"StringCollection", "", "WordCollectionProxy"}},
                                {{"ThingProxy", "GetParentBox"}});
    const HostType& collection = *table.Find("Collection");
    EXPECT_EQ(collection.kind, ObjectKind::kCollection);
    EXPECT_EQ(table.Find("StringCollection")->kind, ObjectKind::kStringCollection);
    EXPECT_EQ(collection.Slot(7030)->builtin, Builtin::kGetAt);
    EXPECT_EQ(collection.Slot(7031)->builtin, Builtin::kFindFirst);
    EXPECT_EQ(collection.Slot(5030)->builtin, Builtin::kCount);
    EXPECT_EQ(collection.Slot(5070), nullptr);
    EXPECT_EQ(collection.Slot(7100), nullptr);
}

TEST(HostTypeTable, AProxyOperationWordAddsThatOperationAlone) {
    HostTypeTable table = Table({{"Label", "", "PictureProxy ThingProxy::GetParentBox"}});
    const HostType& label = *table.Find("Label");
    EXPECT_EQ(label.KeyDispid("GetParentBox"), 6000);
    EXPECT_EQ(label.KeyDispid("ThingProxy::GetParentBox"), 6000);
    EXPECT_NE(label.Slot(6000), nullptr);
    EXPECT_EQ(label.Slot(5630), nullptr); // ThingProxy's other operations are not answered
    // The bare name works here, unlike for a type with both proxies whole, because ThingProxy's
    // 5630 was not brought in.
    EXPECT_EQ(label.KeyDispid("GetDocumentation"), 5453);
}

TEST(HostTypeTable, ComputedOperationsAreFoundUnderEveryRowOfTheirDispid) {
    // The function is registered under ThingProxy's row only, while PictureProxy comes first in
    // the type and has the same DISPID. The slot must carry it whichever of the two rows it holds.
    HostTypeTable table =
        Table({{"Picture", "", "PictureProxy ThingProxy"}}, {},
              {{"ThingProxy::GetName", [](const ComputedCall&) { return HostValue("x"); }}});
    EXPECT_NE(table.Find("Picture")->Slot(5260)->computed, nullptr);
    EXPECT_EQ(table.Find("Picture")->Slot(5630)->computed, nullptr);
}

// One table that must be refused. An empty computed means no function is registered; each fragment
// must occur in the error message, so that it points to the offending row. The name becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
struct BadTable {
    const char* name;
    std::vector<HostTypeRow> types;
    std::vector<StringListRow> strings;
    std::string computed;
    std::vector<std::string> fragments;
};

class BadTypeTable : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTypeTable, IsRefusedAtStart) {
    const BadTable& bad = GetParam();
    std::map<std::string, ComputedOperation> computed;
    // Only the key matters: the construction should throw before anything could call the function.
    if (!bad.computed.empty())
        computed[bad.computed] = [](const ComputedCall&) { return HostValue(); };
    try {
        // The result is dropped, as constructing it is the check. Only HostTableError is caught
        // below, so another exception type fails the test too.
        Table(bad.types, bad.strings, computed);
        FAIL() << "accepted";
    } catch (const HostTableError& e) {
        for (const std::string& fragment : bad.fragments)
            EXPECT_THAT(e.what(), HasSubstr(fragment));
    }
}

// Each case breaks one rule and is otherwise well formed, so the refusal can be put down to that
// rule. The first two mark the limits of sharing a DISPID: at 5260, GetName against GetLabel
// differs in operation, and GetName as a property against GetName as a method differs in call
// kind.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadTypeTable,
    ::testing::Values(
        BadTable{"OneDispidTwoOperations",
                 {{"Thing", "", "ThingProxy ClashProxy"}},
                 {},
                 "",
                 {"Thing", "5260", "ThingProxy::GetName", "ClashProxy::GetLabel"}},
        BadTable{"OneDispidTwoCallKinds",
                 {{"Thing", "", "ThingProxy CountedProxy"}},
                 {},
                 "",
                 {"Thing", "5260", "CountedProxy::GetName"}},
        BadTable{"UnknownProxy", {{"Thing", "", "ThingProxy GadgetProxy"}}, {}, "", {"Thing", "GadgetProxy"}},
        BadTable{"UnknownOperation",
                 {{"Thing", "", "ThingProxy PictureProxy::GetColour"}},
                 {},
                 "",
                 {"PictureProxy::GetColour"}},
        BadTable{"TypeTwice",
                 {{"Thing", "", "ThingProxy"}, {"Thing", "", "PictureProxy"}},
                 {},
                 "",
                 {"Thing", "twice"}},
        BadTable{"UnknownStringList",
                 {{"Thing", "", "ThingProxy"}},
                 {{"ThingProxy", "GetWords"}},
                 "",
                 {"ThingProxy::GetWords"}},
        BadTable{"StringListOfText",
                 {{"Thing", "", "ThingProxy"}},
                 {{"ThingProxy", "GetName"}},
                 "",
                 {"ThingProxy::GetName", "object"}},
        BadTable{"UnknownComputed",
                 {{"Thing", "", "ThingProxy"}},
                 {},
                 "ThingProxy::GetColour",
                 {"ThingProxy::GetColour"}}),
    [](const ::testing::TestParamInfo<BadTable>& info) { return std::string(info.param.name); });

} // namespace
