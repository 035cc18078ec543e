#include "engine/particles/particle_system.h"

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
    t.field("emitting", &ParticleSystem::emitting)
        .field("rate", &ParticleSystem::rate)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("collision", &ParticleSystem::collision)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("burst", &ParticleSystem::burst)
        .field("duration", &ParticleSystem::duration)
        .field("jitter", &ParticleSystem::jitter)
        .field("drag", &ParticleSystem::drag)
        .field("look", &ParticleSystem::look)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("area", &ParticleSystem::area)
        .field("flicker", &ParticleSystem::flicker);
}

bool particleLookFromName(std::string_view name, ParticleLook& look) {
    if (name.empty() || name == "drops")
        look = ParticleLook::Drops;
    else if (name == "alpha")
        look = ParticleLook::Alpha;
    else if (name == "additive")
        look = ParticleLook::Additive;
    else
        return false;
    return true;
}

ParticleLook ParticleSystem::drawnAs() const {
    ParticleLook l = ParticleLook::Drops;
    particleLookFromName(look, l);
    return l;
}

namespace {

/// How far down a flickering particle is at its age, 0 to 1: two beats out of step, so no two
/// flames (and no two moments of one) look alike; the engine's own sine, so every build draws the
/// same flames.
float waver(const Particle& p) {
    constexpr float kBeat = 2.0f * glm::pi<float>() * 7.0f; // radians a second
    const float a = kBeat * p.age + p.phase;
    return 0.5f + 0.25f * fm::sin(a) + 0.25f * fm::sin(1.7f * a + 2.0f * p.phase);
}

} // namespace

float ParticleSystem::sizeAt(const Particle& p) const {
    const float size = startSize + (endSize - startSize) * p.life();
    if (flicker <= 0.0f) return size;
    return size * (1.0f - 0.3f * std::min(flicker, 1.0f) * waver(p));
}

Vec4 ParticleSystem::colorAt(const Particle& p) const {
    Vec4 c = startColor.rgba + (endColor.rgba - startColor.rgba) * p.life();
    if (flicker > 0.0f) c.w *= 1.0f - std::min(flicker, 1.0f) * waver(p);
    return c;
}

void ParticleSystem::makeRoom() {
    // Room for all the system may hold: a burst hidden until a target explodes finds it there.
    particles_.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
}

void ParticleSystem::awake() {
    if (awake_) return;
    awake_ = true;
    // Its own stream: a spray never shifts the draws of anything else in the run.
    random_ = engine().randomStream("particles:", object());
}

void ParticleSystem::onEnable() {
    // Awake first: the burst's draws come from the system's own stream.
    awake();
    onFor_ = 0.0f;
    if (burst > 0) emit(burst);
}

void ParticleSystem::update() {
    simulate(engine().time().deltaTime);
}

void ParticleSystem::emit(int count) {
    // A system made in play has its room at its first particle: one allocation for its life
    // instead of one each time the list doubles through its first bursts.
    if (count > 0 && particles_.capacity() == 0)
        particles_.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i)
        spawn();
}

void ParticleSystem::spawn() {
    // A direction inside the cone about forward, spread evenly over its cap. The engine's own
    // sine and cosine: a spray's drops put out the fire where they land, so their paths are
    // part of the game and must be the same on every build.
    const float maxAngle = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    const float cosAngle = 1.0f - random_.value() * (1.0f - fm::cos(maxAngle));
    const float sinAngle = std::sqrt(std::max(0.0f, 1.0f - cosAngle * cosAngle));
    const float turn = random_.range(0.0f, 2.0f * glm::pi<float>());
    const Vec3 local{sinAngle * fm::cos(turn), sinAngle * fm::sin(turn), cosAngle};
    Particle p;
    if (area == Vec3{0.0f}) {
        p.position = object().position();
    } else {
        // Draws only for systems with an area: the spray's stream stays as it always was.
        const float x = random_.range(-1.0f, 1.0f);
        const float y = random_.range(-1.0f, 1.0f);
        const float z = random_.range(-1.0f, 1.0f);
        p.position = object().transformPoint(Vec3{x, y, z} * area);
    }
    // Spread evenly round the beat by the golden ratio; no draw.
    const double turns = static_cast<double>(spawned_++) * 0.6180339887498949;
    p.phase = static_cast<float>((turns - std::floor(turns)) * 2.0 * glm::pi<double>());
    // No draws for systems without jitter: the spray's stream stays as it always was.
    const float j = std::clamp(jitter, 0.0f, 1.0f);
    const float speedShare = j > 0.0f ? random_.range(1.0f - j, 1.0f) : 1.0f;
    const float lifeShare = j > 0.0f ? random_.range(1.0f - j, 1.0f) : 1.0f;
    p.velocity = object().transformDirection(local) * (speed * speedShare);
    p.lifetime = lifetime * lifeShare;
    particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0.0f) return; // frozen game time: nothing moves, nothing is reported
    onFor_ += dt;
    if (emitting && rate > 0.0f && (duration <= 0.0f || onFor_ <= duration)) {
        emitDebt_ += rate * dt;
        const int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        emit(n);
    }
    if (particles_.empty()) return;

    PhysicsWorld* world = collision ? engine().service<PhysicsWorld>() : nullptr;
    const Vec3 g = (world ? world->gravity() : Vec3{0.0f, -9.81f, 0.0f}) * gravityModifier;
    // Frames of one length and a drag that stays put give the same slowing: worked out again
    // only when either changes (the same bits either way).
    if (!sameBits(drag, slowDrag_) || !sameBits(dt, slowDt_)) {
        slowDrag_ = drag;
        slowDt_ = dt;
        slow_ = drag > 0.0f ? fm::exp(-drag * dt) : 1.0f;
    }
    const float slow = slow_;

    // Every particle's move this update: written out per axis (hundreds of drops a frame), each
    // the same sums as (v + g dt) slow and p + v dt.
    const float gx = g.x * dt, gy = g.y * dt, gz = g.z * dt;
    auto move = [&](Particle& p) {
        p.from = p.position;
        p.struck = false;
        Vec3& v = p.velocity;
        v.x = (v.x + gx) * slow;
        v.y = (v.y + gy) * slow;
        v.z = (v.z + gz) * slow;
        Vec3& at = p.position;
        at.x += v.x * dt;
        at.y += v.y * dt;
        at.z += v.z * dt;
        p.age += dt;
    };
    if (!world) {
        // Nothing to strike (a fireball, smoke, flames: most particles of a level): no paths to
        // test and no box around them, so each particle moves, and those whose life is over go,
        // in one pass over the list.
        std::size_t kept = 0;
        const std::size_t n = particles_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Particle& p = particles_[i];
            move(p);
            if (!(p.age < p.lifetime)) continue;
            if (kept != i) particles_[kept] = p;
            ++kept;
        }
        particles_.resize(kept);
        return;
    }

    // The box around all the paths, grown as glm::min / glm::max would grow it (the new value
    // only when smaller): the world is asked only for the colliders in it.
    float lox = std::numeric_limits<float>::max(), loy = lox, loz = lox;
    float hix = std::numeric_limits<float>::lowest(), hiy = hix, hiz = hix;
    auto grow = [](float& lo, float& hi, float a, float b) {
        const float small = b < a ? b : a;
        const float large = a < b ? b : a;
        if (small < lo) lo = small;
        if (hi < large) hi = large;
    };
    for (Particle& p : particles_) {
        move(p);
        const Vec3& at = p.position;
        grow(lox, hix, p.from.x, at.x);
        grow(loy, hiy, p.from.y, at.y);
        grow(loz, hiz, p.from.z, at.z);
    }
    const Vec3 lo{lox, loy, loz};
    const Vec3 hi{hix, hiy, hiz};

    struck_.clear();
    {
        const PhysicsWorld::SegmentQuery query(*world, lo, hi);
        if (query.candidateCount() > 0) {
            for (Particle& p : particles_) {
                const auto hit = query.cast(p.from, p.position);
                if (!hit) continue;
                p.struck = true;
                if (std::find(struck_.begin(), struck_.end(), hit->collider) == struck_.end())
                    struck_.push_back(hit->collider);
            }
        }
    }
    std::size_t kept = 0;
    // Most updates end no particle: those before the first that ends stay where they are.
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        if (p.struck || !(p.age < p.lifetime)) continue;
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);

    if (!struck_.empty()) report();
}

void ParticleSystem::report() {
    // Handlers may switch objects off or add components: read what to call as it stands, from a
    // copy of the struck list that switching this system off cannot touch.
    Object& self = object();
    reporting_.assign(struck_.begin(), struck_.end());
    for (Collider* c : reporting_) {
        Object& other = c->owner();
        ++reports_;
        const auto& own = self.components();
        for (std::size_t i = 0; i < own.size(); ++i)
            if (own[i]->isLive()) own[i]->onParticleCollision(other);
        if (&other == &self) continue;
        const auto& theirs = other.components();
        for (std::size_t i = 0; i < theirs.size(); ++i)
            if (theirs[i]->isLive()) theirs[i]->onParticleCollision(self);
    }
}

} // namespace engine
