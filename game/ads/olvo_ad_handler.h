#pragma once
// The screens' one door to ads: an interstitial at a named placement, skipped while the player
// has bought "remove ads", and the banner.
//
// Every call goes to the live AdManager. Without one (a scene opened on its own, before the first
// scene has made it) there is nothing to ask: the call writes a warning to the calling engine's
// log and does nothing.

#include <string_view>

namespace engine {
class Engine;
}

namespace game {

class AdManager;

class OlvoAdHandler {
public:
    OlvoAdHandler() = delete;

    static constexpr std::string_view kGamePause = "Game_Pause";
    static constexpr std::string_view kGamePlayToMainMenu = "GamePlay_To_MainMenu";
    static constexpr std::string_view kLevelFail = "Level_Fail";
    static constexpr std::string_view kLevelComplete = "Level_Complete";
    static constexpr std::string_view kBeforeGameplay = "Before_Gameplay";
    static constexpr std::string_view kPlayBtn = "Play_Btn";
    /// Asked for by the ad manager itself when the app is paused or resumed; never gated.
    static constexpr std::string_view kApplicationPause = "Application_Pause";

    static void showPauseInterstitial(engine::Engine& engine);
    static void showPauseMenuInterstitial(engine::Engine& engine);
    static void showFailureInterstitial(engine::Engine& engine);
    static void showSuccessInterstitial(engine::Engine& engine);
    static void showExitInterstitial(engine::Engine& engine);
    static void showPlayButtonInterstitial(engine::Engine& engine);
    static void showBanner(engine::Engine& engine);
    static void hideBanner(engine::Engine& engine);
    static void showMREC() {}
    static void hideMREC() {}
    static void ShowOpenAd() {}
    /// Consent accepted or declined: the SDK is started by the ad manager either way; this notes
    /// that the question was answered and passes the answer on to the SDK.
    static void initializeSDK(bool consent);

    /// True when the stored remove-ads flag is exactly 1. Read at every call, never cached.
    static bool adsRemoved(const AdManager& manager);

private:
    static void showGated(engine::Engine& engine, std::string_view placement);
};

} // namespace game
