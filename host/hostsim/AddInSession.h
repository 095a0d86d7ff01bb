// The host's side of loading the add-in: the class registry, the add-in's library and its class
// factory, and ShowDialog with the host application of a model. Shared by hostsim and the
// benchmarks, which drive the add-in as hostsim does.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

class PublishDriver;
namespace simhost {
class Host;
}

// A failure to register, load or show the add-in; the message says what and why.
struct AddInFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The add-in beside the running program.
std::string DefaultAddIn();

// Registers the add-in's automation class (its DllRegisterServer), or removes it.
void RegisterAddIn(const std::string& path, bool registering);

// The host's store of the add-ins' settings: VHY_HOST_SETTINGS, else "veskelhy/settings.json" under
// $XDG_CONFIG_HOME or $HOME/.config; empty for none (settings kept in memory).
std::filesystem::path SettingsFile();

// What the caller sees of the host around ShowDialog: once the model is loaded, and once the
// add-in has returned (before the audit).
struct SessionHooks {
    std::function<void(simhost::Host&)> loaded;
    std::function<void(simhost::Host&)> shown;
};

// Loads the model, creates "VHYPlexivo.VHYXOInterface" through the class registry and calls
// ShowDialog with the host application; the user at the dialog, when there is one, watches the
// host. Throws AddInFailure when the add-in cannot be shown or the host's audit of its calls is not
// clean afterwards, simhost::ModelError for a model that cannot be loaded.
void ShowAddIn(const std::string& modelFile, PublishDriver* user = nullptr, const SessionHooks& hooks = {});
