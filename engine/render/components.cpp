/*
 * Edits a mesh's materials and part rotations; only material writes raise the version, and part
 * rotations keep one entry per name.
 */
#include "engine/render/components.h"

namespace engine {

void MeshRenderer::setMaterial(const std::string& name) {
    if (materials_.empty())
        materials_.push_back(name);
    else
        materials_[0] = name;
    ++version_;
}

void MeshRenderer::setPartRotation(const std::string& part, const Quat& rotation) {
    for (auto& [name, q] : partRotations_)
        if (name == part) {
            q = rotation;
            return;
        }
    partRotations_.emplace_back(part, rotation);
}

Quat MeshRenderer::partRotation(const std::string& part) const {
    for (const auto& [name, q] : partRotations_)
        if (name == part) return q;
    // Identity, w first: a part that was never turned stays in its rest pose.
    return Quat{1.0f, 0.0f, 0.0f, 0.0f};
}

} // namespace engine
