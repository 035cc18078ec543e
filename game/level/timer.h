#pragma once
// The level's countdown: counts the time limit down in game time, shows it as m:ss and raises the
// shared fail request one second before it runs out.

#include "engine/core/component.h"
#include "engine/core/routine.h"

#include <string>

namespace engine {
class Label;
}

namespace game {

class Timer : public engine::Component {
    ENGINE_COMPONENT(Timer)
public:
    float timeLeft = 300.0f;
    /// Set once the count has passed zero; the timer is frozen for good after that.
    bool stop = false;
    float minutes = 0.0f;
    float seconds = 0.0f;
    engine::Label* text = nullptr;

    void start() override;
    void update() override;

    /// Restarts the count from `from` seconds, updates once at once and starts a redraw routine.
    void startTimer(float from);

    /// The time limit of a level in seconds.
    static float limitForLevel(int level);
    /// The display text: whole minutes with at least one digit, ":", seconds with at least two;
    /// both rounded half away from zero.
    static std::string format(float minutes, float seconds);
    /// Seconds left at which the timer asks for the level's fail.
    static constexpr float kFailAt = 1.0f;

    static void describe(engine::TypeBuilder<Timer>& t);

private:
    void step();
    void draw();
    engine::Routine redraw();

    bool failAsked_ = false; ///< the fail's reason was given (once per count)
    /// What the count last wrote, and to which label: the shown figures (0 and 0 once the time is
    /// up) and the line they made.
    struct Shown {
        const engine::Label* label = nullptr;
        bool up = false;
        long long minutes = 0;
        long long seconds = 0;
        std::string text;
    };
    Shown shown_;
};

} // namespace game
