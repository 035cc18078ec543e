#include "engine/core/engine.h"

#include "engine/prefs/prefs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {

std::size_t detail::nextServiceId() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

namespace {
constexpr std::uint32_t kListHook[3] = {kHookUpdate, kHookLateUpdate, kHookFixedUpdate};
} // namespace

Engine::Engine(EngineConfig config)
    : config_(config), platform_(std::make_unique<HeadlessPlatform>(log_)), random_(config.seed) {
    time_.fixedDeltaTime = config.fixedDeltaTime;
    time_.maximumDeltaTime = config.maximumDeltaTime;
    log_.setClock(&time_);
    // Room for the calls of a busy frame: the call step's list is kept from frame to frame.
    dueCalls_.reserve(128);
    input_.setBeforeFeed([this] { startPending(); });
    persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad");
    persistent_->loaded_ = true;
}

Engine::~Engine() {
    // Nothing starts while the scenes go (an onDestroy that lets go of a key, say).
    startingPending_ = true;
    auto unload = [this](std::unique_ptr<Scene>& s) {
        if (!s) return;
        for (const auto& r : s->roots_)
            destroyObjectTree(*r);
        s.reset();
    };
    unload(active_);
    unload(persistent_);
    requested_.reset();
    asyncLoad_.reset();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    log_.setClock(nullptr);
}

namespace {
// The names are hashed piece by piece (FNV-1a): a path hashed a name at a time gives the hash of
// the whole spelt out.
constexpr std::uint64_t kNameHashStart = 0xcbf29ce484222325ull;
std::uint64_t hashName(std::uint64_t h, std::string_view piece) {
    for (unsigned char c : piece)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}
std::uint64_t hashPath(std::uint64_t h, const Object& o) {
    if (const Object* parent = o.parent()) h = hashName(hashPath(h, *parent), "/");
    return hashName(h, o.name());
}
} // namespace

Random Engine::randomStream(std::string_view name) const {
    return Random(config_.seed ^ hashName(kNameHashStart, name));
}

Random Engine::randomStream(std::string_view prefix, const Object& o) const {
    return Random(config_.seed ^ hashPath(hashName(kNameHashStart, prefix), o));
}

const std::string& Engine::activeSceneName() const {
    static const std::string none;
    return active_ ? active_->name() : none;
}

// ---------------------------------------------------------------- frame

void Engine::tick(float realDelta) {
    graveyard_.clear();
    inFrame_ = true;
    const float unscaled = std::clamp(realDelta, 0.0f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.frameCount += 1;
    time_.unscaledTime += unscaled;
    time_.time += time_.deltaTime;

    for (const auto& s : subsystems_)
        s->frameBegin(*this);
    runFixedSteps();
    runStarts();
    runList(kUpdate);
    runDueCalls();
    runRoutines();
    for (const auto& s : subsystems_)
        s->beforeLateUpdate(*this);
    runList(kLate);
    for (const auto& s : subsystems_)
        s->frameEnd(*this);
    input_.endFrame();
    processDestroyQueue();

    bool switched = false;
    if (asyncLoad_ && !asyncLoad_->done_) {
        const float step = 0.9f / static_cast<float>(std::max(config_.asyncLoadFrames, 1));
        asyncLoad_->progress_ = std::min(0.9f, asyncLoad_->progress_ + step);
        if (asyncLoad_->progress_ >= 0.9f && asyncLoad_->allowSceneActivation) {
            std::shared_ptr<AsyncLoad> load = std::move(asyncLoad_);
            switchScene(std::move(load->staged_));
            switched = true;
            load->progress_ = 1.0f;
            load->done_ = true;
        }
    }
    if (requested_) {
        switchScene(std::move(requested_));
        switched = true;
    }
    // What the switch brought live starts now: the frame's picture, and every input and every
    // look at the screen before the next frame, meet a started scene.
    if (switched) runStarts();
    inFrame_ = false;
}

void Engine::runFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    if (step <= 0.0) {
        // No fixed steps: what physics holds is as recent as it gets.
        time_.fixedStepFraction = 1.0f;
        return;
    }
    const float frameDelta = time_.deltaTime;
    while (fixedAccumulator_ + 1e-7 >= step) {
        fixedAccumulator_ -= step;
        time_.inFixedStep = true;
        time_.deltaTime = time_.fixedDeltaTime;
        time_.fixedTime += step;
        runList(kFixed);
        for (const auto& s : subsystems_)
            s->fixedStep(*this, time_.fixedDeltaTime);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
    // The loop's tolerance lets the accumulator dip a hair below 0.
    time_.fixedStepFraction = std::clamp(static_cast<float>(fixedAccumulator_ / step), 0.0f, 1.0f);
}

void Engine::startPending() {
    // A start() that feeds input itself must not start the queue again underneath, nor may a
    // scene being loaded start before it is all awake.
    if (inFrame_ || startingPending_ || startQueue_.empty()) return;
    startingPending_ = true;
    runStarts();
    startingPending_ = false;
}

void Engine::runStarts() {
    if (startQueue_.empty()) return;
    // The queue's storage and a spare change places, so the next component queued finds room
    // already there (a start that runs the queue again meanwhile just works on fresh storage).
    std::vector<Id<Component>> queue;
    queue.swap(spareStartQueue_);
    queue.swap(startQueue_);
    for (const Id<Component> handle : queue) {
        // By handle: a start() may destroy a component queued after it.
        Component* c = resolve(handle);
        if (!c) continue;
        c->startQueued_ = false;
        if (!c->live_ || c->started_) continue;
        c->started_ = true;
        c->start();
        if (c->live_ && !c->destroyed_) {
            for (int k = 0; k < 3; ++k)
                if ((c->type().hooks & kListHook[k]) && c->listIndex_[k] < 0) {
                    c->listIndex_[k] = static_cast<std::int32_t>(lists_[k].size());
                    lists_[k].push_back(c);
                }
        }
    }
    queue.clear();
    if (queue.capacity() > spareStartQueue_.capacity()) spareStartQueue_.swap(queue);
}

void Engine::runList(List which) {
    auto& list = lists_[which];
    const std::size_t n = list.size();
    switch (which) {
    case kUpdate:
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = list[i]) c->update();
        break;
    case kLate:
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = list[i]) c->lateUpdate();
        break;
    case kFixed:
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = list[i]) c->fixedUpdate();
        break;
    }
    if (listDirty_[which]) compactList(which);
}

void Engine::compactList(List which) {
    auto& list = lists_[which];
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (Component* c = list[i]) {
            c->listIndex_[which] = static_cast<std::int32_t>(out);
            list[out++] = c;
        }
    }
    list.resize(out);
    listDirty_[which] = false;
}

// ---------------------------------------------------------------- components

void Engine::removeObserver(const ObjectObserver& o) {
    std::erase_if(observers_, [&](const auto& p) { return p.get() == &o; });
}

void Engine::notifyActiveSet(Object& o, bool active) {
    for (const auto& w : observers_)
        w->activeSet(o, active);
}

void Engine::registerComponent(Component& c) {
    c.handle_ = componentHandles_.add(c);
}

Component* Engine::resolve(Id<Component> handle) const {
    return componentHandles_.get(handle);
}

void Engine::componentLive(Component& c, bool live) {
    if (c.live_ == live) return;
    c.live_ = live;
    if (live) {
        c.onEnable();
        if (!c.live_ || c.destroyed_) return; // onEnable turned it off again
        if (!c.started_) {
            if (!c.startQueued_) {
                c.startQueued_ = true;
                startQueue_.push_back(c.handle_);
            }
            return;
        }
        for (int k = 0; k < 3; ++k)
            if ((c.type().hooks & kListHook[k]) && c.listIndex_[k] < 0) {
                c.listIndex_[k] = static_cast<std::int32_t>(lists_[k].size());
                lists_[k].push_back(&c);
            }
    } else {
        for (int k = 0; k < 3; ++k)
            if (c.listIndex_[k] >= 0) {
                lists_[k][c.listIndex_[k]] = nullptr;
                c.listIndex_[k] = -1;
                listDirty_[k] = true;
            }
        c.onDisable();
    }
}

void Engine::destroyComponent(Component& c) {
    if (c.destroyed_) return;
    if (c.live_) componentLive(c, false);
    c.destroyed_ = true;
    c.startQueued_ = false; // its queue entry no longer resolves once the handle is freed
    if (c.awoken_) c.onDestroy();
    stopRoutines(c);
    // Pending calls and references to the old handle read it as missing from now on.
    componentHandles_.remove(c.handle_);
    c.handle_ = {};
}

void Engine::destroyObjectTree(Object& o) {
    for (const auto& child : o.children_)
        destroyObjectTree(*child);
    for (const auto& c : o.components_)
        destroyComponent(*c);
    o.activeInHierarchy_ = false;
    o.destroyed_ = true;
    if (o.tagSlot_ >= 0) untag(o);
    objectHandles_.remove(o.handle_);
    o.handle_ = {};
}

void Engine::destroyImmediate(Object& o) {
    if (o.destroyed_) return;
    destroyObjectTree(o);
    std::erase_if(destroyQueue_, [&](Object* q) { return q == &o || q->isDescendantOf(o); });
    // Out of the tree at once, but freed only at the start of the next frame: the caller may be
    // one of its own components (a duplicate single instance in awake, or an update) with the
    // engine still walking that object.
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        auto it =
            std::find_if(sib.begin(), sib.end(), [&](const auto& p) { return p.get() == &o; });
        if (it != sib.end()) {
            graveyard_.push_back(std::move(*it));
            sib.erase(it);
        }
    } else if (std::unique_ptr<Object> root = o.scene_->detachRoot(o)) {
        graveyard_.push_back(std::move(root));
    }
}

void Engine::processDestroyQueue() {
    while (!destroyQueue_.empty()) {
        // Destroy only the top-most marked objects; their marked descendants go with them.
        std::vector<Object*> top;
        for (Object* o : destroyQueue_) {
            bool covered = false;
            for (const Object* p = o->parent_; p && !covered; p = p->parent_)
                covered = p->pendingDestroy_;
            if (!covered) top.push_back(o);
        }
        destroyQueue_.clear();
        for (Object* o : top)
            destroyImmediate(*o);
    }
}

// ---------------------------------------------------------------- delayed calls

bool Engine::schedule(Component& c, std::string_view method, float delay, Value arg) {
    const OpInfo* op = c.type().findOp(method);
    if (!op) {
        log_.error("Invoke: " + c.type().name + " has no method \"" + std::string(method) + "\"");
        return false;
    }
    if (op->arg != argKindOf(arg)) {
        log_.error("Invoke: " + c.type().name + "." + op->name + " takes " +
                   std::string(argKindName(op->arg)) + ", not " +
                   std::string(argKindName(argKindOf(arg))));
        return false;
    }
    if (!c.handle_) return false;
    calls_.push(time_.time + std::max(0.0, static_cast<double>(delay)), c.handle_, op,
                std::move(arg));
    return true;
}

void Engine::cancelScheduled(const Component& c) {
    const Id<Component> target = c.handle_;
    if (!target) return;
    calls_.removeIf([target](const CallQueue::Call& p) { return p.target == target; });
    // Calls of this frame that have not run yet are cancelled too.
    for (CallQueue::Call& p : dueCalls_)
        if (p.target == target) p.target = {};
}

void Engine::runDueCalls() {
    if (calls_.empty()) return;
    // Taken out first: calls scheduled while these run go to the queue and wait for a later
    // frame, even with no delay.
    dueCalls_.clear();
    calls_.takeDue(time_.time, dueCalls_);
    for (std::size_t i = 0; i < dueCalls_.size(); ++i) {
        CallQueue::Call& p = dueCalls_[i];
        if (Component* c = resolve(p.target)) p.op->call(*c, p.arg);
    }
    dueCalls_.clear();
}

// ---------------------------------------------------------------- routines

void Engine::startRoutine(Component& c, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h || !c.handle_) {
        if (h) h.destroy();
        return;
    }
    h.promise().engine = this;
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back(RunningRoutine{c.handle_, h});
}

void Engine::stopRoutines(const Component& c) {
    // Marked here, freed in the routine step: a routine may stop itself while it runs.
    for (auto& r : routines_)
        if (r.owner == c.handle_) r.owner = {};
}

void Engine::runRoutines() {
    using Wait = Routine::promise_type::Wait;
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        if (!resolve(routines_[i].owner)) {
            h.destroy();
            routines_[i].handle = {};
            continue;
        }
        auto& p = h.promise();
        bool ready = true;
        switch (p.wait) {
        case Wait::None:
            break;
        case Wait::Seconds:
            ready = time_.time >= p.until;
            break;
        case Wait::Frame:
            ready = time_.frameCount > p.frame;
            break;
        case Wait::Load:
            ready = !p.load || p.load->isDone();
            break;
        }
        if (!ready) continue;
        p.wait = Wait::None;
        p.load.reset();
        h.resume();
        if (h.done()) {
            h.destroy();
            routines_[i].handle = {};
        }
    }
    std::erase_if(routines_, [this](RunningRoutine& r) {
        if (r.handle && !resolve(r.owner)) {
            r.handle.destroy();
            r.handle = {};
        }
        return !r.handle;
    });
}

// ---------------------------------------------------------------- scenes

std::unique_ptr<Scene> Engine::buildScene(std::string_view name) {
    const SceneBuilder* builder = scenes_.find(name);
    if (!builder) {
        log_.error("scene \"" + std::string(name) + "\" is not in the build");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(*this, std::string(name));
    std::vector<std::string> errors;
    if (!(*builder)(*scene, errors)) {
        for (const std::string& e : errors)
            log_.error(e);
        log_.error("scene \"" + std::string(name) + "\" has errors and was not loaded");
        // Components the builder created are registered: release them before the scene goes.
        for (const auto& r : scene->roots_)
            destroyObjectTree(*r);
        return nullptr;
    }
    return scene;
}

bool Engine::loadScene(std::string_view name) {
    std::unique_ptr<Scene> next = buildScene(name);
    if (!next) return false;
    // Asked between frames (a press from the runner, say), the switch belongs to the next frame:
    // never under the caller's feet.
    if (requested_)
        for (const auto& r : requested_->roots_)
            destroyObjectTree(*r);
    requested_ = std::move(next);
    return true;
}

bool Engine::loadSceneNow(std::string_view name) {
    std::unique_ptr<Scene> next = buildScene(name);
    if (!next) return false;
    switchScene(std::move(next));
    return true;
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    std::unique_ptr<Scene> next = buildScene(name);
    if (!next) return nullptr;
    auto load = std::make_shared<AsyncLoad>(std::string(name));
    load->staged_ = std::move(next);
    if (asyncLoad_ && asyncLoad_->staged_)
        for (const auto& r : asyncLoad_->staged_->roots_)
            destroyObjectTree(*r);
    asyncLoad_ = load;
    return load;
}

void Engine::switchScene(std::unique_ptr<Scene> next) {
    // Nothing starts before every component of the new scene is awake, whatever input the old
    // scene's onDisable or the new one's awake gives.
    const bool holding = startingPending_;
    startingPending_ = true;
    if (active_) {
        for (const auto& s : subsystems_)
            s->sceneUnloading(*this, *active_);
        for (const auto& r : active_->roots_)
            destroyObjectTree(*r);
        std::erase_if(destroyQueue_, [&](Object* o) { return &o->scene() == active_.get(); });
        active_.reset();
        // The unloaded components' calls would be skipped when due; free them now.
        calls_.removeIf([this](const CallQueue::Call& p) { return resolve(p.target) == nullptr; });
    }
    active_ = std::move(next);
    ++sceneSwitches_;
    log_.write("scene", "load " + active_->name());
    roomForScene();
    bringLive(*active_);
    startingPending_ = holding;
}

void Engine::roomForScene() {
    // Every component of the scene may go live, start and join its frame lists while it plays
    // (a hidden effect switched on, a level's content shown): room for all of them now, so none
    // of that grows a list mid-level. Twice over for the update lists, where a component switched
    // off and on again in one frame holds two places until the list is compacted.
    std::size_t hooked[3] = {0, 0, 0};
    std::size_t all = 0;
    auto count = [&](Object& o) {
        for (const auto& c : o.components()) {
            ++all;
            for (int k = 0; k < 3; ++k)
                if (c->type().hooks & kListHook[k]) ++hooked[k];
        }
    };
    active_->forEachObject([&](Object& o) {
        count(o);
        for (const auto& c : o.components())
            c->makeRoom();
    });
    persistent_->forEachObject(count);
    for (int k = 0; k < 3; ++k)
        lists_[k].reserve(2 * hooked[k]);
    startQueue_.reserve(all);
    spareStartQueue_.reserve(all);
}

void Engine::bringLive(Scene& s) {
    s.loaded_ = true;
    // Snapshot: a component may move its root object to the surviving scene while it wakes.
    std::vector<Object*> roots;
    for (const auto& r : s.roots_)
        roots.push_back(r.get());
    for (Object* r : roots) {
        if (r->surviveLoads_ && &r->scene() == &s) {
            r->surviveLoads_ = false;
            persistent_->adoptRoot(s.detachRoot(*r));
        }
        r->refreshActive(true);
    }
}

// ---------------------------------------------------------------- lookup

Object* Engine::findWithTag(std::string_view tag) const {
    Object* found = nullptr;
    auto visit = [&](Object& o) {
        if (!found && o.activeInHierarchy() && o.tag() == tag) found = &o;
    };
    if (active_) active_->forEachObject(visit);
    if (!found) persistent_->forEachObject(visit);
    return found;
}

std::vector<Object*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    auto visit = [&](Object& o) {
        if (o.activeInHierarchy() && o.tag() == tag) out.push_back(&o);
    };
    if (active_) active_->forEachObject(visit);
    persistent_->forEachObject(visit);
    return out;
}

const std::vector<Object*>& Engine::objectsTagged(std::string_view tag) const {
    static const std::vector<Object*> none;
    if (tag == Object::kUntagged) return none;
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) it = tagged_.emplace(std::string(tag), std::vector<Object*>{}).first;
    return it->second;
}

void Engine::tagged(Object& o) {
    auto it = tagged_.find(o.tag_);
    if (it == tagged_.end()) it = tagged_.emplace(o.tag_, std::vector<Object*>{}).first;
    o.tagSlot_ = static_cast<std::int32_t>(it->second.size());
    it->second.push_back(&o);
}

void Engine::untag(Object& o) {
    // Swap with the last: a scene of a thousand barrels unloads without a quadratic cost.
    std::vector<Object*>& list = tagged_.find(o.tag_)->second;
    Object* last = list.back();
    list[o.tagSlot_] = last;
    last->tagSlot_ = o.tagSlot_;
    list.pop_back();
    o.tagSlot_ = -1;
}

Object* Engine::findObject(std::string_view path) const {
    if (active_)
        if (Object* o = active_->find(path)) return o;
    return persistent_->find(path);
}

// ---------------------------------------------------------------- app lifetime

namespace {
template <class F>
void forEachLive(Scene* s, F&& f) {
    if (!s) return;
    std::vector<Component*> live;
    s->forEachObject([&](Object& o) {
        for (const auto& c : o.components())
            if (c->isLive()) live.push_back(c.get());
    });
    for (Component* c : live)
        f(*c);
}
} // namespace

void Engine::quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    log_.write("app", "quit");
    forEachLive(active_.get(), [](Component& c) { c.onApplicationQuit(); });
    forEachLive(persistent_.get(), [](Component& c) { c.onApplicationQuit(); });
    if (Prefs* prefs = service<Prefs>(); prefs && prefs->dirty()) prefs->save();
}

void Engine::setPaused(bool paused) {
    log_.write("app", paused ? "pause" : "resume");
    forEachLive(active_.get(), [&](Component& c) { c.onApplicationPause(paused); });
    forEachLive(persistent_.get(), [&](Component& c) { c.onApplicationPause(paused); });
    if (Prefs* prefs = service<Prefs>(); paused && prefs && prefs->dirty()) prefs->save();
}

} // namespace engine
