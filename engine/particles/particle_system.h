#pragma once
// A particle system: points emitted from the object along its forward axis, moving under their
// own velocity and gravity for a lifetime, and (when collision is on) dying where they strike a
// solid collider of the physics world.
//
// Each update (one per frame, by the frame's game time: frozen game time freezes the particles)
// the system reports the colliders its particles struck: at most one report per struck
// collider, in the order they were first struck. A report goes to every live component of the
// system's own object (onParticleCollision with the struck collider's object: its body's object,
// else its own) and to those of the struck object (with the system's object). Triggers are not
// struck.
//
// Effects (an explosion's fireball, its debris and smoke) are particle systems too: a burst when
// the object is switched on, a while of emission, drag, and a size and colour that run from start
// to end over each particle's life, drawn as soft camera-facing billboards, blended over the
// picture or added to it. They carry no physics: switch collision off and nothing is reported.
// Flames start anywhere in a box over the burning thing and flicker: each one's brightness and
// size waver on its own beat while they run from start to end.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/core/type_info.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Collider;

struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    /// Where in its waver a flickering particle starts (radians).
    float phase = 0.0f;
    /// Where the last update moved it from, and whether that move struck something (it then
    /// ends): kept on the particle, so an update needs no lists of its own.
    Vec3 from{0.0f};
    bool struck = false;
    /// Share of its life gone, 0 to 1.
    float life() const { return lifetime > 0.0f ? std::min(age / lifetime, 1.0f) : 1.0f; }
};

/// How a system's particles are drawn: the water-drop model, or billboards blended over the
/// picture ("alpha": smoke, debris) or added to it ("additive": fire, flashes).
enum class ParticleLook : std::uint8_t { Drops, Alpha, Additive };
/// "drops" (or ""), "alpha" or "additive"; false for any other name.
bool particleLookFromName(std::string_view name, ParticleLook& look);

class ParticleSystem : public Component {
    ENGINE_COMPONENT(ParticleSystem)
public:
    ParticleSystem();
    ~ParticleSystem() override;

    void makeRoom() override;

    // ---- Settings (scene fields) ----
    /// Emitting new particles at `rate` per second; live ones carry on either way.
    bool emitting = true;
    float rate = 30.0f;
    /// Seconds a particle lives.
    float lifetime = 2.0f;
    /// Start speed in m/s along the emission direction.
    float speed = 10.0f;
    /// Half-angle in degrees of the cone about the object's forward axis particles leave in.
    float spread = 5.0f;
    /// Times the physics world's gravity.
    float gravityModifier = 1.0f;
    /// Particles die on solid colliders and the system reports what they struck.
    bool collision = true;
    /// Particles beyond this many are not emitted.
    int maxParticles = 1000;
    /// Emitted at once each time the object is switched on (an explosion's burst).
    int burst = 0;
    /// Seconds of emission after the object is switched on; 0 for as long as it is on.
    float duration = 0.0f;
    /// Each particle's lifetime and start speed vary by up to this share (0 to 1).
    float jitter = 0.0f;
    /// Slowing per second (a fireball billows out and stops; smoke drifts).
    float drag = 0.0f;
    /// "drops", "alpha" or "additive" (see ParticleLook).
    std::string look = "drops";
    /// Billboard size in metres and colour (alpha included) at the start and end of a life.
    float startSize = 1.0f;
    float endSize = 1.0f;
    Color startColor;
    Color endColor;
    /// Half-size of the box about the object (along its own axes) particles start in; zero for
    /// its origin.
    Vec3 area{0.0f};
    /// How far each particle's brightness and size waver (0: steady, 1: from full to dark).
    float flicker = 0.0f;

    // ---- Running ----
    void update() override;
    /// Advances the particles by `dt` game seconds (what update does with the frame's game
    /// time; tests and benchmarks call it directly).
    void simulate(float dt);
    /// Emits `count` particles at once (up to maxParticles).
    void emit(int count);
    void clear() { particles_.clear(); }
    const std::vector<Particle>& particles() const { return particles_; }
    std::size_t aliveCount() const { return particles_.size(); }
    /// Reports delivered so far.
    std::uint64_t reportCount() const { return reports_; }

    void awake() override;
    /// Switched on: the burst, and emission for `duration` from now.
    void onEnable() override;
    ParticleLook drawnAs() const;
    /// Size and colour of a particle at this point of its life.
    float sizeAt(const Particle& p) const;
    Vec4 colorAt(const Particle& p) const;

    static void describe(TypeBuilder<ParticleSystem>& t);

private:
    void spawn();
    void report();

    std::vector<Particle> particles_;
    std::vector<Collider*> struck_;    ///< this update's struck colliders, first-struck order
    std::vector<Collider*> reporting_; ///< struck_ as it is reported, kept for its capacity
    Random random_;
    float emitDebt_ = 0.0f;     ///< fractional particles owed by the emission rate
    std::uint64_t spawned_ = 0; ///< particles ever emitted, for each one's flicker beat
    float onFor_ = 0.0f;        ///< game seconds since the object was last switched on
    /// The slowing of the last update, and the drag and step it was worked out for.
    float slowDrag_ = 0.0f;
    float slowDt_ = 0.0f;
    float slow_ = 1.0f;
    bool awake_ = false;
    std::uint64_t reports_ = 0;
};

} // namespace engine
