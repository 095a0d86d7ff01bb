// The model files of host/models load, and a walk through the proxies from the application down
// reaches every object of a file exactly once, with every call answered and nothing left to audit.
#include "ModelWalk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include "testsupport/SourceTree.h"

using namespace simhost;
using namespace simhost::testing;
using ::testing::IsEmpty;

namespace {

std::filesystem::path ModelFile(const char* name) {
    return testsupport::SourceTreeRoot() / "host" / "models" / name;
}

// What a model file holds: its objects (elements and enumeration values), its collections (an
// array, or an object of the type "Collection" or "StringCollection" with its "items") and the ids
// it names.
struct FileContents {
    std::size_t objects = 0;
    std::size_t collections = 0;
    std::set<std::string> ids;
};

void Count(const nlohmann::json& value, FileContents& contents) {
    if (value.is_object()) {
        if (auto id = value.find("id"); id != value.end())
            contents.ids.insert(id->get<std::string>());
        const std::string type = value.value("type", "");
        if (type == "Collection" || type == "StringCollection") {
            ++contents.collections;
            for (const nlohmann::json& item : value["items"])
                Count(item, contents);
            return;
        }
        if (!type.empty() || value.contains("value") || value.contains("text"))
            ++contents.objects;
    } else if (value.is_array()) {
        ++contents.collections;
    }
    if (value.is_structured())
        for (const nlohmann::json& item : value)
            Count(item, contents);
}

FileContents Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    FileContents contents;
    nlohmann::json root = nlohmann::json::parse(in);
    Count(root["application"], contents);
    return contents;
}

// Walks from the application: every object operation without arguments that the object's type
// answers, called through the proxy of its row; collections through Count and GetAt; the
// relations of every component package asked of the root component package.
class ProxyWalk {
public:
    explicit ProxyWalk(Host& host) : host_(host) {
        for (const auto& [name, call] : kProxyObjectCalls)
            calls_.emplace(name, call);
    }

    std::vector<HostObject*> Run() {
        Visit(host_.Application());
        HostObject* model = Take(host_.Application(), "ApplicationProxy::GetCurrentModel");
        HostObject* root = model ? Take(model, "ModelProxy::GetRootComponentPackage") : nullptr;
        for (std::size_t i = 0; root && i < order_.size(); ++i)
            if (order_[i]->Type().name == "ComponentPackage")
                Visit(Take(root, "ComponentPackageProxy::GetRelationsOf", order_[i]));
        held_.clear(); // lets go of every reference the walk took
        return order_;
    }

private:
    HostObject* Take(IDispatch* object, const std::string& row, IDispatch* argument = nullptr) {
        LPDISPATCH result = calls_.at(row)(object, argument);
        if (result)
            held_.emplace_back(result, TRUE);
        return dynamic_cast<HostObject*>(result);
    }

    void Visit(IDispatch* start) {
        std::vector<IDispatch*> pending{start};
        while (!pending.empty()) {
            auto* object = dynamic_cast<HostObject*>(pending.back());
            pending.pop_back();
            if (!object || !seen_.insert(object).second)
                continue;
            order_.push_back(object);
            std::vector<HostObject*> found;
            const HostType& type = object->Type();
            if (type.kind == ObjectKind::kCollection) {
                CollectionProxy collection(object, FALSE);
                ModelElementCollectionProxy items(object, FALSE);
                for (short i = 1, n = collection.Count(); i <= n; ++i) {
                    LPDISPATCH item = items.GetAt(i);
                    held_.emplace_back(item, TRUE);
                    found.push_back(dynamic_cast<HostObject*>(item));
                }
            } else if (type.kind == ObjectKind::kStringCollection) {
                StringCollectionProxy texts(object, FALSE);
                for (short i = 1, n = texts.Count(); i <= n; ++i)
                    texts.GetAt(i);
            } else {
                std::map<DISPID, const OperationSlot*> slots;
                for (const auto& [dispid, slot] : type.slots)
                    slots.emplace(dispid, &slot);
                for (const auto& [dispid, slot] : slots)
                    if (slot->op->args == HostArgKind::kNONE && slot->op->result == HostResultKind::kOBJECT)
                        found.push_back(Take(object, HostOperationName(*slot->op)));
            }
            for (auto it = found.rbegin(); it != found.rend(); ++it)
                pending.push_back(*it);
        }
    }

    Host& host_;
    std::unordered_map<std::string, ProxyObjectCall> calls_;
    std::vector<COleDispatchDriver> held_;
    std::unordered_set<const HostObject*> seen_;
    std::vector<HostObject*> order_;
};

class ModelFileWalk : public ::testing::TestWithParam<const char*> {};

TEST_P(ModelFileWalk, ReachesEveryObjectOfTheFileOnceAndLeavesNothingToAudit) {
    const std::filesystem::path file = ModelFile(GetParam());
    std::unique_ptr<Host> host;
    ASSERT_NO_THROW(host = std::make_unique<Host>(file)) << file;
    const FileContents contents = Read(file);

    std::vector<HostObject*> reached = ProxyWalk(*host).Run();

    std::size_t elements = 0, collections = 0;
    std::set<std::string> ids;
    for (const HostObject* object : reached) {
        EXPECT_TRUE(ids.insert(object->Id()).second) << "two objects of the id " << object->Id();
        if (object->Id().starts_with("computed."))
            continue; // made by the host for a call, not read from the file
        (object->Type().kind == ObjectKind::kElement ? elements : collections)++;
    }
    EXPECT_EQ(elements, contents.objects);
    EXPECT_EQ(collections, contents.collections);
    for (const std::string& id : contents.ids)
        EXPECT_TRUE(ids.contains(id)) << id << " is not reached";

    for (const CallRecord& call : host->Calls())
        EXPECT_EQ(call.hr, S_OK) << call.object->Id() << " DISPID " << call.dispid;
    EXPECT_THAT(host->Problems(), IsEmpty());
    EXPECT_THAT(host->Leaks(), IsEmpty());
    EXPECT_EQ(host->LiveReferences(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFileWalk, ::testing::Values("junction.json", "minimal.json"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
