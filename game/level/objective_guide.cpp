#include "game/level/objective_guide.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/ui/widgets.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_manager.h"
#include "game/level/level_outcome.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace game {

namespace {

using Kind = CurrentObjective::Kind;

// One colour a stage, the same on its markers and its bar: a player learns that gold is "ram
// this", red the fire, green the flag, blue the zone.
engine::Vec4 colourOf(Kind kind) {
    switch (kind) {
    case Kind::Fire:
        return {1.0f, 0.36f, 0.16f, 1.0f};
    case Kind::Race:
        return {0.3f, 1.0f, 0.45f, 1.0f};
    case Kind::Zone:
        return {0.35f, 0.75f, 1.0f, 1.0f};
    case Kind::Targets:
    case Kind::None:
        break;
    }
    return {1.0f, 0.8f, 0.15f, 1.0f};
}

/// Height of an object's top above its position, from its collider (a metre without one).
float topOf(const engine::Object& o) {
    const float scale = std::abs(o.lossyScale().y);
    if (const auto* box = o.getComponent<engine::BoxCollider>())
        return box->size().y * 0.5f * scale;
    if (const auto* capsule = o.getComponent<engine::CapsuleCollider>())
        return capsule->height() * 0.5f * scale;
    return 1.0f;
}

int percent(float fraction, bool roundUp) {
    const float p = std::clamp(fraction, 0.0f, 1.0f) * 100.0f;
    return static_cast<int>(roundUp ? std::ceil(p - 1e-3f) : std::floor(p + 1e-3f));
}

} // namespace

void ObjectiveGuide::describe(engine::TypeBuilder<ObjectiveGuide>& t) {
    t.required("gpm", &ObjectiveGuide::gpm)
        .required("lm", &ObjectiveGuide::lm)
        .required("markers", &ObjectiveGuide::markers)
        .field("panel", &ObjectiveGuide::panel)
        .field("track", &ObjectiveGuide::track)
        .field("bar", &ObjectiveGuide::bar)
        .field("text", &ObjectiveGuide::text);
}

void ObjectiveGuide::awake() {
    // The figure changes with every drop of water on the fire: it is the player's, not the trace's.
    if (text) text->traced = false;
    outcome_ = engine().events().subscribe<LevelOutcome>([this](const LevelOutcome&) {
        over_ = true;
        if (markers) markers->clear();
    });
}

void ObjectiveGuide::start() {
    if (panel) panelAlpha_ = panel->color.rgba.w;
    if (track) trackAlpha_ = track->color.rgba.w;
}

void ObjectiveGuide::lateUpdate() {
    if (over_) return;
    const engine::Object* root = lm ? playedLevelRoot(*lm) : nullptr;
    if (root)
        reader_.read(*root, GameConstants::activeLevel, gpm, objective_);
    else
        objective_.clear();
    placeMarkers();
    showProgress();
}

void ObjectiveGuide::placeMarkers() {
    if (!markers) return;
    markers->clear();
    const engine::Object* goose = gpm ? gpm->goat : nullptr;
    const engine::Vec3 from = goose ? goose->position() : engine::Vec3(0.0f);
    const float phase = engine().time().time * 2.0f * std::numbers::pi_v<float> / kBobPeriod;
    const float lift = kClearance + kBob * 0.5f * (1.0f + std::sin(phase));
    points_.clear();
    for (const engine::Object* target : objective_.targets) {
        const engine::Vec3 p = target->position();
        const engine::Vec3 d = p - from;
        const float top = topOf(*target);
        points_.push_back(Point{d.x * d.x + d.z * d.z, engine::Vec3(p.x, p.y + top + lift, p.z),
                                engine::Vec3(p.x, p.y - top, p.z), points_.size()});
    }
    // The nearest first: the edge arrow points to it when none is in sight. Two at one distance
    // keep the stage's order (a stable sort without the buffer a stable sort takes each frame).
    std::sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
    });
    const engine::Vec4 colour = colourOf(objective_.kind);
    for (const Point& point : points_)
        markers->add(point.tip, colour, point.foot);
}

namespace {
void appendNumber(std::string& line, int n) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    line.append(digits, r.ptr);
}
} // namespace

void ObjectiveGuide::progressText(const CurrentObjective& o, std::string& line) {
    line.clear();
    switch (o.kind) {
    case Kind::Targets:
        line += o.noun;
        line += " destroyed ";
        appendNumber(line, o.done);
        line += " / ";
        appendNumber(line, o.needed);
        return;
    case Kind::Fire:
        line += "Fire strength ";
        appendNumber(line, percent(o.fraction, true));
        line += '%';
        return;
    case Kind::Race:
        line += "Flags passed ";
        appendNumber(line, o.done);
        line += " / ";
        appendNumber(line, o.needed);
        return;
    case Kind::Zone:
        line += o.noun == "basket" ? "Garbage loaded "
                : o.noun == "box"  ? "Garbage dumped "
                                   : "Zone filled ";
        appendNumber(line, percent(o.fraction, false));
        line += '%';
        return;
    case Kind::None:
        return;
    }
}

float ObjectiveGuide::progressFill(const CurrentObjective& o) {
    switch (o.kind) {
    case Kind::Targets:
    case Kind::Race:
        return o.needed > 0 ? std::clamp(static_cast<float>(o.done) / o.needed, 0.0f, 1.0f) : 0.0f;
    case Kind::Fire:
    case Kind::Zone:
        return std::clamp(o.fraction, 0.0f, 1.0f);
    case Kind::None:
        break;
    }
    return 0.0f;
}

void ObjectiveGuide::showProgress() {
    const bool shown = objective_.kind != Kind::None;
    // Between two stages the whole widget goes, not leaving an empty track behind.
    if (panel) panel->color.rgba.w = shown ? panelAlpha_ : 0.0f;
    if (track) track->color.rgba.w = shown ? trackAlpha_ : 0.0f;
    if (bar) {
        bar->fillAmount = shown ? progressFill(objective_) : 0.0f;
        bar->color.rgba = colourOf(objective_.kind);
    }
    if (!text) return;
    const CurrentObjective& o = objective_;
    Said now;
    now.kind = o.kind;
    if (o.kind == Kind::Targets || o.kind == Kind::Race) {
        now.done = o.done;
        now.needed = o.needed;
    }
    if (o.kind == Kind::Fire || o.kind == Kind::Zone)
        now.percent = percent(o.fraction, o.kind == Kind::Fire);
    if (o.kind == Kind::Targets || o.kind == Kind::Zone) now.noun = o.noun;
    // The line is made only when what it says changes: a string made every frame would be an
    // allocation every frame.
    if (saidOnce_ && now == said_) return;
    saidOnce_ = true;
    said_ = now;
    // Written over a kept line: once it and the label's two have held the longest line,
    // rewriting it takes no new storage.
    progressText(o, line_);
    text->setText(line_);
}

} // namespace game
