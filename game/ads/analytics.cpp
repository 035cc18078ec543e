/*
 * Builds one text name from a category, an event name and a number, and hands it to the analytics
 * SDK found among the engine's services. The level and reward methods fix the category, turn their
 * int into a float and go through LogEvent, which has eventName and numberText build the text. No
 * state is kept between calls.
 */
#include "game/ads/analytics.h"

#include "engine/base/charconv.h"
#include "engine/core/engine.h"
#include "engine/sdk/analytics.h"

#include <charconv>
#include <cmath>

namespace game {

std::string Analytics::numberText(float value) {
    // NaN and the infinities are answered first: they fail the plain range test below and would
    // otherwise go to the exponent format.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Zero lies below 1e-4, so without this line it would take the exponent form.
    if (value == 0.0f) return "0"; // negative zero too
    char buf[64];
    const float magnitude = std::fabs(value);
    // Plain digits for everyday magnitudes, exponent form (1E+20) for the far ends.
    const bool plain = magnitude >= 1e-4f && magnitude < 1e15f;
    const auto result =
        engine::floatToChars(buf, buf + sizeof buf, value,
                             plain ? engine::FloatFormat::Fixed : engine::FloatFormat::Scientific);
    std::string text(buf, result.ptr);
    if (!plain) {
        // "1e+20" → "1E+20"
        for (char& c : text)
            if (c == 'e') c = 'E';
    }
    return text;
}

std::string Analytics::eventName(std::string_view eventCategory, std::string_view eventName,
                                 float value) {
    std::string name(eventCategory);
    name += '_';
    name += eventName;
    name += '_';
    name += numberText(value);
    return name;
}

void Analytics::LogEvent(engine::Engine& e, std::string_view eventCategory,
                         std::string_view eventName, float value) {
    // The class name is needed because the parameter eventName hides the method. Starting level 3
    // gives "LevelStart_levelNumber_3".
    const std::string name = Analytics::eventName(eventCategory, eventName, value);
    auto* sdk = e.service<engine::AnalyticsSdk>();
    if (!sdk) {
        e.log().warning("Analytics: this app runs without an analytics SDK, " + name +
                        " not logged");
        return;
    }
    sdk->logEvent(name);
}

void Analytics::LogLevelStart(engine::Engine& e, int levelNo) {
    LogEvent(e, "LevelStart", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::LogLevelComplete(engine::Engine& e, int levelNo) {
    LogEvent(e, "LevelComplete", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::LogLevelFail(engine::Engine& e, int levelNo) {
    LogEvent(e, "LevelFail", "levelNumber", static_cast<float>(levelNo));
}

// The scene fills the event-name slot: scene "Shop" with value 2 gives
// "RewardedVideoFailed_Shop_2".
void Analytics::rewardedVideoFailed(engine::Engine& e, std::string_view scene, int value) {
    LogEvent(e, "RewardedVideoFailed", scene, static_cast<float>(value));
}

void Analytics::rewardGivenToUser(engine::Engine& e, std::string_view scene, int value) {
    LogEvent(e, "RewardGivenToUser", scene, static_cast<float>(value));
}

} // namespace game
