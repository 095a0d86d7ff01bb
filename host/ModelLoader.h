// Reads a model file into a host: objects, their values, failures and the host's settings.
#pragma once

#include "SimHost.h"

#include "ModelText.h"

namespace simhost {

class ModelLoader {
public:
    // `file` names the model file in messages (empty: no file, as for Host::SetProperty).
    ModelLoader(Host& host, std::string file) : host_(host), file_(std::move(file)) {}

    // The whole file's text, parsed: the text can go before the objects are made.
    ModelText Parse(std::string_view text) const;
    // The whole file: {"host": {"lacks": [...]}, "application": {...}}.
    void LoadFile(const ModelText& parsed);
    // One value of an existing object, as the file would give it (a JSON text).
    void LoadProperty(HostObject& owner, std::string_view key, std::string_view json);

private:
    struct Reference {
        HostObject* owner;      // the object whose key names the id
        std::string_view key;   // that key
        DISPID dispid;          // the value it sets, or
        HostObject* collection; // the collection it fills
        std::size_t index;      // at this position
        std::string_view target; // the id
    };

    [[noreturn]] void Fail(const std::string& id, std::string_view key, const std::string& problem) const;
    void LoadHostSection(ModelValue section);
    HostObject& Create(const HostType& type, std::string id, HostObject* parent);
    HostObject& LoadObject(ModelValue object, std::string defaultId, HostObject* parent);
    void LoadValue(HostObject& owner, std::string_view key, ModelValue value);
    void LoadSlotValue(HostObject& owner, std::string_view key, DISPID dispid, ModelValue value);
    void LoadItems(HostObject& collection, std::string_view key, ModelValue items,
                   HostObject* parent);
    void LoadFailures(HostObject& object, ModelValue failures);
    void LoadClipboardCopy(HostObject& diagram, ModelValue value);
    HRESULT ReadCode(const std::string& id, const std::string& key, ModelValue code) const;
    void ResolveReferences();

    Host& host_;
    std::string file_;
    std::vector<Reference, RoomAllocator<Reference>> references_;
    int depth_ = 0; // objects being read, one inside the other
};

} // namespace simhost
