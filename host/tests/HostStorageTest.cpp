#include "HostStorage.h"
#include "SimHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace simhost;

namespace {

struct Named {
    std::string id;
    int* gone;
    Named(std::string name, int* counter) : id(std::move(name)), gone(counter) {}
    ~Named() { ++*gone; }
    const std::string& Id() const { return id; }
};

// Blocks of 4, 8, 16 ..., or from a first block that room was reserved for.
TEST(HostStorage, BlocksKeepTheirObjectsInPlaceAndEndThemAll) {
    for (std::size_t reserved : {0, 5, 40}) {
        int gone = 0;
        {
            Blocks<Named, 4> blocks;
            blocks.Reserve(reserved);
            std::vector<const Named*> made;
            for (int i = 0; i < 30; ++i)
                made.push_back(&blocks.Emplace("n" + std::to_string(i), &gone));
            ASSERT_EQ(blocks.Size(), 30u);
            for (int i = 0; i < 30; ++i) {
                EXPECT_EQ(&blocks[i], made[i]) << i << ", reserved " << reserved;
                EXPECT_EQ(blocks[i].id, "n" + std::to_string(i));
            }
        }
        EXPECT_EQ(gone, 30);
    }
}

TEST(HostStorage, ArenaRunsDoNotOverlap) {
    Arena<int, 8> arena;
    std::set<int*> cells;
    arena.Reserve(6);
    for (int count : {3, 5, 1, 20, 8, 2, 9}) {
        int* run = arena.Allocate(count);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(cells.insert(run + i).second) << "a cell handed out twice";
    }
}

// Room of every size class, small, mapped and in huge pages, is whole: written at both ends, and a
// vector that grows through them all keeps its values.
TEST(HostStorage, RoomOfEverySizeIsWhole) {
    for (std::size_t bytes : {std::size_t{100}, std::size_t{3} << 20, (std::size_t{9} << 20) + 5}) {
        RoomOf<unsigned char> room(bytes);
        room.Data()[0] = 1;
        room.Data()[bytes - 1] = 2;
        EXPECT_EQ(room.Data()[0] + room.Data()[bytes - 1], 3) << bytes;
    }
    std::vector<std::uint32_t, RoomAllocator<std::uint32_t>> grown;
    for (std::uint32_t i = 0; i < (3u << 20); ++i)
        grown.push_back(i * 7);
    for (std::uint32_t i = 0; i < grown.size(); i += 4099)
        ASSERT_EQ(grown[i], i * 7) << i;
}

// Ids added beyond the reserved room rebuild the table; every id is found afterwards, and ids that
// share most of their text, or none, are told apart.
TEST(HostStorage, IdTableFindsEveryIdAcrossRebuilds) {
    int gone = 0;
    Blocks<Named> objects;
    IdTable<Named> table(objects);
    EXPECT_EQ(table.Find("x"), nullptr);
    table.Reserve(10);
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i) {
        objects.Emplace("p" + std::to_string(i % 50) + ".GetClasses." + std::to_string(i), &gone);
        table.Add(objects.Size() - 1);
    }
    EXPECT_EQ(table.Size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        const std::string id = "p" + std::to_string(i % 50) + ".GetClasses." + std::to_string(i);
        const Named* found = table.Find(id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found, &objects[i]);
    }
    EXPECT_EQ(table.Find("p0.GetClasses.1"), nullptr); // 1 lies in p1
    EXPECT_EQ(table.Find(""), nullptr);
}

// Values set after loading, beyond the room the file's keys reserved, keep every earlier value.
TEST(HostStorage, ValuesSetAfterLoadingKeepTheEarlierOnes) {
    auto host = Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel":
        {"id": "model", "type": "Model", "GetName": "Junction"}}})");
    const std::vector<std::pair<std::string, std::string>> later = {
        {"GetDocumentation", R"("Notes")"}, {"GetFileName", R"("junction.model")"},
        {"GetStereotype", R"("plant")"},    {"GetQualifiedName", R"("Root::Junction")"},
        {"GetName", R"("Crossing")"},       {"GetUniqueId", R"("m-1")"}};
    for (const auto& [key, value] : later)
        host->SetProperty("model", key, value);
    const HostObject& model = *host->Find("model");
    for (const auto& [key, value] : later) {
        const HostValue* stored = model.Find(key);
        ASSERT_NE(stored, nullptr) << key;
        EXPECT_EQ('"' + std::get<std::string>(*stored) + '"', value) << key;
    }
}

} // namespace
