// Reading a model file's JSON in the tests that change a model before they publish it.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace testsupport {

// The element of the model with the id, wherever it stands; null for none.
inline nlohmann::json* ElementById(nlohmann::json& node, std::string_view id) {
    if (node.is_object() && node.value("id", "") == id)
        return &node;
    if (node.is_structured())
        for (auto& child : node)
            if (nlohmann::json* found = ElementById(child, id))
                return found;
    return nullptr;
}

} // namespace testsupport
