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

    bool operator==(const StoreSettings&) const = default;
};

/// The app store's details page of `packageName` on `settings.webHost`; the id is escaped as a
/// query value.
std::string makeRateUsLink(const StoreSettings& settings, std::string_view packageName);
/// The app store's developer page of `settings.developerName` on `settings.webHost`.
std::string makeMoreAppsLink(const StoreSettings& settings);

inline constexpr int kLevelTableSize = 15;
inline constexpr std::string_view kPackageName = "com.trovik.pondrage.game";

/// The shared state's fields with their start values: the one place those are written. A fresh
/// app start puts a default-made one back.
struct GameState {
    int activeLevel = 1;
    int parkingCount = 0;
    int bombCount = 0;
    int rateUsCount = 0;
    int toggleAdCheck = 1;
    int hitCount = 0;
    int privacyCount = 0;
    int activeControlType = 0;
    int activeMode = 1;
    int activeCharacter = 1;
    /// Objective target of each level; entry 0 is level 1.
    std::array<int, kLevelTableSize> riderCount = {2, 2, 3, 3, 4, 6, 3, 2, 3, 2, 3, 1, 4, 5, 5};
    std::vector<engine::Object*> position;

    // Store links.
    /// The store the links point at (host and developer name).
    StoreSettings store;
    std::string packageName{kPackageName};
    std::string moreAppsLink = makeMoreAppsLink(store);
    std::string rateUsLink = makeRateUsLink(store, packageName);

    bool isLevelComplete = false;
    bool isLevelFail = false;
    int enemyDeadCount = 0;
    int bulletCount = 0;
    bool isAlert = false;
    bool isRoboActive = false;
    bool firstObjectiveCleared = false;
    bool firstTimeCheck = false;
    bool secondObjectiveCleared = false;
    bool thirdObjectiveCleared = false;
    bool fourthObjectiveCleared = false;
    bool pauseCheck = false;
    bool lastEnemyCheck = false;
    bool entryCheck = false;
    float throttle = 0.0f;
    bool drillerCheck = false;
    bool snowCheck = false;
    bool basketCheck = false;
    bool policyPanelOn = false;
    bool firstTimeAdCheck = false;

    bool operator==(const GameState&) const = default;
};

/// The game's code names each field of the run's one GameState through here, as
/// `GameConstants::hitCount`, together with the preference keys.
class GameConstants {
    static inline GameState state_;

public:
    GameConstants() = delete;

    // Fields in declaration order (their start values are in GameState).
    static constexpr int& activeLevel = state_.activeLevel;
    static constexpr int& parkingCount = state_.parkingCount;
    static constexpr int& bombCount = state_.bombCount;
    static constexpr int& rateUsCount = state_.rateUsCount;
    static constexpr int& toggleAdCheck = state_.toggleAdCheck;
    static constexpr int& hitCount = state_.hitCount;
    static constexpr int& privacyCount = state_.privacyCount;
    static constexpr int& activeControlType = state_.activeControlType;
    static constexpr int& activeMode = state_.activeMode;
    static constexpr int& activeCharacter = state_.activeCharacter;
    /// Objective target of each level; entry 0 is level 1.
    static constexpr std::array<int, kLevelTableSize>& riderCount = state_.riderCount;
    static constexpr std::vector<engine::Object*>& position = state_.position;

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
    static constexpr StoreSettings& store = state_.store;
    static constexpr std::string& packageName = state_.packageName;
    static constexpr std::string& moreAppsLink = state_.moreAppsLink;
    static constexpr std::string& rateUsLink = state_.rateUsLink;

    static constexpr bool& isLevelComplete = state_.isLevelComplete;
    static constexpr bool& isLevelFail = state_.isLevelFail;
    static constexpr int& enemyDeadCount = state_.enemyDeadCount;
    static constexpr int& bulletCount = state_.bulletCount;
    static constexpr bool& isAlert = state_.isAlert;
    static constexpr bool& isRoboActive = state_.isRoboActive;
    static constexpr bool& firstObjectiveCleared = state_.firstObjectiveCleared;
    static constexpr bool& firstTimeCheck = state_.firstTimeCheck;
    static constexpr bool& secondObjectiveCleared = state_.secondObjectiveCleared;
    static constexpr bool& thirdObjectiveCleared = state_.thirdObjectiveCleared;
    static constexpr bool& fourthObjectiveCleared = state_.fourthObjectiveCleared;
    static constexpr bool& pauseCheck = state_.pauseCheck;
    static constexpr bool& lastEnemyCheck = state_.lastEnemyCheck;
    static constexpr bool& entryCheck = state_.entryCheck;
    static constexpr float& throttle = state_.throttle;
    static constexpr bool& drillerCheck = state_.drillerCheck;
    static constexpr bool& snowCheck = state_.snowCheck;
    static constexpr bool& basketCheck = state_.basketCheck;
    static constexpr bool& policyPanelOn = state_.policyPanelOn;
    static constexpr bool& firstTimeAdCheck = state_.firstTimeAdCheck;

    /// The objective target of a level (1-based). Levels outside the table have no target and
    /// give 0, so a stray level number shows "N / 0" instead of reading past the table.
    static int targetForLevel(int level);

    /// Points the store links at another host or developer name.
    static void applyStoreSettings(const StoreSettings& settings);

    /// Puts every field back to its start value, as a fresh app start does (the runner and tests
    /// use it; scene loads never do), with the store links on `settings`.
    static void resetForNewProcess(const StoreSettings& settings = {});
    /// All fields at once (to compare with a fresh GameState).
    static const GameState& state() { return state_; }
};

} // namespace game
