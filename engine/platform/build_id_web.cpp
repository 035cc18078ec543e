#include "engine/platform/build_id.h"

namespace engine {

// A page's module carries no identity of its build.
std::string buildIdentity() {
    return {};
}

} // namespace engine
