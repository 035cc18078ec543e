/*
 * Keeps a scene's objects as a tree whose roots it owns, and a registry of the functions that
 * build scenes. Searches and visits start at roots_ and go on through the objects' children, so
 * the order of roots_ is the top level of tree order. detachRoot and adoptRoot pass a whole tree
 * by unique_ptr, which leaves the caller as its owner between the two calls.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"

#include <algorithm>

namespace engine {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() = default;

Object& Scene::createObject(std::string name, Object* parent) {
    if (parent) return parent->createChild(std::move(name));
    roots_.push_back(std::make_unique<Object>(*this, std::move(name)));
    Object& o = *roots_.back();
    if (loaded_) o.refreshActive(true);
    return o;
}

Object* Scene::find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& r : roots_) {
        if (r->name() != head) continue;
        if (slash == std::string_view::npos) return r.get();
        // Roots may share a name, so a miss below this one goes on to the next. For
        // "Level1/Barrels/Barrel2" the head is Level1 and the rest is Barrels/Barrel2.
        if (Object* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

namespace {
void visit(Object& o, const std::function<void(Object&)>& fn) {
    fn(o);
    // Index loop: a visitor may add children.
    for (std::size_t i = 0; i < o.childCount(); ++i)
        visit(o.child(i), fn);
}
} // namespace

void Scene::forEachObject(const std::function<void(Object&)>& fn) const {
    for (std::size_t i = 0; i < roots_.size(); ++i)
        visit(*roots_[i], fn);
}

bool Scene::precedes(const Object& a, const Object& b) const {
    auto depth = [](const Object* o) {
        std::size_t d = 0;
        for (; o->parent(); o = o->parent())
            ++d;
        return d;
    };
    // Up to the same depth: an ancestor comes before its descendants.
    const Object* x = &a;
    const Object* y = &b;
    std::size_t dx = depth(x), dy = depth(y);
    for (; dx > dy; --dx)
        x = x->parent();
    for (; dy > dx; --dy)
        y = y->parent();
    // If b climbed onto a, then a is the ancestor and comes first; if a climbed onto b, x is no
    // longer &a and the answer is false.
    if (x == y) return &a == x && &a != &b; // one holds the other (or they are one)
    // Then up together to two siblings: their order decides.
    while (x->parent() != y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    // Two roots meet at a null parent, so their order comes from roots_.
    const auto& siblings = x->parent() ? x->parent()->children() : roots_;
    for (const auto& s : siblings) {
        if (s.get() == x) return true;
        if (s.get() == y) return false;
    }
    return false;
}

std::unique_ptr<Object> Scene::detachRoot(Object& o) {
    auto it =
        std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &o; });
    if (it == roots_.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the object.
    std::unique_ptr<Object> out = std::move(*it);
    roots_.erase(it);
    return out;
}

void Scene::adoptRoot(std::unique_ptr<Object> o) {
    // Each object holds its own scene pointer, so the whole subtree is updated, not just its root.
    std::function<void(Object&)> rehome = [&](Object& x) {
        x.scene_ = this;
        for (const auto& c : x.children_)
            rehome(*c);
    };
    rehome(*o);
    roots_.push_back(std::move(o));
}

void SceneRegistry::add(std::string name, SceneBuilder builder) {
    // A repeated name replaces the builder but keeps its first place in order_. The name is copied
    // here because the next line moves it.
    if (!builders_.contains(name)) order_.push_back(name);
    builders_[std::move(name)] = std::move(builder);
}

const SceneBuilder* SceneRegistry::find(std::string_view name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}

} // namespace engine
