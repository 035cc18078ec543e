#pragma once
// What services an engine holds, in the order it made them (which is the frame order), for tests
// that compare a run's engine with a test's.

#include "engine/core/engine.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace test_support {

/// The services' type names, in the order the engine runs them.
inline std::vector<std::string> serviceNames(const engine::Engine& e) {
    std::vector<std::string> out;
    for (const std::type_index& t : e.serviceTypes())
        out.push_back(t.name());
    return out;
}

/// Where service `T` stands in that order; the count of services when the engine has none.
template <class T>
std::ptrdiff_t servicePlace(const engine::Engine& e) {
    const auto& types = e.serviceTypes();
    return std::find(types.begin(), types.end(), std::type_index(typeid(T))) - types.begin();
}

} // namespace test_support
