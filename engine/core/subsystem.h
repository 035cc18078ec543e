#pragma once
// A part of the engine that hooks into the frame without being a component: physics, the SDK
// stand-ins, the on-screen controls. The engine owns them and calls them in frame order.

namespace engine {

class Engine;
class Scene;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    /// Start of every frame, before fixed steps (deliver callbacks queued for the main thread).
    virtual void frameBegin(Engine&) {}
    /// One fixed step of game time, after the components' fixed updates.
    virtual void fixedStep(Engine&, float /*dt*/) {}
    /// After updates, delayed calls and routines, before late updates (the animation IK pass).
    virtual void beforeLateUpdate(Engine&) {}
    /// End of every frame, after late updates and before deferred destruction.
    virtual void frameEnd(Engine&) {}
    /// A scene is about to be unloaded; its objects still exist.
    virtual void sceneUnloading(Engine&, Scene&) {}
};

} // namespace engine
