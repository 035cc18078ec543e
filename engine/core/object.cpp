/*
 * Keeps the scene graph consistent: ownership, activity and cached world poses. A parent owns its
 * children and a scene its roots, so reparenting hands an object from one list to another.
 * Activity flows down from setActive, setParent and createChild through refreshActive to
 * notifyActivation, which wakes components. A move only marks poses below it stale; the next read
 * works them out through the parent chain. Handlers run in the middle of these walks and may
 * change the object, so flags are set before the calls and read again after them.
 */
#include "engine/core/object.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

#include <algorithm>
#include <typeinfo>

namespace engine {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
    handle_ = scene.engine().objectHandles_.add(*this);
}

Object::~Object() {
    if (tagSlot_ >= 0) scene_->engine().untag(*this);
    // Objects of a scene that never ran (a staged load dropped) still hold their handle.
    if (handle_) scene_->engine().objectHandles_.remove(handle_);
}

void Object::setTag(std::string tag) {
    if (tag == tag_) return;
    Engine& e = engine();
    // Taken off the old list while tag_ still holds the old name.
    if (tagSlot_ >= 0) e.untag(*this);
    tag_ = std::move(tag);
    if (tag_ != kUntagged && !destroyed_) e.tagged(*this);
}

Engine& Object::engine() const {
    return scene_->engine();
}

void Object::setActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    activeSelf_ = active;
    if (scene_->loaded()) engine().notifyActiveSet(*this, active);
    refreshActive(parent_ ? parent_->activeInHierarchy_ : scene_->loaded());
}

void Object::refreshActive(bool parentActive) {
    if (destroyed_) return;
    const bool now = parentActive && activeSelf_ && scene_->loaded();
    // An unchanged state ends the walk here, so a child that is itself switched off shields its
    // whole subtree.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    notifyActivation(now);
    // Index loop: handlers may add children.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->refreshActive(activeInHierarchy_);
}

void Object::notifyActivation(bool active) {
    Engine& e = engine();
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_) continue;
        if (active) {
            if (!c.awoken_) {
                // Set before the call, so an awake() that switches the object off and on again
                // does not run twice.
                c.awoken_ = true;
                c.awake();
            }
            // awake() may have deactivated the object again.
            if (c.enabled_ && activeInHierarchy_ && !c.live_) e.componentLive(c, true);
        } else if (c.live_) {
            e.componentLive(c, false);
        }
    }
}

void Object::setParent(Object* newParent, bool keepWorldPose) {
    if (newParent == parent_ || destroyed_ || (newParent && newParent->destroyed_)) return;
    // Refuses a cycle. The object itself needs its own test, since isDescendantOf starts at the
    // parent.
    if (newParent && (newParent == this || newParent->isDescendantOf(*this))) return;
    // Read before parent_ changes. The read also clears worldStale_, without which markMoved()
    // below would return early.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    std::unique_ptr<Object> self;
    if (parent_) {
        auto& sib = parent_->children_;
        auto it =
            std::find_if(sib.begin(), sib.end(), [&](const auto& p) { return p.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else {
        self = scene_->detachRoot(*this);
    }
    parent_ = newParent;
    markMoved();
    // Under an object of another scene (a surviving one, say) it now lives and ends with that
    // scene.
    if (newParent && newParent->scene_ != scene_) moveToScene(*newParent->scene_);
    if (newParent)
        newParent->children_.push_back(std::move(self));
    else
        scene_->roots_.push_back(std::move(self));
    // Only position and rotation are restored. The local scale stays, so an object of scale 1 put
    // under a parent of scale 2 becomes twice as large in the world.
    if (keepWorldPose) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
    refreshActive(parent_ ? parent_->activeInHierarchy_ : scene_->loaded());
}

void Object::moveToScene(Scene& s) {
    scene_ = &s;
    for (const auto& c : children_)
        c->moveToScene(s);
}

Object& Object::createChild(std::string name) {
    children_.push_back(std::make_unique<Object>(*scene_, std::move(name)));
    Object& c = *children_.back();
    c.parent_ = this;
    // Lets the child inherit the active state now, so that components attached to it later wake at
    // once.
    c.refreshActive(activeInHierarchy_);
    return c;
}

Object* Object::find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& c : children_) {
        if (c->name_ != head) continue;
        if (slash == std::string_view::npos) return c.get();
        // A miss does not end the search: with two children named "A", "A/B" is still found when
        // only the second one has a "B".
        if (Object* o = c->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

std::string Object::path() const {
    std::string out;
    appendPath(out);
    return out;
}

void Object::appendPath(std::string& out) const {
    if (parent_) {
        parent_->appendPath(out);
        out += '/';
    }
    out += name_;
}

bool Object::isDescendantOf(const Object& ancestor) const {
    for (const Object* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

Quat Object::parentRotation() const {
    return parent_ ? parent_->rotation() : Quat{1.0f, 0.0f, 0.0f, 0.0f};
}

void Object::markChildrenStale() {
    for (const auto& c : children_) {
        if (c->worldStale_) continue;
        c->worldStale_ = true;
        if (!c->children_.empty()) c->markChildrenStale();
    }
}

void Object::updateWorld() const {
    if (parent_) {
        // Reading the parent refreshes any stale ancestors first, so a fresh object never sits
        // below a stale one. markChildrenStale relies on that when it skips stale children.
        const Vec3 p = parent_->position();
        const Quat r = parent_->rotation();
        const Vec3 s = parent_->lossyScale();
        worldPosition_ = p + r * (s * localPosition_);
        worldRotation_ = r * localRotation_;
        worldScale_ = s * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldStale_ = false;
}

void Object::setPositionUnderParent(const Vec3& world) {
    // The inverse of updateWorld: with an unrotated parent at x = 10 and scale 2, world x = 14
    // gives local x = (14 - 10) / 2 = 2.
    movePosition(parent_->inverseTransformPoint(world));
}

void Object::setRotationUnderParent(const Quat& world) {
    moveRotation(glm::normalize(glm::inverse(parent_->rotation()) * world));
}

Vec3 Object::transformPoint(const Vec3& local) const {
    return position() + rotation() * (lossyScale() * local);
}

Vec3 Object::inverseTransformPoint(const Vec3& world) const {
    const Vec3 s = lossyScale();
    const Vec3 d = glm::inverse(rotation()) * (world - position());
    // An axis scaled to zero has no inverse; it yields 0 instead of an infinity or NaN that would
    // spread into the pose.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void Object::translate(const Vec3& delta, Space space) {
    // The delta is turned but not scaled, so its length is in world units in both spaces.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Object::rotate(const Vec3& eulerDegrees, Space space) {
    rotate(eulerToQuat(eulerDegrees), space);
}

void Object::rotate(const Vec3& axis, float degrees, Space space) {
    rotate(angleAxis(degrees, axis), space);
}

void Object::rotate(const Quat& turn, Space space) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * turn);
    else
        setRotation(turn * rotation());
}

void Object::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat r = angleAxis(degrees, axis);
    // Half a turn about (0, 1, 0) through x = 1 takes an object from x = 3 to x = -1.
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Object::lookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (glm::length(dir) <= 1e-6f) return;
    setRotation(lookRotation(dir, worldUp));
}

Component& Object::addComponent(const TypeInfo& type) {
    return attach(type.create());
}

Component& Object::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    const Component& self = *c;
    const TypeInfo& type = self.type();
    // Set only when the descriptor is for the exact dynamic class; a subclass that merely inherits
    // type() fails the comparison.
    if (type.cppType && *type.cppType == typeid(self)) c->exactType_ = &type;
    components_.push_back(std::move(c));
    Component& ref = *components_.back();
    engine().registerComponent(ref);
    // On an inactive object awake() waits for notifyActivation at the first activation.
    if (activeInHierarchy_) {
        ref.awoken_ = true;
        ref.awake();
        if (ref.enabled_ && activeInHierarchy_ && !ref.live_) engine().componentLive(ref, true);
    }
    return ref;
}

void Object::dontDestroyOnLoad() {
    Engine& e = engine();
    if (scene_ == &e.persistentScene()) return;
    // Only a root can be handed to another scene, so a child leaves its parent first, keeping its
    // world pose.
    if (parent_) setParent(nullptr);
    if (!scene_->loaded()) {
        // Marked while its scene is being built: it moves when that scene loads, so it is
        // created together with the scene's other objects.
        surviveLoads_ = true;
        return;
    }
    std::unique_ptr<Object> self = scene_->detachRoot(*this);
    if (!self) return;
    e.persistentScene().adoptRoot(std::move(self));
}

void Object::destroy() {
    // Queued at most once. Until the queue is worked off the object still takes part, as the other
    // methods test destroyed_ and not pendingDestroy_.
    if (pendingDestroy_ || destroyed_) return;
    pendingDestroy_ = true;
    engine().destroyQueue_.push_back(this);
}

} // namespace engine
