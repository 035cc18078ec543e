#pragma once
// The game's shared state: what outlives a scene for the run of the app, the per-level objective
// targets, the names of the stored preferences and the store links.
//
// Every screen reads and writes these fields directly; nothing is stored here across app runs
// (that is what the preference store and the keys below are for).

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
}

namespace game {

/// Where the store links point. The app may override these at start-up.
struct StoreSettings {
    /// The app store's web host, scheme included, no trailing slash.
    std::string webHost = "https://play.google.com";
    /// The maker's developer name as the store knows it (escaped in the link).
    std::string developerName = "Trovik Games";
};

/// The app store's details page of `packageName` on `settings.webHost`; the id is escaped as a
/// query value.
std::string makeRateUsLink(const StoreSettings& settings, std::string_view packageName);
/// The app store's developer page of `settings.developerName` on `settings.webHost`.
std::string makeMoreAppsLink(const StoreSettings& settings);

class GameConstants {
public:
    GameConstants() = delete;

    static constexpr int kLevelTableSize = 15;
    static constexpr std::string_view kPackageName = "com.trovik.pondrage.game";

    // Fields in declaration order, with their start values.
    static inline int activeLevel = 1;
    static inline int parkingCount = 0;
    static inline int bombCount = 0;
    static inline int rateUsCount = 0;
    static inline int toggleAdCheck = 1;
    static inline int hitCount = 0;
    static inline int privacyCount = 0;
    static inline int activeControlType = 0;
    static inline int activeMode = 1;
    static inline int activeCharacter = 1;
    /// Objective target of each level; entry 0 is level 1.
    static inline std::array<int, kLevelTableSize> riderCount = {2, 2, 3, 3, 4, 6, 3, 2,
                                                                 3, 2, 3, 1, 4, 5, 5};
    static inline std::vector<engine::Object*> position;

    // Preference keys.
    static constexpr std::string_view unlockedLevels = "unlockedLevels";
    static constexpr std::string_view rampUnlockedLevels = "rampunlockedLevels";
    static constexpr std::string_view rateUs = "rateUs";
    static constexpr std::string_view car1 = "car1";
    static constexpr std::string_view car2 = "car2";
    static constexpr std::string_view car3 = "car3";
    static constexpr std::string_view currency = "currency";
    static constexpr std::string_view isSoundActive = "isSoundActive";
    static constexpr std::string_view freeModeStatus = "freeModeStatus";
    static constexpr std::string_view isShadowActive = "isShadowActive";
    static constexpr std::string_view privacy = "privacy";
    static constexpr std::string_view removeAds = "removeAds";
    static constexpr std::string_view startCheck = "startCheck";
    /// Prefix of the keys that record bought characters: "characterBought2" = 1.
    static constexpr std::string_view characterBought = "characterBought";

    // Store links.
    /// The store the links point at (host and developer name).
    static inline StoreSettings store;
    static inline std::string packageName{kPackageName};
    static inline std::string moreAppsLink = makeMoreAppsLink(StoreSettings{});
    static inline std::string rateUsLink = makeRateUsLink(StoreSettings{}, kPackageName);

    static inline bool isLevelComplete = false;
    static inline bool isLevelFail = false;
    static inline int enemyDeadCount = 0;
    static inline int bulletCount = 0;
    static inline bool isAlert = false;
    static inline bool isRoboActive = false;
    static inline bool firstObjectiveCleared = false;
    static inline bool firstTimeCheck = false;
    static inline bool secondObjectiveCleared = false;
    static inline bool thirdObjectiveCleared = false;
    static inline bool fourthObjectiveCleared = false;
    static inline bool pauseCheck = false;
    static inline bool lastEnemyCheck = false;
    static inline bool entryCheck = false;
    static inline float throttle = 0.0f;
    static inline bool drillerCheck = false;
    static inline bool snowCheck = false;
    static inline bool basketCheck = false;
    static inline bool policyPanelOn = false;
    static inline bool firstTimeAdCheck = false;

    /// The objective target of a level (1-based). Levels outside the table have no target and
    /// give 0, so a stray level number shows "N / 0" instead of reading past the table.
    static int targetForLevel(int level);

    /// Points the store links at another host or developer name.
    static void applyStoreSettings(const StoreSettings& settings);

    /// Puts every field back to its start value, as a fresh app start does (the runner and tests
    /// use it; scene loads never do).
    static void resetForNewProcess(const StoreSettings& settings = {});
};

} // namespace game
