#pragma once
// What tells the player, at every moment of a level, what to do and where: a marker bobbing over
// every live target of the current stage (the barrels, cars and containers still to destroy, the
// race flag that is up, the open zone, the burning fire), drawn over buildings, with an arrow at
// the screen's edge toward the nearest when none is in sight; and a progress bar that says how far
// the stage really is (the fire's strength, flags passed, the zone's fill, targets destroyed of
// those the level needs). It only reads the level: nothing it does touches game time, physics,
// stored keys or the trace.

#include "engine/core/component.h"
#include "engine/core/events.h"
#include "game/level/objective_targets.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class Image;
class Label;
class WorldMarkers;
} // namespace engine

namespace game {

class GamePlayManager;
class LevelManager;

class ObjectiveGuide : public engine::Component {
    ENGINE_COMPONENT(ObjectiveGuide)
    using Kind = CurrentObjective::Kind;

public:
    GamePlayManager* gpm = nullptr;
    LevelManager* lm = nullptr;
    engine::WorldMarkers* markers = nullptr;
    /// The progress widget: its panel, the bar filling left to right over its track, the line of
    /// text.
    engine::Image* panel = nullptr;
    engine::Image* track = nullptr;
    engine::Image* bar = nullptr;
    engine::Label* text = nullptr;

    /// Metres above a target's top where its marker's tip floats, and how far it bobs.
    static constexpr float kClearance = 1.2f;
    static constexpr float kBob = 0.3f;
    static constexpr float kBobPeriod = 1.2f;

    void awake() override;
    void start() override;
    void lateUpdate() override;

    const CurrentObjective& objective() const { return objective_; }
    /// The progress line shown for `o`: "Barrels destroyed 1 / 2", "Fire strength 40%"...,
    /// written over `line`.
    static void progressText(const CurrentObjective& o, std::string& line);
    /// How full the bar is for `o`, 0 to 1.
    static float progressFill(const CurrentObjective& o);

    static void describe(engine::TypeBuilder<ObjectiveGuide>& t);

private:
    void placeMarkers();
    void showProgress();

    ObjectiveReader reader_;
    CurrentObjective objective_;
    struct Point {
        float distance; ///< squared, on the ground, from the goose
        engine::Vec3 tip;
        engine::Vec3 foot;
        std::size_t order; ///< in the stage's list, for the tie of two at one distance
    };
    std::vector<Point> points_;
    /// What the progress line last said it from: the line is written again only when one of
    /// these changes (most frames nothing does).
    struct Said {
        Kind kind = Kind::None;
        int done = -1;
        int needed = -1;
        int percent = -1;
        std::string noun;
        bool operator==(const Said&) const = default;
    };
    Said said_;
    bool saidOnce_ = false;
    std::string line_; ///< the progress line, its storage reused for the next
    float panelAlpha_ = 1.0f;
    float trackAlpha_ = 1.0f;
    bool over_ = false; ///< the level ended: nothing more to point at
    engine::EventHub::Subscription outcome_;
};

} // namespace game
