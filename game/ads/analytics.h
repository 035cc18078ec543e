#pragma once
// The screens' one door to analytics: turns a game event into one event name and logs it.
//
// Calls go to the analytics SDK among the calling scene's engine services, in any scene, with or
// without an ad manager. An engine without the SDK gets a warning and nothing is logged.

#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace game {

class Analytics {
public:
    Analytics() = delete;

    static void initialize(bool /*val*/) {}
    /// Logs "CATEGORY_NAME_VALUE", the value in the platform's default number text.
    static void LogEvent(engine::Engine& engine, std::string_view eventCategory,
                         std::string_view eventName, float value);
    static void LogLevelStart(engine::Engine& engine, int levelNo);
    static void LogLevelComplete(engine::Engine& engine, int levelNo);
    static void LogLevelFail(engine::Engine& engine, int levelNo);
    static void rewardedVideoFailed(engine::Engine& engine, std::string_view scene, int value);
    static void rewardGivenToUser(engine::Engine& engine, std::string_view scene, int value);

    /// The event name LogEvent sends.
    static std::string eventName(std::string_view eventCategory, std::string_view eventName,
                                 float value);
    /// A float as the platform writes it by default: the shortest text that reads back as the
    /// same value, with no decimal part for whole numbers (1 → "1", 2.5 → "2.5").
    static std::string numberText(float value);
};

} // namespace game
