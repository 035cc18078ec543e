// Feeds arbitrary bytes to the models file reader. Whatever it is given, it ends with a library
// or with messages that name the file; an accepted library keeps within the triangle budget and
// holds only finite vertices and unit normals, and every message is printable.

#include "engine/render/model.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool finite(const engine::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    const engine::ModelLibrary lib = engine::ModelLibrary::parse(text, "models.json", errors);
    for (const std::string& e : errors) {
        if (e.rfind("models.json: ", 0) != 0) std::abort();
        for (char c : e)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    }
    // A file with any problem shows no model rather than half of them.
    if (!errors.empty() && !lib.models().empty()) std::abort();
    std::size_t vertices = 0;
    for (const auto& [name, model] : lib.models()) {
        if (!finite(model.boundsMin) || !finite(model.boundsMax)) std::abort();
        for (const engine::ModelPart& part : model.parts) {
            if (part.vertices.size() % 3 != 0) std::abort();
            if (part.parent >= static_cast<int>(model.parts.size())) std::abort();
            vertices += part.vertices.size();
            for (const engine::MeshVertex& v : part.vertices) {
                if (!finite(v.position) || !finite(v.normal)) std::abort();
                if (std::abs(glm::length(v.normal) - 1.0f) > 1e-3f) std::abort();
                if (v.slot >= model.slots.size()) std::abort();
            }
        }
    }
    if (vertices > 3 * engine::kMaxModelTriangles) std::abort();
    return 0;
}
