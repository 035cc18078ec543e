#pragma once
// Scene objects: named, tagged, active or inactive, with a transform, children and components.

#include "engine/base/math.h"
#include "engine/core/component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class Scene;

enum class Space { Self, World };

class Object {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The tag every object starts with; untagged objects are in no tag's list.
    static constexpr std::string_view kUntagged = "Untagged";

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    /// Retags the object; the engine keeps every tagged object listed (Engine::objectsTagged).
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    // ---- Activation ----
    bool activeSelf() const { return activeSelf_; }
    /// Active itself and all its ancestors, in a loaded scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Components become live or stop being live at once; first activation creates them (awake).
    void setActive(bool active);

    // ---- Hierarchy ----
    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Object& child(std::size_t i) const { return *children_[i]; }
    /// Moves under `newParent` (null: to the scene root), keeping the world pose by default.
    void setParent(Object* newParent, bool keepWorldPose = true);
    Object& createChild(std::string name);
    /// A descendant by relative path "A/B/C", or null.
    Object* find(std::string_view path) const;
    /// "Root/Child/Leaf" from the scene root.
    std::string path() const;
    /// The path written onto the end of `out` (for a line made in a kept buffer).
    void appendPath(std::string& out) const;
    bool isDescendantOf(const Object& ancestor) const;

    Scene& scene() const { return *scene_; }
    /// Stable identity for references (engine/core/ref.h); 0 once destroyed.
    Id<Object> handle() const { return handle_; }
    Engine& engine() const;

    // ---- Transform ----
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { movePosition(p); }
    void setLocalRotation(const Quat& q) { moveRotation(glm::normalize(q)); }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        markMoved();
    }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees) {
        // Joints, nozzles and vehicles are pinned to the same angles frame after frame: while the
        // rotation is still the one those angles gave, it is kept as it stands (nothing worked out
        // again, nothing under it marked moved).
        if (rotationFromEuler_ && sameBits(degrees, eulerSet_)) return;
        moveRotation(eulerToQuat(degrees));
        eulerSet_ = degrees;
        rotationFromEuler_ = true;
    }

    // World pose: cached, and worked out again only after this object or an ancestor moved (a
    // renderer reads hundreds a frame; most objects stand still).
    Vec3 position() const {
        if (worldStale_) updateWorld();
        return worldPosition_;
    }
    Quat rotation() const {
        if (worldStale_) updateWorld();
        return worldRotation_;
    }
    Vec3 lossyScale() const {
        if (worldStale_) updateWorld();
        return worldScale_;
    }
    // A root's world pose is its local pose: inline, so a pose worked out just before (a walker's
    // turn and step) is not stored and read back on its way in.
    void setPosition(const Vec3& world) {
        if (!parent_)
            movePosition(world);
        else
            setPositionUnderParent(world);
    }
    /// Normalised here: a rotation in unnormalised form will do.
    void setRotation(const Quat& world) {
        if (!parent_)
            moveRotation(glm::normalize(world));
        else
            setRotationUnderParent(world);
    }
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(eulerToQuat(degrees)); }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const {
        return glm::inverse(rotation()) * world;
    }

    void translate(const Vec3& delta, Space space = Space::Self);
    /// Rotates by Euler angles in degrees, about the object's own axes or the world's.
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    /// Rotates by a turn, about the object's own axes or the world's.
    void rotate(const Quat& turn, Space space = Space::Self);
    /// Rotates position and rotation about a world point and world axis.
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    /// Turns forward towards a world point, up as close to `worldUp` as it can be.
    void lookAt(const Vec3& target, const Vec3& worldUp = kUp);

    // ---- Components ----
    template <class T>
    T& addComponent() {
        return static_cast<T&>(attach(std::make_unique<T>()));
    }
    /// Adds a component made from a type descriptor (the content loader's path).
    Component& addComponent(const TypeInfo& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// The first component that is a T (or derived from one), in the order they were added.
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (T* t = componentAs<T>(*c)) return t;
        return nullptr;
    }
    /// On this object first, then on its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    /// On this object first, then depth-first on its descendants (inactive ones too when asked).
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (T* t = getComponent<T>()) return t;
        for (const auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf_) continue;
            if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (T* t = componentAs<T>(*c)) out.push_back(t);
        return out;
    }

    /// Keeps this (root) object alive across scene loads.
    void dontDestroyOnLoad();
    /// Destroys the object at the end of the frame.
    void destroy();
    bool pendingDestroy() const { return pendingDestroy_; }

private:
    friend class Scene;
    friend class Engine;
    Component& attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    void notifyActivation(bool active);
    void moveToScene(Scene& s);
    Quat parentRotation() const;
    /// This object's and its descendants' world poses are stale. A stale object's descendants
    /// are all stale too, so a second move of the same subtree stops at once. A root's world pose
    /// is its local one: it is copied at once instead (walkers and vehicles are mostly roots, and
    /// read their pose back the next frame), and only the children go stale.
    void markMoved() {
        if (worldStale_) return;
        if (parent_) {
            worldStale_ = true;
        } else {
            worldPosition_ = localPosition_;
            worldRotation_ = localRotation_;
            worldScale_ = localScale_;
        }
        markChildrenMoved();
    }
    void markChildrenStale();
    void markChildrenMoved() {
        if (!children_.empty()) markChildrenStale();
    }
    /// A root with its world pose worked out: its setters write the world pose with the local one,
    /// from the same values (no read back of what was just written).
    bool freshRoot() const { return !parent_ && !worldStale_; }
    void movePosition(const Vec3& local) {
        localPosition_ = local;
        if (freshRoot()) {
            worldPosition_ = local;
            markChildrenMoved();
        } else {
            markMoved();
        }
    }
    /// `local` as it is kept: the callers normalise.
    void moveRotation(const Quat& local) {
        localRotation_ = local;
        rotationFromEuler_ = false;
        if (freshRoot()) {
            worldRotation_ = local;
            markChildrenMoved();
        } else {
            markMoved();
        }
    }
    void updateWorld() const;
    void setPositionUnderParent(const Vec3& world);
    void setRotationUnderParent(const Quat& world);

    Scene* scene_;
    Id<Object> handle_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::int32_t tagSlot_ = -1; ///< its place in the engine's list of its tag, -1 untagged
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingDestroy_ = false;
    bool surviveLoads_ = false; ///< marked to survive before its scene loaded
    bool destroyed_ = false;    ///< its components are gone; it no longer takes part
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    /// The angles of the last setLocalEulerAngles, while the local rotation is still theirs.
    Vec3 eulerSet_{0.0f};
    bool rotationFromEuler_ = false;
    mutable bool worldStale_ = true;
    mutable Vec3 worldPosition_{0.0f};
    mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Vec3 worldScale_{1.0f};
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

} // namespace engine
