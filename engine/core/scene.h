#pragma once
// A scene: a named tree of objects, built by a function (code or the content loader).

#include "engine/core/object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }
    /// True once the scene is the running one (its objects get lifecycle calls).
    bool loaded() const { return loaded_; }

    /// A new object at the root, or under `parent`. Objects start active.
    Object& createObject(std::string name, Object* parent = nullptr);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    /// An object by path from the scene root, "Level1/Barrels/Barrel2", or null.
    Object* find(std::string_view path) const;

    /// Visits every object, parents before children, in tree order.
    void forEachObject(const std::function<void(Object&)>& fn) const;
    /// True when `a` comes before `b` in tree order (parents before children, siblings in
    /// order); both are objects of this scene.
    bool precedes(const Object& a, const Object& b) const;

private:
    friend class Object;
    friend class Engine;
    std::unique_ptr<Object> detachRoot(Object& o);
    void adoptRoot(std::unique_ptr<Object> o);

    Engine* engine_;
    std::string name_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<Object>> roots_;
};

/// Builds a scene's objects; returns false with messages in `errors` when it cannot.
using SceneBuilder = std::function<bool(Scene& scene, std::vector<std::string>& errors)>;

/// Every scene the game can load, by name, in build order.
class SceneRegistry {
public:
    void add(std::string name, SceneBuilder builder);
    const SceneBuilder* find(std::string_view name) const;
    const std::vector<std::string>& names() const { return order_; }

private:
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::vector<std::string> order_;
};

} // namespace engine
