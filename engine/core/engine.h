#pragma once
// The engine: runs scenes of objects and components, frame by frame.
//
// Frame order (one call of `tick(realDelta)`):
//   1. Time: the real frame duration is clamped to `maximumDeltaTime`; the game duration is that
//      times `timeScale`; frame count, game time and real time advance.
//   2. Subsystems' frameBegin (SDK callbacks queued for the main thread, input edges).
//   3. Fixed steps: the frame's game time is added to an accumulator; for each whole
//      `fixedDeltaTime` in it: components' fixedUpdate, then subsystems' fixedStep (physics steps
//      and dispatches its contact, trigger and joint events). None while the game is frozen.
//   4. Start: components that became live and have not started run start(), in the order they
//      became live. The frame's durations are already set.
//   5. Update: every live, started component's update(), in the order they became live.
//      Components that become live during this step start and update from the next frame.
//   6. Delayed calls that are due, in due-time order, then in scheduling order. Calls scheduled
//      while this step runs wait for a later frame.
//   7. Routines whose wait is over resume, in the order they were started.
//   8. Subsystems' beforeLateUpdate: the animation IK pass (animators with an IK pass let the
//      components on their object set IK goals, then solve them), after everything that moves
//      the characters this frame and before the late updates that aim limbs and cameras.
//   9. Late update: every live, started component's lateUpdate().
//  10. Subsystems' frameEnd.
//  11. Deferred destruction of objects marked with destroy(), then a requested scene switch.
//  12. After a scene switch: every component waiting to start starts (the new scene's, in the
//      order they became live), so the frame's picture, and every input and look at the screen
//      before the next frame, meet a started scene. Their first update is the next frame's.
//
// Between frames: before any input reaches the game (a key or axis fed to `Input`, a press or a
// finger on a `Button` or an on-screen control; from a device, a script, a replay or the bot
// alike), the components that became live since the last start step start, in the order they
// became live (`startPending`): those of the first scene opened with loadSceneNow, and those an
// earlier input between the same frames brought live. Input never reaches a component that has
// not started. Durations are still the last frame's. Without input they start in step 4.
//
// The app's loop around it (app/session.cpp): pump the platform's events (each delivered to
// `Input` as a device event and routed on by engine/controls/device_router.h), feed the
// frame's input, tick, then hand the frame to its outputs, the picture and the sound, as peers
// (engine/core/frame_output.h), each told `Time::fixedStepFraction` for drawing between fixed
// steps, and the platform shows what was drawn (a window's buffer swap). Headless runs have no
// outputs; the simulation never depends on them.
//
// Component lifecycle: makeRoom() for every component of a scene as it loads, hidden or not,
// before anything else runs (room for what it fills in play); awake() when created (for objects
// active at scene load: all components of the scene, in tree order, before any start(); for others
// at their first activation); onEnable()/onDisable() each time the component becomes live or stops
// being live; start() once (step 4); onDestroy() when its object is destroyed or its scene unloads.
// Destroying a component drops its pending delayed calls and ends its routines.
//
// Scene switch: the next scene is built, then the old one is unloaded (onDisable and onDestroy of
// each component, pending calls and routines dropped), objects marked to survive loads move on,
// and the new scene's components are created (awake, onEnable). They start at the end of that
// frame (step 12) and update from the next. A scene opened with loadSceneNow starts in the next
// frame's step 4, or before an input that comes first.

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/core/call_queue.h"
#include "engine/core/events.h"
#include "engine/core/handle_table.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/subsystem.h"
#include "engine/core/type_info.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

/// An asynchronous scene load. Progress rises to 0.9 over a few frames and stops there until
/// `allowSceneActivation` is true; the scene then replaces the current one and progress is 1.
class AsyncLoad : public std::enable_shared_from_this<AsyncLoad> {
public:
    explicit AsyncLoad(std::string scene) : scene_(std::move(scene)) {}
    const std::string& sceneName() const { return scene_; }
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    std::string scene_;
    float progress_ = 0.0f;
    bool done_ = false;
    std::unique_ptr<Scene> staged_;
};

namespace detail {
std::size_t nextServiceId();
/// A small dense number per service type, for lookup without a scan.
template <class T>
std::size_t serviceId() {
    static const std::size_t id = nextServiceId();
    return id;
}
} // namespace detail

/// Watches scene objects from outside them (the UI trace, a renderer mirroring the scene). Called
/// in the middle of a change: it reads, it does not change the scene.
class ObjectObserver {
public:
    virtual ~ObjectObserver() = default;
    /// A loaded object's own active flag changed; its components have not heard of it yet.
    virtual void activeSet(Object& /*object*/, bool /*active*/) {}
};

struct EngineConfig {
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    std::uint64_t seed = 1;
    /// Frames an asynchronous load takes to reach 0.9.
    int asyncLoadFrames = 6;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Log& log() { return log_; }
    /// Announcements between parts of the game (see engine/core/events.h).
    EventHub& events() { return events_; }
    Platform& platform() { return *platform_; }
    /// Replaces the headless platform the engine starts with (the app's window), before the
    /// first scene and before a renderer opens over its window (engine/services.h does it).
    void setPlatform(std::unique_ptr<Platform> platform) { platform_ = std::move(platform); }
    Input& input() { return input_; }
    Random& random() { return random_; }
    /// An independent generator derived from the run's seed and a stream name (the bot's, say),
    /// so one user's draws never shift another's and a replay without the bot stays the same run.
    Random randomStream(std::string_view name) const;
    /// The stream named `prefix` followed by `o`'s path ("particles:" and "Level1/Barrel/Fire"),
    /// told apart without the name being spelt out in a string of its own.
    Random randomStream(std::string_view prefix, const Object& o) const;
    TypeRegistry& types() { return types_; }
    SceneRegistry& scenes() { return scenes_; }

    /// Runs one frame of `realDelta` real seconds (see the frame order above).
    void tick(float realDelta);
    /// Between frames: starts the components waiting to start (see "Between frames" above).
    /// Input and buttons call it before any input arrives; inside a frame it does nothing, the
    /// frame's start step is theirs.
    void startPending();

    // ---- Scenes ----
    /// Asks for a switch to the named scene at the end of this frame (asked between frames: of the
    /// next one). An unknown name writes an
    /// error line and the current scene stays. The scene is built at once, so a scene with errors
    /// is reported here and not switched to.
    bool loadScene(std::string_view name);
    /// Starts an asynchronous load; null (and an error line) for an unknown or broken scene.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    /// Loads the named scene at once, outside any frame (start-up and tests). Returns false and
    /// keeps the current scene when it cannot be built.
    bool loadSceneNow(std::string_view name);
    Scene* activeScene() const { return active_.get(); }
    const std::string& activeSceneName() const;
    /// Scenes switched to so far: what was laid out or looked up in one scene is stale after.
    std::uint64_t sceneSwitches() const { return sceneSwitches_; }
    /// Holds the objects that survive scene loads.
    Scene& persistentScene() { return *persistent_; }

    // ---- Lookup (active objects of the running scene, then of the surviving ones) ----
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findAllWithTag(std::string_view tag) const;
    /// An object by path from the running scene's root (or a surviving object's).
    Object* findObject(std::string_view path) const;
    /// Every object that carries `tag` now, in any scene, active or not, in no set order (a
    /// reader wanting tree order sorts with Scene::precedes): kept as tags change, so a reader
    /// of a few tags each frame walks no scene. The list stays the same list for the engine's
    /// life, so a reader may keep it. Always empty for "Untagged".
    const std::vector<Object*>& objectsTagged(std::string_view tag) const;
    template <class T>
    T* findObjectOfType() const {
        T* found = nullptr;
        auto visit = [&](Object& o) {
            if (!found && o.activeInHierarchy())
                if (T* t = o.getComponent<T>()) found = t;
        };
        if (active_) active_->forEachObject(visit);
        if (!found) persistent_->forEachObject(visit);
        return found;
    }

    // ---- Handles (see engine/core/ref.h) ----
    /// The object a handle names, or null once it was destroyed.
    Object* objectByHandle(Id<Object> handle) const { return objectHandles_.get(handle); }
    /// The component a handle names, or null once it was destroyed.
    Component* componentByHandle(Id<Component> handle) const {
        return componentHandles_.get(handle);
    }
    std::size_t objectCount() const { return objectHandles_.size(); }
    /// The tables themselves, for references (engine/core/ref.h) to look up without a call.
    const HandleTable<Object>& objectHandles() const { return objectHandles_; }
    const HandleTable<Component>& componentHandles() const { return componentHandles_; }

    // ---- Destruction ----
    void destroy(Object& o) { o.destroy(); }
    /// Destroys at once (onDisable, onDestroy, out of the scene and of every lookup); the memory
    /// goes at the start of the next frame, so a component may do this to its own object.
    void destroyImmediate(Object& o);

    // ---- Observers ----
    template <class T>
    T& addObserver(std::unique_ptr<T> o) {
        T& ref = *o;
        observers_.push_back(std::move(o));
        return ref;
    }
    void removeObserver(const ObjectObserver& o);

    // ---- Services ----
    // Made once, before the first scene, by createServices (engine/services.h), in frame order;
    // nothing creates a service on first use.

    /// A part of the engine that takes part in the frame (see the frame order above). Subsystems
    /// hear of the frame in the order they were added. It is also the service of its type.
    template <class T>
    T& addSubsystem(std::unique_ptr<T> s) {
        T& ref = *s;
        subsystems_.push_back(std::move(s));
        provide(ref);
        return ref;
    }
    /// A plain service (settings shared by every scene): owned by the engine, no frame hooks.
    template <class T>
    T& addService(std::unique_ptr<T> s) {
        T& ref = *s;
        ownedServices_.push_back(std::shared_ptr<void>(std::move(s)));
        provide(ref);
        return ref;
    }
    /// The one way to reach a service: the service of exactly this type, found without a scan
    /// (fine per frame), or null when this run has none. Which services every run has, and which
    /// only some, engine/services.h says.
    template <class T>
    T* service() const {
        const std::size_t id = detail::serviceId<T>();
        return id < services_.size() ? static_cast<T*>(services_[id]) : nullptr;
    }
    /// The type of each service in the order it was made, to tell two engines were set up alike.
    const std::vector<std::type_index>& serviceTypes() const { return serviceTypes_; }

    // ---- App lifetime ----
    /// The app is quitting: onApplicationQuit on live components, then the store saves.
    void quit();
    bool quitRequested() const { return quitRequested_; }
    /// The app goes to the background or comes back: onApplicationPause, and the store saves on
    /// pause.
    void setPaused(bool paused);

    // ---- Used by components and objects ----
    bool schedule(Component& c, std::string_view method, float delay, Value arg);
    void cancelScheduled(const Component& c);
    void startRoutine(Component& c, Routine routine);
    void stopRoutines(const Component& c);
    std::size_t pendingCallCount() const { return calls_.size(); }
    std::size_t routineCount() const { return routines_.size(); }

private:
    friend class Object;
    friend class Component;
    enum List { kUpdate = 0, kLate = 1, kFixed = 2 };

    template <class T>
    void provide(T& service) {
        const std::size_t id = detail::serviceId<T>();
        if (services_.size() <= id) services_.resize(id + 1, nullptr);
        serviceTypes_.emplace_back(typeid(T));
        // The first of a type stays the service; a second only takes part in the frame.
        if (!services_[id]) services_[id] = &service;
    }
    void registerComponent(Component& c);
    void tagged(Object& o);
    void untag(Object& o);
    void notifyActiveSet(Object& o, bool active);
    void componentLive(Component& c, bool live);
    void destroyComponent(Component& c);
    void destroyObjectTree(Object& o);
    void runList(List which);
    void compactList(List which);
    void runStarts();
    void runDueCalls();
    void runRoutines();
    void runFixedSteps();
    void processDestroyQueue();
    void switchScene(std::unique_ptr<Scene> next);
    std::unique_ptr<Scene> buildScene(std::string_view name);
    void bringLive(Scene& s);
    /// Sizes the frame lists and the start queue for the scene just loaded.
    void roomForScene();
    Component* resolve(Id<Component> handle) const;

    struct RunningRoutine {
        Id<Component> owner;
        Routine::Handle handle;
    };

    EngineConfig config_;
    // First, so they outlast every scene and object in teardown.
    HandleTable<Object> objectHandles_;
    HandleTable<Component> componentHandles_;
    /// Tagged objects by tag; an object knows its slot (Object::tagSlot_).
    /// Asked-for tags get their (empty) list at once; none is ever removed.
    mutable std::map<std::string, std::vector<Object*>, std::less<>> tagged_;
    Time time_;
    Log log_;
    EventHub events_;
    std::unique_ptr<Platform> platform_;
    Input input_;
    Random random_;
    TypeRegistry types_;
    SceneRegistry scenes_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::unique_ptr<ObjectObserver>> observers_;
    std::vector<std::shared_ptr<void>> ownedServices_;
    std::vector<void*> services_; ///< by detail::serviceId
    std::vector<std::type_index> serviceTypes_;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> requested_;
    std::shared_ptr<AsyncLoad> asyncLoad_;

    std::vector<Component*> lists_[3];
    bool listDirty_[3] = {false, false, false};
    std::vector<Id<Component>> startQueue_;      ///< in the order they became live
    std::vector<Id<Component>> spareStartQueue_; ///< storage for the next queue while one runs
    CallQueue calls_;
    std::vector<CallQueue::Call> dueCalls_; ///< the calls running in this frame's call step
    std::vector<RunningRoutine> routines_;
    std::vector<Object*> destroyQueue_;
    std::uint64_t sceneSwitches_ = 0;
    /// Objects destroyed at once, kept until the next frame starts (see destroyImmediate).
    std::vector<std::unique_ptr<Object>> graveyard_;

    double fixedAccumulator_ = 0.0;
    bool quitRequested_ = false;
    bool inFrame_ = false;
    bool startingPending_ = false;
};

} // namespace engine
