/*
 * Keeps one map from class identifier to factory, which starts with the imaging control;
 * registration edits it and creation looks a class up in it.
 */
#include "ui/controlsite.h"

#include "imaging/imaging.h"

#include <map>
#include <string>

namespace {

std::map<std::string, ControlFactory>& Classes() {
    // Built on first use, so a registration made during static initialisation elsewhere still
    // finds it ready.
    static std::map<std::string, ControlFactory> classes{{kImagingControlClassId, &CreateImagingControl}};
    return classes;
}

} // namespace

ControlFactory RegisterControlClass(const char* classId, ControlFactory create) {
    std::map<std::string, ControlFactory>& classes = Classes();
    const auto it = classes.find(classId);
    // Copied out first, since erasing the entry makes the iterator invalid.
    const ControlFactory previous = it == classes.end() ? nullptr : it->second;
    if (create)
        classes[classId] = create;
    else if (it != classes.end())
        classes.erase(it);
    return previous;
}

IDispatch* CreateControlInstance(const char* classId) {
    const auto it = Classes().find(classId ? classId : "");
    return it == Classes().end() ? nullptr : it->second();
}
