#pragma once
// The bot player. It sees the scene as a player would — the goose's pose, the targets still
// standing, which buttons are on screen — and acts only through the controls feed: on-screen
// axes and buttons, and presses of shown buttons. It never calls game components or touches
// shared game state; it hears how each level ended from the game's announcement, as the app does.

#include "engine/base/math.h"
#include "engine/controls/controls_feed.h"
#include "engine/core/events.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Engine;
class Object;
class Scene;
class ShownWidgets;
} // namespace engine

namespace pondrage {

struct BotReport {
    /// The levels' outcomes as the game announced them; failed also holds a level the bot gave
    /// up on.
    std::vector<int> completed;
    std::vector<int> failed;
    /// Why the run ended early, if it did ("level 3 failed", "gave up on level 4 after 300 s").
    std::string reason;
};

struct BotSettings {
    int firstLevel = 1;
    int lastLevel = 6;
    /// Game seconds a level may take before the bot gives up on it.
    double levelSeconds = 300.0;
    /// The run starts from the first scene: the bot finds its way through the menus into each
    /// level, and after the last of the series back to the mode screen for free mode.
    bool fromFirstScene = false;
};

class Bot {
public:
    Bot(engine::Engine& engine, engine::ControlsFeed& controls, BotSettings settings,
        engine::Random random);
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    /// Looks at the scene and sets the inputs for the next frame. False once the run is over.
    bool step();
    const BotReport& report() const { return report_; }
    /// The level the bot is playing now.
    int level() const { return level_; }

private:
    enum class Mode { Seek, Backoff, Unstick, Turn };

    void onNewScene();
    bool handlePanels();
    /// Finds the way through the front-end screens towards the level to play next.
    bool navigateMenus();
    /// Presses the shown button bound to `op` (with `arg`, when given) after looking at the
    /// screen for a moment; true once pressed.
    bool pressAfterReading(std::string_view op, const std::optional<int>& arg = std::nullopt);
    void drive();
    void steerTowards(const engine::Object& goose, const engine::Vec3& target, float throttle);
    void setDrive(float throttle, float steer);
    void setAxis(const std::string& axis, float value);
    void holdButton(const std::string& button, bool down);
    /// Looks at the scene once a frame into `view_`.
    void look();
    engine::Object* chooseTarget(const engine::Object& goose);
    /// Between two equally good choices the one listed first wins: kind by kind, then in tree
    /// order, as a player reads the screen.
    bool listedBefore(const engine::Object& a, const engine::Object& b) const;
    /// Plays the objective on screen, if any: a fire to hose down, a flag to run through, a zone
    /// to stand in. False when there is none and the bot should ram what stands.
    bool driveObjective(engine::Object& goose);
    void sprayFire(engine::Object& goose, const engine::Object& fire);
    void standIn(engine::Object& goose, const engine::Object& zone);
    void setSpray(bool on);
    /// Backs out with the wheel over when the goose has not moved for a while.
    bool unstickIfStuck(const engine::Object& goose);
    /// Holds still on purpose: not stuck.
    void holdStill(const engine::Object& goose);
    /// Path of a shown button bound to `op`, or empty.
    std::string shownButton(std::string_view op) const;
    /// Path of a shown button bound to `op` with the int argument `arg`, or empty.
    std::string shownButton(std::string_view op, int arg) const;
    /// True when a shown label reads exactly `text`.
    bool shownText(std::string_view text) const;

    /// What the bot sees this frame (its buttons and labels it asks the UI's index for).
    struct View {
        const engine::Scene* scene = nullptr;
        engine::Object* goose = nullptr;
        std::vector<engine::Object*> targets; ///< barrels, cars, containers still standing
        std::vector<engine::Object*> fires;   ///< flames still burning
        std::vector<engine::Object*> flags;   ///< the goose's checkpoint flags on show
        std::vector<engine::Object*> zones;   ///< destination zones on show
    };

    engine::Engine& engine_;
    engine::ControlsFeed& controls_;
    /// The buttons and labels on show, kept by the UI (null in an engine without it).
    const engine::ShownWidgets* shown_;
    View view_;
    /// The engine's lists of the tags the bot looks for.
    struct Tagged {
        const std::vector<engine::Object*>* player = nullptr;
        const std::vector<engine::Object*>* targets[3] = {};
        const std::vector<engine::Object*>* fire = nullptr;
        const std::vector<engine::Object*>* flags[2] = {};
        const std::vector<engine::Object*>* zones[2] = {};
    };
    Tagged tagged_;
    BotSettings settings_;
    engine::Random random_;
    BotReport report_;
    engine::EventHub::Subscription outcomes_;

    int level_;
    const engine::Scene* scene_ = nullptr;
    double levelStart_ = 0.0;
    bool outcomeSeen_ = false;
    bool pressedContinue_ = false;
    /// A menu button was pressed in this scene; the bot waits for the scene change.
    bool menuPressed_ = false;
    /// The character screen was seen once on the way into the levels.
    bool visitedCharacters_ = false;
    bool unlockedAll_ = false;
    std::string reading_; ///< the message button being read, and since when
    double readingSince_ = 0.0;

    Mode mode_ = Mode::Seek;
    double modeUntil_ = 0.0;
    float unstickSteer_ = 1.0f;
    float turnSteer_ = 1.0f;
    /// Held across frames by handle: a target may explode and be destroyed meanwhile.
    engine::Ref<engine::Object> target_;
    /// Barrels already rammed (by handle): one hit counts them, so the bot moves on.
    std::set<engine::Id<engine::Object>> spent_;
    engine::Vec3 lastCheckPos_{0.0f};
    double lastCheckTime_ = 0.0;
    /// Objectives were on show in this level: the bot plays them, not the wrecks.
    bool objectiveLevel_ = false;
    bool spraying_ = false;
    std::string sprayButton_; ///< the held spray button's path while spraying
    /// The last value fed to each axis (a handful: a flat list, by name).
    std::vector<std::pair<std::string, float>> axes_;
    std::set<std::string> held_;
};

} // namespace pondrage
