#include "game/ads/analytics.h"

#include "engine/core/engine.h"
#include "engine/sdk/analytics.h"
#include "game/ads/ad_manager.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace game {

std::string Analytics::numberText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0f) return "0"; // negative zero too
    char buf[64];
    const float magnitude = std::fabs(value);
    // Plain digits for everyday magnitudes, exponent form (1E+20) for the far ends.
    const bool plain = magnitude >= 1e-4f && magnitude < 1e15f;
    const auto result =
        plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
              : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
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

void Analytics::LogEvent(std::string_view eventCategory, std::string_view eventName, float value) {
    const std::string name = Analytics::eventName(eventCategory, eventName, value);
    AdManager* manager = AdManager::instance;
    if (!manager) {
        // No engine is reachable without the manager, so this goes to the process's error stream.
        std::cerr << "warning: Analytics: no AdManager yet, " << name << " not logged\n";
        return;
    }
    auto* sdk = manager->engine().subsystem<engine::AnalyticsSdk>();
    if (!sdk) {
        manager->engine().log().warning("Analytics: this app runs without an analytics SDK, " +
                                        name + " not logged");
        return;
    }
    sdk->logEvent(name);
}

void Analytics::LogLevelStart(int levelNo) {
    LogEvent("LevelStart", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::LogLevelComplete(int levelNo) {
    LogEvent("LevelComplete", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::LogLevelFail(int levelNo) {
    LogEvent("LevelFail", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::rewardedVideoFailed(std::string_view scene, int value) {
    LogEvent("RewardedVideoFailed", scene, static_cast<float>(value));
}

void Analytics::rewardGivenToUser(std::string_view scene, int value) {
    LogEvent("RewardGivenToUser", scene, static_cast<float>(value));
}

} // namespace game
