#pragma once
// The screens' one door to analytics: turns a game event into one event name and logs it.
//
// Calls go to the analytics SDK of the live AdManager's engine. Without a manager the call writes
// a warning and does nothing.

#include <string>
#include <string_view>

namespace game {

class Analytics {
public:
    Analytics() = delete;

    static void initialize(bool /*val*/) {}
    /// Logs "CATEGORY_NAME_VALUE", the value in the platform's default number text.
    static void LogEvent(std::string_view eventCategory, std::string_view eventName, float value);
    static void LogLevelStart(int levelNo);
    static void LogLevelComplete(int levelNo);
    static void LogLevelFail(int levelNo);
    static void rewardedVideoFailed(std::string_view scene, int value);
    static void rewardGivenToUser(std::string_view scene, int value);

    /// The event name LogEvent sends.
    static std::string eventName(std::string_view eventCategory, std::string_view eventName,
                                 float value);
    /// A float as the platform writes it by default: the shortest text that reads back as the
    /// same value, with no decimal part for whole numbers (1 → "1", 2.5 → "2.5").
    static std::string numberText(float value);
};

} // namespace game
