#pragma once
// What one frame shows, gathered from the scene without GL: the view, the sun and every visible
// model part as an instance (its world matrix and slot colours), grouped by part so the renderer
// draws each group in one instanced call.

#include "engine/base/math.h"
#include "engine/render/model.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;
class ModelLibrary;
class Object;

/// `PartInstance::owner` of instances no renderer owns (water drops).
inline constexpr std::uint32_t kNoOwner = 0xffffffffu;

struct PartInstance {
    glm::mat4 world{1.0f};
    /// RGBA8 per slot; the alpha byte is the material's glow.
    std::uint8_t colors[kMaxMaterialSlots][4] = {};
    /// Index of the renderer in `DrawList::renderers`, or kNoOwner.
    std::uint32_t owner = kNoOwner;
    /// Share of the pixels drawn, 255 for all: things in the way of the camera's focus thin out.
    std::uint8_t fade = 255;
};

/// A drawn renderer's world box (its model's bounds at rest), for the sight-line test.
struct RendererBounds {
    const Object* object = nullptr;
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    /// False for what lies flat (the ground, roads, markers on the ground): it never stands
    /// between the camera and the goose, even when the sight line grazes it.
    bool canBlockSight = true;
};

struct DrawGroup {
    /// Index into the renderer's list of all parts of all models.
    int partId = 0;
    /// Shadow casters first, then the rest.
    std::vector<PartInstance> instances;
    std::size_t casterCount = 0;
    /// The thinned-out instances, together: the casters' last ones and the others' first ones
    /// (they take a shader of their own, so the rest keep the cheaper one).
    std::size_t fadedFirst = 0;
    std::size_t fadedCount = 0;
    /// An effect's particles drawn as models (the hose's drops): thousands of small copies,
    /// costly to send and cheap to fill, and they cast no shadow.
    bool particles = false;
};

struct ViewSetup {
    Vec3 position{0.0f, 8.0f, -14.0f};
    Quat rotation = eulerToQuat(Vec3(25.0f, 0.0f, 0.0f));
    float fieldOfView = 60.0f;
    float nearPlane = 0.3f;
    float farPlane = 400.0f;
    bool fromScene = false;
    /// The camera's shake, already in `position` and `rotation` (the pose as drawn).
    Vec3 shakeOffset{0.0f};
    /// What the camera watches (its focus object's position, or its focus point).
    bool hasFocus = false;
    Vec3 focus{0.0f};
    /// The focus object: neither it nor anything under it counts as in the way.
    const Object* focusObject = nullptr;
};

struct SunSetup {
    Vec3 direction = glm::normalize(Vec3(-0.45f, -0.8f, 0.35f));
    Vec3 color{0.62f, 0.586f, 0.52f};
    Vec3 ambient{0.6f, 0.6f, 0.635f};
    bool shadows = false;
};

/// A soft round sprite facing the camera: a particle of an effect.
struct Billboard {
    Vec3 position{0.0f};
    float size = 1.0f; ///< across, in metres
    std::uint8_t color[4] = {255, 255, 255, 255};
};

struct DrawList {
    ViewSetup view;
    SunSetup sun;
    std::vector<DrawGroup> groups;
    /// Effects' particles: blended over the picture (smoke, debris), drawn far to near, and
    /// added to it (fire, flashes), in any order.
    std::vector<Billboard> blended;
    std::vector<Billboard> added;
    /// Every renderer drawn, in the order met; instances name theirs by index.
    std::vector<RendererBounds> renderers;
    /// Renderers that name a model the library does not have (each frame's count; the renderer
    /// warns once per name).
    std::vector<std::string> unknownModels;
    std::size_t instanceCount() const;
    void clear();
};

/// Global part ids: the parts of every model of the library, in the library's order.
class PartTable {
public:
    explicit PartTable(const ModelLibrary& library);
    /// Id of a model's first part; its parts follow in order. -1 for a model not in the table.
    int firstPart(const Model& model) const;
    std::size_t size() const { return count_; }

private:
    std::vector<std::pair<const Model*, int>> first_;
    std::size_t count_ = 0;
};

/// Where bodies moved by the physics steps stood after the last two steps, so frames drawn
/// between steps can show them part of the way along (no judder when the frame rate and the
/// step rate differ).
class MotionHistory {
public:
    /// Notes the world pose of every live renderer on or under a rigid body (after a step).
    void recordStep(const Engine& engine);
    /// The pose to draw for `object` now, `alpha` (0 to 1) of the way from the step before the
    /// last to the last one; `world` itself when the object was moved since the last step (by
    /// code, not physics) or was not seen at the last two steps.
    glm::mat4 blend(const void* object, const glm::mat4& world, float alpha) const;
    void clear() { poses_.clear(); }
    std::size_t size() const { return poses_.size(); }

private:
    struct Poses {
        glm::mat4 before{1.0f};
        glm::mat4 last{1.0f};
        std::uint64_t step = 0;
        bool hasBefore = false;
    };
    std::unordered_map<const void*, Poses> poses_;
    std::uint64_t step_ = 0;
};

/// The camera's view and projection for a picture of `aspect` (width / height), as the renderer
/// draws it: world points map to GL clip space.
glm::mat4 viewProjection(const ViewSetup& view, float aspect);

/// Gathers the running scene (and the objects that survive loads) into `out`, reusing its
/// storage. Only live renderers on objects active in the hierarchy are drawn.
void gatherScene(const Engine& engine, const ModelLibrary& library, const PartTable& parts,
                 DrawList& out, const MotionHistory* motion = nullptr, float alpha = 1.0f);

} // namespace engine
