#pragma once
// What a scene says about its picture: the camera it is seen from, the sun and its shadows, and
// the model each object shows. The renderer reads these every frame; none of them needs a GL
// context, so scenes load and play the same headless.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// The scene is seen through the first live camera (the gameplay scene's "Main Camera").
class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    /// Vertical field of view in degrees.
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 400.0f;

    /// What the camera is watching, set by the component that steers it (the chase camera
    /// sets its target every frame): whatever stands between the camera and it is drawn
    /// see-through, so the goose stays in sight behind trees and houses. Set by code, not
    /// content. `focusPoint` serves when no object is set (or it is gone).
    Ref<Object> focus;
    std::optional<Vec3> focusPoint;
    /// A shake of the picture, set by code each frame: added to the camera's pose as it is
    /// drawn, never to its object, so what steers or reads the camera never sees it.
    Vec3 shakeOffset{0.0f};
    Vec3 shakeAngles{0.0f}; ///< degrees, as Euler angles after the camera's own rotation

    static void describe(TypeBuilder<Camera>& t) {
        t.field("fieldOfView", &Camera::fieldOfView)
            .field("nearClipPlane", &Camera::nearClipPlane)
            .field("farClipPlane", &Camera::farClipPlane);
    }
};

enum class LightShadows { None = 0, Soft = 1 };

/// The sun: shines along its object's forward axis. The settings switch its shadows.
class DirectionalLight : public Component {
    ENGINE_COMPONENT(DirectionalLight)
public:
    Color color{Vec4{1.0f, 0.945f, 0.84f, 1.0f}};
    float intensity = 0.62f;
    /// Light from the sky on faces the sun does not reach.
    Color ambient{Vec4{0.6f, 0.6f, 0.635f, 1.0f}};
    LightShadows shadows() const { return soft_ ? LightShadows::Soft : LightShadows::None; }
    void setShadows(LightShadows s) { soft_ = s == LightShadows::Soft; }

    static void describe(TypeBuilder<DirectionalLight>& t) {
        t.field("color", &DirectionalLight::color)
            .field("intensity", &DirectionalLight::intensity)
            .field("ambient", &DirectionalLight::ambient)
            .field("softShadows", &DirectionalLight::soft_);
    }

private:
    bool soft_ = true;
};

/// Shows a named model at its object's transform, while the object is active. Materials fill
/// the model's colour slots in order; an empty name (or a list shorter than the model's slots)
/// keeps the model's own colour for that slot. Parts of a model (a goose's wings) can be turned
/// by name, about their own pivots.
class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer)
public:
    std::string mesh;
    bool castShadows = true;
    /// Stretches the model only (not the object or its collider): one building model for
    /// houses of every size.
    Vec3 scale{1.0f};

    const std::vector<std::string>& materials() const { return materials_; }
    void setMaterials(std::vector<std::string> m) {
        materials_ = std::move(m);
        ++version_;
    }
    /// The first slot's material ("" for the model's own).
    std::string material() const { return materials_.empty() ? std::string() : materials_[0]; }
    void setMaterial(const std::string& name);

    /// Turns a part about its pivot, relative to its rest pose. Unknown part names are kept and
    /// ignored by the renderer (the model may gain the part later).
    void setPartRotation(const std::string& part, const Quat& rotation);
    Quat partRotation(const std::string& part) const;
    const std::vector<std::pair<std::string, Quat>>& partRotations() const {
        return partRotations_;
    }

    /// Changes on every material change, so the renderer re-reads the list only then.
    unsigned version() const { return version_; }

    static void describe(TypeBuilder<MeshRenderer>& t) {
        t.required("mesh", &MeshRenderer::mesh)
            .field("materials", &MeshRenderer::materials_)
            .field("castShadows", &MeshRenderer::castShadows)
            .field("scale", &MeshRenderer::scale);
    }

private:
    std::vector<std::string> materials_;
    std::vector<std::pair<std::string, Quat>> partRotations_;
    unsigned version_ = 0;
};

} // namespace engine
