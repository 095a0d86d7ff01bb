#include "ModelLoader.h"
#include "SettingsStore.h"
#include "SimHost.h"

#include <malloc.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace simhost {

namespace {

std::string ReadModelFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ModelError(file.string() + ": cannot be read: " + std::strerror(errno));
    // An empty file is read as it is (and is not JSON); a folder in the file's place or a failing
    // disk fails the read.
    try {
        // In one read of the whole file where its size is known, else piece by piece.
        std::string text;
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(file, unknown);
        if (!unknown) {
            text.resize(size);
            in.read(text.data(), static_cast<std::streamsize>(size));
            text.resize(static_cast<std::size_t>(in.gcount()));
        }
        text.append(std::istreambuf_iterator<char>(in), {});
        if (in.bad())
            throw ModelError(file.string() + ": cannot be read");
        return text;
    } catch (const std::ios_base::failure& e) {
        throw ModelError(file.string() + ": cannot be read: " + e.code().message());
    }
}

} // namespace

Host::Host(const std::filesystem::path& modelFile, std::filesystem::path storeFile)
    : Host(ReadModelFile(modelFile), modelFile.string(), std::move(storeFile)) {
    std::error_code ec;
    modelFolder_ = std::filesystem::absolute(modelFile, ec).lexically_normal().parent_path();
}

Host::Host(std::string text, const std::string& name, std::filesystem::path storeFile)
    : types_(HostTypeTable::Standard()), settings_(std::make_unique<SettingsStore>(std::move(storeFile))) {
    ModelLoader(*this, name).LoadFile(std::move(text));
    // What reading the file took beyond the model is given back to the system.
    malloc_trim(0);
}

std::unique_ptr<Host> Host::FromText(std::string_view text, std::string name,
                                     std::filesystem::path storeFile) {
    return std::unique_ptr<Host>(new Host(std::string(text), name, std::move(storeFile)));
}

Host::~Host() = default;

IDispatch* Host::Application() const {
    return application_;
}

HostObject* Host::Find(std::string_view id) const {
    return byId_.Find(id);
}

std::vector<const HostObject*> Host::Objects() const {
    std::vector<const HostObject*> objects;
    objects.reserve(objects_.Size());
    for (std::size_t i = 0; i < objects_.Size(); ++i)
        objects.push_back(&objects_[i]);
    return objects;
}

void Host::SetProperty(std::string_view id, std::string_view key, const std::string& jsonValue) {
    HostObject* object = Find(id);
    if (!object)
        throw ModelError("no object has the id \"" + std::string(id) + "\"");
    ModelLoader(*this, "").LoadProperty(*object, key, jsonValue);
}

HostObject& Host::NewObject(const HostType& type, std::string id) {
    HostObject& object = objects_.Emplace(*this, type, std::move(id));
    byId_.Add(objects_.Size() - 1);
    return object;
}

HostObject& Host::NewCollection(std::vector<HostObject*> items) {
    // One collection per list of elements: asking again gives the same object, and the host does
    // not grow with every call.
    HostObject*& known = computedCollections_[items];
    if (known)
        return *known;
    std::string id;
    do {
        id = "computed." + std::to_string(++computedCount_);
    } while (byId_.Find(id));
    HostObject& collection = NewObject(*types_->Find("Collection"), id);
    collection.MutableItems() = std::move(items);
    known = &collection;
    return collection;
}

void Host::FailCall(std::size_t nth, Failure failure) {
    failCallAt_ = nth ? callCount_ + nth : 0;
    callFailure_ = std::move(failure);
    failedCall_.reset();
}

std::vector<std::string> Host::Leaks() const {
    std::vector<std::string> leaks;
    for (std::size_t i = 0; i < objects_.Size(); ++i)
        if (const HostObject& object = objects_[i]; object.References() > 0)
            leaks.push_back(object.Id() + " (" + object.Type().name +
                            "): " + std::to_string(object.References()) + " references");
    return leaks;
}

} // namespace simhost
