#include "game/level/timer.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/level/level_outcome.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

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
/// Writes the figure `n` with at least `width` digits at `out`; returns the end. Into a buffer on
/// the stack: the countdown is drawn every frame.
char* putPadded(char* out, long long n, int width) {
    // Unsigned, so the most negative figure (a NaN or an overflow rounds to it) has its digits.
    const unsigned long long m =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char digits[20]; // the most an unsigned long long has
    char* const digitsEnd = std::to_chars(digits, digits + sizeof digits, m).ptr;
    if (n < 0) *out++ = '-';
    for (auto i = digitsEnd - digits; i < width; ++i)
        *out++ = '0';
    return std::copy(digits, digitsEnd, out);
}

/// Room for two figures of up to 20 digits, their signs and the colon.
constexpr std::size_t kShownRoom = 48;

/// The figures shown: each rounded half away from zero (std::llround, as the display wants).
long long shownFigure(float value) {
    return std::llround(value);
}

std::string_view formatInto(char (&room)[kShownRoom], long long minutes, long long seconds) {
    char* end = putPadded(room, minutes, 1);
    *end++ = ':';
    end = putPadded(end, seconds, 2);
    return {room, static_cast<std::size_t>(end - room)};
}
} // namespace

std::string Timer::format(float minutes, float seconds) {
    char room[kShownRoom];
    return std::string(formatInto(room, shownFigure(minutes), shownFigure(seconds)));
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
    if (!text) return;
    const bool up = timeLeft <= kFailAt;
    const long long m = up ? 0 : shownFigure(minutes);
    const long long s = up ? 0 : shownFigure(seconds);
    // The figures change once a second and the count is drawn every frame: while they stay what
    // this label was last given, and it still shows that, there is nothing to write.
    if (shown_.label == text && shown_.up == up && shown_.minutes == m && shown_.seconds == s &&
        text->text() == shown_.text)
        return;
    char room[kShownRoom];
    const std::string_view line = up ? std::string_view("0:00") : formatInto(room, m, s);
    text->setText(line);
    shown_.label = text;
    shown_.up = up;
    shown_.minutes = m;
    shown_.seconds = s;
    shown_.text.assign(line);
}

engine::Routine Timer::redraw() {
    while (!stop) {
        draw();
        co_await engine::WaitSeconds{0.2f};
    }
}

} // namespace game
