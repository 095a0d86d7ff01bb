/*
 * Builds a host from a model file or from text and keeps its objects with an index by id. Both
 * ways start from an empty host with the standard types and a settings store, parse the text, let
 * ModelLoader fill the host and then give spare heap memory back. Objects made later, such as
 * computed collections, go through the same NewObject and so are found by id too.
 */
#include "ModelLoader.h"
#include "SettingsStore.h"
#include "SimHost.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace simhost {

namespace {

// The text of a model file: the file mapped into memory where it can be, so that a large model is
// not copied, else read.
class ModelFileText {
public:
    // Throws ModelError when the file cannot be opened or read. The destructor does not run after
    // a throw here, so the descriptor is closed on the way out.
    explicit ModelFileText(const std::filesystem::path& file) {
        auto fail = [&](int error) {
            throw ModelError(file.string() + ": cannot be read: " + std::strerror(error));
        };
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail(errno);
        struct stat status {};
        // mmap refuses a length of 0, so an empty file goes to the read loop, as does a file whose
        // mapping fails.
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            size_ = static_cast<std::size_t>(status.st_size);
            void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (mapped != MAP_FAILED) {
                mapped_ = static_cast<const char*>(mapped);
                // The mapping outlives the descriptor.
                close(fd);
                return;
            }
        }
        // An empty file is read as it is (and is not JSON); a folder in the file's place or a
        // failing disk fails the read.
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // Kept first, since close may overwrite errno.
                const int error = errno;
                close(fd);
                fail(error);
            }
            read_.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
    }
    ~ModelFileText() {
        if (mapped_)
            munmap(const_cast<char*>(mapped_), size_);
    }
    // A copy would unmap the same memory twice.
    ModelFileText(const ModelFileText&) = delete;
    ModelFileText& operator=(const ModelFileText&) = delete;

    // The view is good only while this object lives.
    std::string_view Text() const { return mapped_ ? std::string_view(mapped_, size_) : read_; }

private:
    const char* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;
};

} // namespace

Host::Host(const std::filesystem::path& modelFile, std::filesystem::path storeFile)
    : Host(Unloaded{}, std::move(storeFile)) {
    ModelLoader loader(*this, modelFile.string());
    // The file's text goes once it is parsed, before the objects are made.
    const ModelText parsed = loader.Parse(ModelFileText(modelFile).Text());
    loader.LoadFile(parsed);
    Loaded();
    // With the error code, absolute reports failure without throwing. In /w, "models/../a.json"
    // gives the folder /w.
    std::error_code ec;
    modelFolder_ = std::filesystem::absolute(modelFile, ec).lexically_normal().parent_path();
}

Host::Host(Unloaded, std::filesystem::path storeFile)
    : types_(HostTypeTable::Standard()), settings_(std::make_unique<SettingsStore>(std::move(storeFile))) {}

void Host::Loaded() {
    malloc_trim(0);
}

std::unique_ptr<Host> Host::FromText(std::string_view text, std::string name,
                                     std::filesystem::path storeFile) {
    std::unique_ptr<Host> host(new Host(Unloaded{}, std::move(storeFile)));
    ModelLoader loader(*host, name);
    loader.LoadFile(loader.Parse(text));
    Loaded();
    return host;
}

// Defined here because deleting the settings store needs its complete type.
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

void Host::ReserveObjects(std::size_t objects, std::size_t values) {
    objects_.Reserve(objects);
    // byId_ takes the total, not the addition: with 10 objects present and 5 to come it reserves
    // 15.
    byId_.Reserve(objects_.Size() + objects);
    values_.Reserve(values);
}

HostObject& Host::NewObject(const HostType& type, std::string id) {
    HostObject& object = objects_.Emplace(*this, type, std::move(id));
    // The index is given a position, so the object must already be the last one in objects_.
    // Callers keep pointers to objects, so growth must not move them.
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
    // A model may already use such an id: if "computed.1" is taken, the next number is tried.
    do {
        id = "computed." + std::to_string(++computedCount_);
    } while (byId_.Find(id));
    HostObject& collection = NewObject(*types_->Find("Collection"), id);
    collection.MutableItems() = std::move(items);
    known = &collection;
    return collection;
}

void Host::FailCall(std::size_t nth, Failure failure) {
    // Counts from the present: after 7 calls, nth 2 stores 9, while nth 0 stores 0 whatever the
    // count.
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
