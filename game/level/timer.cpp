#include "game/level/timer.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/level/level_outcome.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace game {

void Timer::describe(engine::TypeBuilder<Timer>& t) {
    t.field("timeLeft", &Timer::timeLeft)
        .field("stop", &Timer::stop)
        .field("minutes", &Timer::minutes)
        .field("seconds", &Timer::seconds)
        .required("text", &Timer::text);
    t.op("startTimer", &Timer::startTimer);
}

float Timer::limitForLevel(int level) {
    switch (level) {
    case 1:
    case 2:
        return 360.0f;
    case 3:
        return 180.0f;
    case 4:
        return 480.0f;
    case 5:
    case 6:
    case 7:
    case 8:
        return 600.0f;
    default:
        return 300.0f;
    }
}

namespace {
std::string padded(float value, int width) {
    // std::round goes half away from zero, as the display wants.
    const long long n = std::llround(value);
    std::string digits = std::to_string(std::llabs(n));
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}
} // namespace

std::string Timer::format(float minutes, float seconds) {
    return padded(minutes, 1) + ":" + padded(seconds, 2);
}

void Timer::start() {
    startTimer(limitForLevel(GameConstants::activeLevel));
}

void Timer::update() {
    step();
}

void Timer::startTimer(float from) {
    stop = false;
    failAsked_ = false;
    timeLeft = from;
    step();
    startRoutine(redraw());
}

void Timer::step() {
    if (stop) return;
    timeLeft -= engine().time().deltaTime;
    minutes = std::floor(timeLeft / 60.0f);
    // Capped so that 59.6 s does not round up to a display of 60.
    seconds = std::min(std::fmod(timeLeft, 60.0f), 59.0f);
    if (minutes < 0.0f) {
        stop = true;
        minutes = 0.0f;
        seconds = 0.0f;
    }
    draw();
    if (timeLeft <= kFailAt) {
        GameConstants::isLevelFail = true;
        if (!failAsked_) engine().events().publish(FailRequested{FailReason::TimeUp});
        failAsked_ = true;
    }
}

void Timer::draw() {
    // From the fail moment on the time is up for the player: the display says so rather than
    // freezing at a rounded 0:01 under the failed screen.
    if (text) text->setText(timeLeft <= kFailAt ? std::string("0:00") : format(minutes, seconds));
}

engine::Routine Timer::redraw() {
    while (!stop) {
        draw();
        co_await engine::WaitSeconds{0.2f};
    }
}

} // namespace game
