// Reads a model file into a host: objects, their values, failures and the host's settings.
#pragma once

#include "SimHost.h"

#include <nlohmann/json.hpp>

namespace simhost {

// A model file as read: objects keep their keys in the order of the file, in a vector each, which
// takes half the memory of a sorted map while a large file is loaded.
using ModelJson = nlohmann::ordered_json;

class ModelLoader {
public:
    // `file` names the model file in messages (empty: no file, as for Host::SetProperty).
    ModelLoader(Host& host, std::string file) : host_(host), file_(std::move(file)) {}

    // The whole file: {"host": {"lacks": [...]}, "application": {...}}.
    void LoadFile(std::string_view text);
    // One value of an existing object, as the file would give it.
    void LoadProperty(HostObject& owner, std::string_view key, const ModelJson& value);

private:
    struct Reference {
        HostObject* owner;      // the object whose key names the id
        std::string key;        // that key
        DISPID dispid;          // the value it sets, or
        HostObject* collection; // the collection it fills
        std::size_t index;      // at this position
        std::string target;     // the id
    };

    [[noreturn]] void Fail(const std::string& id, std::string_view key, const std::string& problem) const;
    void LoadHostSection(const ModelJson& section);
    HostObject& Create(const HostType& type, const std::string& id, HostObject* parent);
    HostObject& LoadObject(const ModelJson& object, const std::string& defaultId, HostObject* parent);
    void LoadValue(HostObject& owner, std::string_view key, const ModelJson& value);
    void LoadSlotValue(HostObject& owner, std::string_view key, DISPID dispid, const ModelJson& value);
    void LoadItems(HostObject& collection, std::string_view key, const ModelJson& items,
                   HostObject* parent);
    void LoadFailures(HostObject& object, const ModelJson& failures);
    void LoadClipboardCopy(HostObject& diagram, const ModelJson& value);
    HRESULT ReadCode(const std::string& id, const std::string& key, const ModelJson& code) const;
    void ResolveReferences();

    Host& host_;
    std::string file_;
    std::vector<Reference> references_;
    int depth_ = 0; // objects being read, one inside the other
};

} // namespace simhost
