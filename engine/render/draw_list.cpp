/*
 * Turns the object tree into one frame's flat draw lists, and keeps the poses that let frames
 * between physics steps look smooth. gatherScene clears the DrawList, then a Gatherer walks the
 * roots of the active scene and of the persistent scene, multiplying local matrices down the tree
 * and appending what it meets. Groups are indexed by PartTable's global part ids, and models are
 * matched by address, so the table has to come from the same library that is gathered with.
 * MotionHistory is fed apart from this: recordStep after a physics step, blend during the walk.
 * Inside a group the shadow casters stay in front, counted by casterCount.
 */
#include "engine/render/draw_list.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"

#include <algorithm>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

std::size_t DrawList::instanceCount() const {
    std::size_t n = 0;
    for (const DrawGroup& g : groups)
        n += g.instances.size();
    return n;
}

// The groups and their vectors' storage are kept, so the next frame can fill them without
// allocating afresh. A group's partId is left alone, as it is written again when an instance is
// added.
void DrawList::clear() {
    for (DrawGroup& g : groups) {
        g.instances.clear();
        g.casterCount = 0;
        g.fadedFirst = g.fadedCount = 0;
        g.particles = false;
    }
    unknownModels.clear();
    renderers.clear();
    blended.clear();
    added.clear();
    // Back to the defaults, so a scene without a camera or sun does not inherit the last frame's.
    view = ViewSetup{};
    sun = SunSetup{};
}

// Ids are a running sum of part counts: models with 2, 3 and 1 parts start at 0, 2 and 5, and the
// count is 6. The table holds pointers to the models, so it is good only while they stay where
// they are.
PartTable::PartTable(const ModelLibrary& library) {
    int next = 0;
    for (const auto& [name, model] : library.models()) {
        first_.emplace_back(&model, next);
        next += static_cast<int>(model.parts.size());
    }
    count_ = static_cast<std::size_t>(next);
}

// Compares addresses, not names: an equal copy of a model gives -1.
int PartTable::firstPart(const Model& model) const {
    for (const auto& [m, id] : first_)
        if (m == &model) return id;
    return -1;
}

namespace {

// Adding a half before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
// cut to 255. Values outside 0 to 1 are clamped first, so the cast cannot wrap.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

/// The axis-aligned world box around a model's rest bounds placed by `world`: the centre
/// moved, the half sizes through the matrix's absolute values.
void worldBounds(const Object& o, const Model& model, const glm::mat4& world, RendererBounds& b) {
    const Vec3 centre = (model.boundsMin + model.boundsMax) * 0.5f;
    const Vec3 half = (model.boundsMax - model.boundsMin) * 0.5f;
    // With w = 1 the centre takes the translation; the half sizes below use only the axis columns,
    // so they do not. Half sizes (1, 2, 3) turned a quarter about y become (3, 2, 1).
    const Vec3 c(world * Vec4(centre, 1.0f));
    // Spelled out: a vec3 indexed at run time is a switch here, a cost on every renderer.
    const Vec3 h = glm::abs(Vec3(world[0])) * half.x + glm::abs(Vec3(world[1])) * half.y +
                   glm::abs(Vec3(world[2])) * half.z;
    b.object = &o;
    b.min = c - h;
    b.max = c + h;
    const float height = 2.0f * h.y, across = 2.0f * std::max(h.x, h.z);
    // Flat means under 1 high and under a quarter of the wider side. A slab 10 across and 0.5 high
    // is flat (0.5 < 2.5); a crate 1 across and 0.5 high is not (0.5 > 0.25).
    b.canBlockSight = !(height < 1.0f && height < 0.25f * across);
}

// Built as translate, rotate, scale, so a point is scaled first, then turned, then moved.
glm::mat4 localMatrix(const Object& o) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), o.localPosition());
    m *= glm::mat4_cast(o.localRotation());
    return glm::scale(m, o.localScale());
}

// The state of one walk over the scenes. gatherScene fills it by position in braces, so the order
// of the fields matters there.
struct Gatherer {
    const ModelLibrary& library;
    const PartTable& parts;
    DrawList& out;
    const MotionHistory* motion = nullptr;
    float alpha = 1.0f;
    bool haveCamera = false;
    bool haveSun = false;
    // Per-part matrices and turns of the renderer being added (models have a handful of parts).
    std::vector<glm::mat4> partWorld;
    std::vector<Quat> partTurn;
    std::vector<bool> partTurned;

    void visit(const Object& o, const glm::mat4& parentWorld) {
        // An inactive or dying object ends the walk here, and its whole subtree goes undrawn with
        // it.
        if (!o.activeInHierarchy() || o.pendingDestroy()) return;
        const glm::mat4 world = parentWorld * localMatrix(o);
        for (const auto& c : o.components()) {
            if (!c->isLive()) continue;
            // Only the renderer gets the blended pose; the children are handed the plain `world`.
            // blend compares that matrix for equality with the one recordStep stored, so passing a
            // blended parent down would make every child look moved by code.
            if (auto* r = dynamic_cast<const MeshRenderer*>(c.get()))
                addRenderer(*r, motion ? motion->blend(&o, world, alpha) : world);
            else if (auto* cam = dynamic_cast<const Camera*>(c.get()))
                addCamera(*cam, o);
            else if (auto* sun = dynamic_cast<const DirectionalLight*>(c.get()))
                addSun(*sun, o);
            else if (auto* spray = dynamic_cast<const ParticleSystem*>(c.get()))
                addParticles(*spray);
        }
        for (const auto& child : o.children())
            visit(*child, world);
    }

    /// An effect's particles as billboards, sized and coloured by their age.
    void addBillboards(const ParticleSystem& system, std::vector<Billboard>& into) {
        for (const Particle& p : system.particles()) {
            Billboard b;
            b.position = p.position;
            b.size = std::max(system.sizeAt(p), 0.0f);
            const Vec4 c = system.colorAt(p);
            b.color[0] = toByte(c.x);
            b.color[1] = toByte(c.y);
            b.color[2] = toByte(c.z);
            b.color[3] = toByte(c.w);
            // What cannot be seen is dropped here: an alpha of 0.001 rounds to byte 0 and goes,
            // 0.002 rounds to 1 and stays.
            if (b.size > 0.0f && b.color[3] > 0) into.push_back(b);
        }
    }

    /// One small model per live particle (they live in world space): "water_drop".
    void addParticles(const ParticleSystem& system) {
        if (system.particles().empty()) return;
        switch (system.drawnAs()) {
        case ParticleLook::Alpha:
            addBillboards(system, out.blended);
            return;
        case ParticleLook::Additive:
            addBillboards(system, out.added);
            return;
        case ParticleLook::Drops:
            break;
        }
        // If the model is missing the drops are skipped without a word, unlike a renderer's model,
        // which is noted in unknownModels.
        const Model* drop = library.find("water_drop");
        if (!drop || drop->parts.empty()) return;
        const int first = parts.firstPart(*drop);
        if (first < 0) return;
        PartInstance inst;
        // ModelLibrary::parse admits at most kMaxMaterialSlots slots, so `s` stays inside the
        // colour array.
        for (std::size_t s = 0; s < drop->slots.size(); ++s)
            if (const Material* m = library.material(drop->slots[s])) {
                inst.colors[s][0] = toByte(m->color.x);
                inst.colors[s][1] = toByte(m->color.y);
                inst.colors[s][2] = toByte(m->color.z);
                inst.colors[s][3] = toByte(m->glow);
            }
        // Only the model's first part is drawn for a drop.
        const auto id = static_cast<std::size_t>(first);
        if (out.groups.size() <= id) out.groups.resize(id + 1);
        // Taken after the resize, which may move the groups and leave an earlier reference
        // dangling.
        DrawGroup& g = out.groups[id];
        g.partId = static_cast<int>(id);
        // The mark is set only on an empty group, and addRenderer takes it off again, so it holds
        // only while all of the group's instances are particles.
        if (g.instances.empty()) g.particles = true;
        for (const Particle& p : system.particles()) {
            inst.world = glm::translate(glm::mat4(1.0f), p.position);
            g.instances.push_back(inst); // drops cast no shadow: they stay after the casters
        }
    }

    void addCamera(const Camera& cam, const Object& o) {
        // The first live camera in walk order wins; later ones are ignored.
        if (haveCamera) return;
        haveCamera = true;
        // The shake moves the picture only: the camera object, and all that reads it, stay.
        out.view.position = o.position() + cam.shakeOffset;
        // Multiplied on the right, the shake turns about the camera's own axes, whereas the offset
        // above is added along the world's.
        out.view.rotation = o.rotation() * eulerToQuat(cam.shakeAngles);
        out.view.shakeOffset = cam.shakeOffset;
        out.view.fieldOfView = std::clamp(cam.fieldOfView, 5.0f, 170.0f);
        out.view.nearPlane = std::max(cam.nearClipPlane, 0.01f);
        // Keeps the depth range from being empty or reversed: a near plane of 0.3 with a far plane
        // of 0.1 gives 1.3.
        out.view.farPlane = std::max(cam.farClipPlane, out.view.nearPlane + 1.0f);
        out.view.fromScene = true;
        // A focus object wins over a focus point; with a point alone focusObject stays null.
        if (const Object* target = cam.focus.get()) {
            out.view.hasFocus = true;
            out.view.focus = target->position();
            out.view.focusObject = target;
        } else if (cam.focusPoint) {
            out.view.hasFocus = true;
            out.view.focus = *cam.focusPoint;
        }
    }

    void addSun(const DirectionalLight& light, const Object& o) {
        if (haveSun) return;
        haveSun = true;
        const Vec3 dir = o.forward();
        // A forward vector of almost no length cannot be normalised, so the default direction
        // stays.
        if (glm::length(dir) > 1e-6f) out.sun.direction = glm::normalize(dir);
        // Intensity scales the sun's colour but not the ambient light, and nothing here caps the
        // result at 1.
        out.sun.color = Vec3(light.color.rgba) * light.intensity;
        out.sun.ambient = Vec3(light.ambient.rgba);
        out.sun.shadows = light.shadows() == LightShadows::Soft;
    }

    void addRenderer(const MeshRenderer& r, const glm::mat4& objectWorld) {
        // This scale is the renderer's own: it sizes the model along the object's axes and is not
        // passed on to child objects.
        const glm::mat4 world =
            r.scale == Vec3(1.0f) ? objectWorld : glm::scale(objectWorld, r.scale);
        const Model* model = library.find(r.mesh);
        if (!model) {
            out.unknownModels.push_back(r.mesh);
            return;
        }
        const int first = parts.firstPart(*model);
        if (first < 0) return;
        PartInstance inst;
        const auto& mats = r.materials();
        for (std::size_t s = 0; s < static_cast<std::size_t>(kMaxMaterialSlots); ++s) {
            const Material* m = nullptr;
            // The renderer's material comes first; an empty or unknown name falls back to the
            // model's slot. Names {"", "red"} over slots {"wood", "iron"} give wood and red if the
            // library has both. With neither found the slot's bytes stay zero.
            if (s < mats.size() && !mats[s].empty()) m = library.material(mats[s]);
            if (!m && s < model->slots.size()) m = library.material(model->slots[s]);
            if (!m) continue;
            inst.colors[s][0] = toByte(m->color.x);
            inst.colors[s][1] = toByte(m->color.y);
            inst.colors[s][2] = toByte(m->color.z);
            inst.colors[s][3] = toByte(m->glow);
        }
        // Read before the entry is added, so it is the index that entry will get.
        const auto owner = static_cast<std::uint32_t>(out.renderers.size());
        // Filled in place: a temporary copied in costs more than the sums.
        worldBounds(r.object(), *model, world, out.renderers.emplace_back());
        inst.owner = owner;
        // Matrices of the previous renderer may remain here; each is overwritten below before it
        // is read, as parents come before their children.
        partWorld.resize(model->parts.size());
        partTurn.assign(model->parts.size(), Quat{1.0f, 0.0f, 0.0f, 0.0f});
        partTurned.assign(model->parts.size(), false);
        // The clip playing on the object (the goose's walk) turns the parts first...
        if (!model->clips.empty())
            if (const ClipPlayer* player = r.object().getComponent<ClipPlayer>())
                if (const AnimationClip* playing = player->current())
                    if (auto clip = model->clips.find(playing->name); clip != model->clips.end()) {
                        // Clip time becomes a share of its length: 0.5 s into 2 s is 0.25. A clip
                        // of no length is held at phase 0 instead of dividing by zero.
                        const float phase =
                            playing->length > 0.0f
                                ? std::clamp(playing->time / playing->length, 0.0f, 1.0f)
                                : 0.0f;
                        for (const auto& [part, keys] : clip->second.tracks) {
                            // The part index was resolved against this model by readClips, so it
                            // needs no check.
                            partTurn[static_cast<std::size_t>(part)] = sampleTrack(keys, phase);
                            partTurned[static_cast<std::size_t>(part)] = true;
                        }
                    }
        // ...then code's own turns (aiming, looking) on top.
        for (const auto& [name, q] : r.partRotations()) {
            const int p = model->partIndex(name);
            if (p < 0) continue;
            // On the right, the extra turn acts in the part's axes as the clip has left them;
            // swapping the two would give another pose.
            partTurn[static_cast<std::size_t>(p)] = partTurn[static_cast<std::size_t>(p)] * q;
            partTurned[static_cast<std::size_t>(p)] = true;
        }
        for (std::size_t p = 0; p < model->parts.size(); ++p) {
            const ModelPart& part = model->parts[p];
            const glm::mat4& base = part.parent >= 0 ? partWorld[part.parent] : world;
            glm::mat4 m = base;
            if (partTurned[p]) {
                // Turns about the pivot, which itself stays put: with the pivot at (0, 1, 0), half
                // a turn about z takes the origin to (0, 2, 0).
                m = glm::translate(m, part.pivot) * glm::mat4_cast(partTurn[p]);
                m = glm::translate(m, -part.pivot);
            }
            partWorld[p] = m;
            // Skipped only now, because child parts still need this part's matrix.
            if (part.vertices.empty()) continue;
            const auto id = static_cast<std::size_t>(first) + p;
            if (out.groups.size() <= id) out.groups.resize(id + 1);
            DrawGroup& g = out.groups[id];
            g.partId = static_cast<int>(id);
            g.particles = false;
            inst.world = m;
            // With casters A, B and others x, y, adding caster C copies x to the end and puts C in
            // its place: A, B, C, y, x. That costs one copy instead of shifting the tail, and
            // gives up the order of the non-casters.
            if (r.castShadows && g.casterCount < g.instances.size()) {
                // Keep casters in front: the first non-caster moves to the back for it.
                g.instances.push_back(g.instances[g.casterCount]);
                g.instances[g.casterCount] = inst;
            } else {
                g.instances.push_back(inst);
            }
            // Counted in both branches: with no non-caster present, the caster appended at the end
            // is already in its place.
            if (r.castShadows) ++g.casterCount;
        }
    }
};

} // namespace

namespace {

// `underBody` is passed by value, so a non-kinematic body marks its own subtree and not its
// siblings. Matrices are multiplied exactly as in Gatherer::visit, which lets blend test them for
// equality.
void recordBodies(const Object& o, const glm::mat4& parentWorld, bool underBody,
                  const std::function<void(const Object&, const glm::mat4&)>& note) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    const glm::mat4 world = parentWorld * localMatrix(o);
    if (!underBody)
        if (const RigidBody* rb = o.getComponent<RigidBody>(); rb && !rb->isKinematic())
            underBody = true;
    if (underBody)
        if (const MeshRenderer* r = o.getComponent<MeshRenderer>(); r && r->isLive())
            note(o, world);
    for (const auto& child : o.children())
        recordBodies(*child, world, underBody, note);
}

// Splits both poses into position, turn and scale and blends each apart. Averaging the matrices
// directly would shrink a turning object: halfway between 0 and 90 degrees the axes would be only
// about 0.71 long.
glm::mat4 mix(const glm::mat4& a, const glm::mat4& b, float t) {
    const Vec3 pa(a[3]), pb(b[3]);
    const Vec3 sa(glm::length(Vec3(a[0])), glm::length(Vec3(a[1])), glm::length(Vec3(a[2])));
    const Vec3 sb(glm::length(Vec3(b[0])), glm::length(Vec3(b[1])), glm::length(Vec3(b[2])));
    // An axis of no length has no direction to divide out, so the newer pose is shown as it is.
    if (sa.x <= 0 || sa.y <= 0 || sa.z <= 0 || sb.x <= 0 || sb.y <= 0 || sb.z <= 0) return b;
    const Quat qa =
        glm::quat_cast(glm::mat3(Vec3(a[0]) / sa.x, Vec3(a[1]) / sa.y, Vec3(a[2]) / sa.z));
    const Quat qb =
        glm::quat_cast(glm::mat3(Vec3(b[0]) / sb.x, Vec3(b[1]) / sb.y, Vec3(b[2]) / sb.z));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::mix(pa, pb, t));
    m *= glm::mat4_cast(glm::slerp(qa, qb, t));
    return glm::scale(m, glm::mix(sa, sb, t));
}

} // namespace

void MotionHistory::recordStep(const Engine& engine) {
    ++step_;
    auto note = [this](const Object& o, const glm::mat4& world) {
        Poses& p = poses_[&o];
        p.hasBefore = p.step + 1 == step_;
        p.before = p.hasBefore ? p.last : world;
        p.last = world;
        p.step = step_;
    };
    const glm::mat4 identity(1.0f);
    if (const Scene* s = engine.activeScene())
        for (const auto& root : s->roots())
            recordBodies(*root, identity, false, note);
    for (const auto& root : const_cast<Engine&>(engine).persistentScene().roots())
        recordBodies(*root, identity, false, note);
    // Forget what was not seen at this step (destroyed, hidden or no longer a body's).
    for (auto it = poses_.begin(); it != poses_.end();)
        it = it->second.step == step_ ? std::next(it) : poses_.erase(it);
}

// The address serves only as a key and is not followed.
glm::mat4 MotionHistory::blend(const void* object, const glm::mat4& world, float alpha) const {
    auto it = poses_.find(object);
    if (it == poses_.end() || it->second.step != step_ || !it->second.hasBefore) return world;
    if (it->second.last != world) return world; // moved by code since the step: show it there
    // At rest: as it stands, to the bit (a blend of two equal poses need not give them back).
    if (it->second.before == it->second.last) return world;
    // With alpha 0.25, an x going from 2 to 6 is drawn at 3. The clamp keeps the picture from
    // running past the last step.
    return mix(it->second.before, it->second.last, std::clamp(alpha, 0.0f, 1.0f));
}

glm::mat4 viewProjection(const ViewSetup& v, float aspect) {
    // Eye space looks down -z in GL; our objects look along +z.
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), v.position) * glm::mat4_cast(v.rotation);
    // The inverse brings the world into the camera's frame, then z is flipped: a point 5 ahead, at
    // z = 5, lands at -5, where glm::perspective expects it. The flip mirrors the picture, so it
    // also reverses the triangles' winding.
    const glm::mat4 view =
        glm::scale(glm::mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
    // The field of view is vertical and in degrees; `aspect` widens it sideways.
    return glm::perspective(glm::radians(v.fieldOfView), aspect, v.nearPlane, v.farPlane) * view;
}

void gatherScene(const Engine& engine, const ModelLibrary& library, const PartTable& parts,
                 DrawList& out, const MotionHistory* motion, float alpha) {
    out.clear();
    Gatherer g{library, parts, out, motion, alpha, false, false, {}, {}, {}};
    const glm::mat4 identity(1.0f);
    // The active scene goes first, so its camera and sun win over those of the persistent scene.
    if (const Scene* s = engine.activeScene())
        for (const auto& root : s->roots())
            g.visit(*root, identity);
    for (const auto& root : const_cast<Engine&>(engine).persistentScene().roots())
        g.visit(*root, identity);
}

} // namespace engine
