// Generated models load into the host, hold every kind of object the host knows, and come out the
// same for the same shape and seed.
#include "ModelGenerator.h"
#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace simhost;
using ::testing::IsEmpty;

namespace {

// A shape small enough to work out every count by hand, with numbers that do not divide evenly:
// three packages at two per component package need two of them, and so do the nodes.
ModelShape Small() {
    ModelShape shape;
    shape.packages = 3;
    shape.classes = 5;
    shape.attributes = 2;
    shape.operations = 2;
    shape.associations = 4;
    shape.dependencies = 2;
    // Every second class gets a state machine. Of the five classes 0 to 4 in a package those are 1
    // and 3.
    shape.stateMachineEvery = 2;
    shape.states = 3;
    shape.packagesPerComponentPackage = 2;
    shape.packagesPerNode = 2;
    return shape;
}

// Gives the model as text and, if asked, the generator's own tally, which a test can hold against
// what the host has loaded.
std::string Generate(const ModelShape& shape, ModelCounts* counts = nullptr) {
    std::ostringstream out;
    const ModelCounts written = WriteGeneratedModel(shape, out);
    if (counts)
        *counts = written;
    return out.str();
}

// Counts the loaded objects by type name. A type without objects has no entry, so tests ask with
// contains where it may be absent; at would throw.
std::map<std::string, int> TypesOf(const Host& host) {
    std::map<std::string, int> types;
    for (const HostObject* object : host.Objects())
        ++types[object->Type().name];
    return types;
}

TEST(ModelGenerator, WritesAModelOfEveryKindOfObjectTheHostKnows) {
    ModelCounts counts;
    const std::string text = Generate(Small(), &counts);
    std::unique_ptr<Host> host;
    // Fatal, since everything below uses the host. The pointer is declared outside because the
    // macro runs its statement in a block of its own.
    ASSERT_NO_THROW(host = Host::FromText(text, "generated"));
    const std::map<std::string, int> types = TypesOf(*host);

    // Walks the host's own list of types, so a type added to the host fails here until the
    // generator writes one.
    for (const HostType& type : host->Types().All())
        EXPECT_TRUE(types.contains(type.name)) << type.name << " is not generated";
    EXPECT_EQ(types.at("Class"), 3 * 5 + 1); // and one actor
    // 3 packages of 5 classes with 2 attributes make 30, and the three capsules add one each: 33.
    EXPECT_EQ(types.at("Attribute"), 3 * 5 * 2 + 3); // and one of each capsule
    EXPECT_EQ(types.at("Association"), 4);
    EXPECT_EQ(types.at("ClassDependency"), 2);
    EXPECT_EQ(types.at("StateMachine"), 3 * 2 + 3); // classes 1 and 3 of each package, the capsules
    EXPECT_EQ(types.at("ClassDiagram"), 3 + 1);
    EXPECT_EQ(types.at("ComponentPackage"), 2 + 2); // the root and the top above it
    // Three packages at two per node fill one processor and start a second.
    EXPECT_EQ(types.at("Processor"), 2);

    // Repeats the generator's tally from the loaded objects. Only elements count, which leaves out
    // collections, and enumeration values are excluded by name; each comparison adds 1 or 0.
    // Diagrams are found with IsA, so every kind of diagram counts and not only one type.
    long objects = 0, diagrams = 0;
    for (const HostObject* object : host->Objects()) {
        const HostType& type = object->Type();
        objects += type.kind == ObjectKind::kElement && type.name != "EnumValue";
        diagrams += type.IsA("Diagram");
    }
    EXPECT_EQ(counts.objects, objects);
    EXPECT_EQ(counts.diagrams, diagrams);
    EXPECT_THAT(host->Problems(), IsEmpty());
}

// Each class after the first generalizes the one before it in its package, so p1-c1 must lead to
// p1-c0.
TEST(ModelGenerator, ChainsGeneralizationsWithinAPackage) {
    const std::string text = Generate(Small());
    std::unique_ptr<Host> host = Host::FromText(text, "generated");
    const HostObject* second = host->Find("p1-c1");
    ASSERT_NE(second, nullptr);
    const HostObject* generalizations = std::get<HostObject*>(*second->Find("GetGeneralizations"));
    ASSERT_EQ(generalizations->Items().size(), 1u);
    EXPECT_EQ(std::get<HostObject*>(*generalizations->Items()[0]->Find("GetSupplier")), host->Find("p1-c0"));
    const HostObject* first = host->Find("p1-c0");
    const HostValue* none = first->Find("GetGeneralizations");
    // The first class has nothing before it. The generator may leave the key out or write an empty
    // collection; both mean no generalization.
    EXPECT_TRUE(none == nullptr || std::get<HostObject*>(*none)->Items().empty());
}

// Compares whole texts, so output that depended on anything but shape and seed, such as addresses
// or the order of a hash table, would show here. The other seed proves that the seed is used at
// all.
TEST(ModelGenerator, IsTheSameForTheSameShapeAndSeed) {
    ModelShape shape = Small();
    EXPECT_EQ(Generate(shape), Generate(shape));
    ModelShape other = shape;
    other.seed = 2;
    EXPECT_NE(Generate(shape), Generate(other));
}

TEST(ModelGenerator, ScalesPackagesAndRelations) {
    const ModelShape reference = ModelShape::Reference();
    EXPECT_EQ(reference.packages, 50);
    EXPECT_EQ(reference.classes, 40);
    // Scaling changes the number of packages and associations but not the size of a package: 50
    // packages become 5 or 500, while the classes stay at 40.
    const ModelShape tenth = reference.Scaled(0.1), tenfold = reference.Scaled(10);
    EXPECT_EQ(tenth.packages, 5);
    EXPECT_EQ(tenth.associations, 10);
    EXPECT_EQ(tenfold.packages, 500);
    EXPECT_EQ(tenfold.associations, 1000);
    EXPECT_EQ(tenfold.classes, 40);
    // 50 times 0.001 is 0.05, which is held at one package, so that a scaled model is never
    // without any.
    EXPECT_EQ(reference.Scaled(0.001).packages, 1);
}

// The items of a collection the object answers for the key.
const std::vector<HostObject*>& ItemsOf(const HostObject* object, std::string_view key) {
    // The object must have the key, as Find gives null for one it lacks. The result refers into
    // the host, which has to outlive it.
    return std::get<HostObject*>(*object->Find(key))->Items();
}

TEST(ModelGenerator, WritesAWideStateMachineOfSiblingsOfOneNameOrOfDistinctNames) {
    // An empty name asks for distinct ones, State0 to State39; any other is given to all forty
    // siblings.
    for (const std::string name : {"Same", ""}) {
        const std::unique_ptr<Host> host =
            Host::FromText(Generate(ModelShape::WideStateMachine(40, name)), "wide");
        EXPECT_THAT(host->Problems(), IsEmpty());
        const std::map<std::string, int> types = TypesOf(*host);
        EXPECT_EQ(types.at("Class"), 1 + 1); // and one actor
        EXPECT_EQ(types.at("StateMachine"), 1);
        EXPECT_FALSE(types.contains("Capsule"));
        const HostObject* machine = host->Find("p0-c0-sm");
        const std::vector<HostObject*>& states = ItemsOf(machine, "GetStates");
        ASSERT_EQ(states.size(), 40u);
        EXPECT_EQ(std::get<std::string>(*states[0]->Find("GetName")), name.empty() ? "State0" : name);
        EXPECT_EQ(std::get<std::string>(*states[39]->Find("GetName")), name.empty() ? "State39" : name);
        // The diagram shows ten states, the four points and the transitions between them.
        int boxes = 0, lines = 0;
        for (const HostObject* view : ItemsOf(host->Find("p0-c0-sm-diagram"), "GetItemViews")) {
            // Only a line has points, so the presence of the key tells the two kinds of view
            // apart.
            if (view->Find("GetPoints"))
                ++lines;
            else
                ++boxes;
        }
        EXPECT_EQ(boxes, 10 + 4);
        // From the initial point, the nine among the ten states, and the three of the other points.
        EXPECT_EQ(lines, 1 + 9 + 3);
    }
}

TEST(ModelGenerator, WritesNotesLinkedToTheStateDiagramOfTheirPackage) {
    const std::unique_ptr<Host> host =
        Host::FromText(Generate(ModelShape::NotesToStateDiagrams(80)), "notes");
    EXPECT_THAT(host->Problems(), IsEmpty());
    const std::map<std::string, int> types = TypesOf(*host);
    EXPECT_EQ(types.at("Class"), 80 + 1); // and one actor
    // 80 classes at 40 per package fill two packages, with one state machine in each.
    EXPECT_EQ(types.at("StateMachine"), 2);
    for (const char* package : {"p0", "p1"}) {
        int linked = 0;
        const HostObject* diagram = host->Find(std::string(package) + "-cd");
        for (const HostObject* view : ItemsOf(diagram, "GetItemViews")) {
            const HostValue* target = view->Find("GetLinkedDiagram");
            if (target == nullptr)
                continue;
            // The classes count from 0, so c39 is the last of the 40 in its package. Each link
            // must stay within its own package.
            EXPECT_EQ(std::get<HostObject*>(*target), host->Find(std::string(package) + "-c39-sm-diagram"));
            ++linked;
        }
        EXPECT_EQ(linked, 40) << package;
    }
}

} // namespace
