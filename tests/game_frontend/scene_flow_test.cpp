// Every scene change of the front end, as a table: what happens before the load (click, overlay,
// interstitial at 1.5 s), which scene loads and when, and what the change carries in the shared
// state. Each row runs in the real app content.

#include "app_fixture.h"
#include "engine/prefs/prefs.h"
#include "game/ads/ad_manager.h"
#include "game/state/game_constants.h"

#include <cmath>
#include <functional>

using frontend_test::App;
using GC = game::GameConstants;

namespace {

struct Change {
    const char* name;
    const char* scene;     ///< where the change starts
    const char* component; ///< the screen component's type
    const char* op;
    engine::Value arg;
    const char* to;        ///< the scene it loads
    double after;          ///< seconds until the load; 0 = at the end of the frame
    int clicks;            ///< button sounds played
    const char* overlay;   ///< the overlay it shows, or null
    const char* placement; ///< interstitial asked for, or null
    double adAt;           ///< when it is asked for
    /// Runs on the started screen before the operation.
    std::function<void(engine::Component&)> prepare = [](engine::Component&) {};
    std::function<void()> check = [] {};
};

engine::Component* screen(engine::Engine& e, const std::string& type) {
    engine::Component* found = nullptr;
    e.activeScene()->forEachObject([&](engine::Object& o) {
        for (const auto& c : o.components())
            if (!found && c->type().name == type) found = c.get();
    });
    return found;
}

/// The click sound of a screen: the first audio source of its scene named "Click".
int clicksIn(engine::Engine& e) {
    int n = 0;
    e.activeScene()->forEachObject([&](engine::Object& o) {
        if (o.name() == "Click")
            if (auto* s = o.getComponent<engine::AudioSource>()) n += s->playCount();
    });
    return n;
}

const std::vector<Change>& changes() {
    static const std::vector<Change> table = {
        {"LoadingWithoutOpenAd",
         "Loading",
         "Loading",
         "StartWithoutOpenAd",
         {},
         "MainMenu",
         3.0,
         0,
         nullptr,
         nullptr,
         0},
        {"LoadingWithOpenAd",
         "Loading",
         "Loading",
         "StartOpenAd",
         {},
         "MainMenu",
         10.0,
         0,
         nullptr,
         nullptr,
         0},
        {"MenuToCharacters",
         "MainMenu",
         "MainMenu",
         "toCharacterSelection",
         {},
         "CharacterSelection",
         0,
         1,
         nullptr,
         "Play_Btn",
         0},
        {"MenuToLevels",
         "MainMenu",
         "MainMenu",
         "toLevelSelection",
         {},
         "LevelSelection",
         0,
         1,
         nullptr,
         "Play_Btn",
         0},
        {"MenuToVehicles",
         "MainMenu",
         "MainMenu",
         "toVehicleSelection",
         {},
         "VehicleSelection",
         0,
         1,
         nullptr,
         "Play_Btn",
         0},
        {"MenuToModes",
         "MainMenu",
         "MainMenu",
         "toModeSelection",
         {},
         "ModeSelection",
         3.0,
         1,
         "Canvas/Loading",
         "Play_Btn",
         1.5},
        {"ModesToLevels",
         "ModeSelection",
         "ModeSelection",
         "toLevelSelection",
         {},
         "LevelSelection",
         3.0,
         1,
         "Canvas/Loading",
         nullptr,
         0,
         [](engine::Component&) { GC::activeMode = 9; },
         [] { EXPECT_EQ(GC::activeMode, 1); }},
        {"ModesSelectScene", "ModeSelection", "ModeSelection", "selectScene", 5, "LevelSelection",
         0, 1, nullptr, nullptr, 0, [](engine::Component&) {},
         [] { EXPECT_EQ(GC::activeMode, 5); }},
        {"ModesToFreeMode",
         "ModeSelection",
         "ModeSelection",
         "toGamePlay",
         {},
         "GamePlay",
         3.0,
         1,
         "Canvas/Loading",
         nullptr,
         0,
         [](engine::Component&) {},
         [] { EXPECT_EQ(GC::activeLevel, 7); }},
        // Named after the vehicle screen; it loads the character screen.
        {"ModesToCharacters",
         "ModeSelection",
         "ModeSelection",
         "toVehicleSelection",
         {},
         "CharacterSelection",
         0,
         1,
         "Canvas/Loading",
         nullptr,
         0,
         [](engine::Component&) {},
         [] { EXPECT_EQ(GC::activeMode, 2); }},
        {"ModesToMenu",
         "ModeSelection",
         "ModeSelection",
         "toMainMenu",
         {},
         "MainMenu",
         0,
         1,
         nullptr,
         nullptr,
         0},
        {"LevelsSelectLevel", "LevelSelection", "LevelSelection", "selectLevel", 1, "GamePlay", 3.0,
         2, "Canvas/Loading", "Before_Gameplay", 1.5,
         [](engine::Component&) { GC::activeLevel = 4; }, [] { EXPECT_EQ(GC::activeLevel, 1); }},
        {"LevelsLoadScreen",
         "LevelSelection",
         "LevelSelection",
         "LoadScreen",
         {},
         "GamePlay",
         -1,
         0,
         "Canvas/Loading",
         nullptr,
         0},
        {"LevelsToCharacters",
         "LevelSelection",
         "LevelSelection",
         "toCharacterSelection",
         {},
         "CharacterSelection",
         0,
         1,
         "Canvas/Loading",
         nullptr,
         0},
        {"LevelsToVehicles",
         "LevelSelection",
         "LevelSelection",
         "toVehicleSelection",
         {},
         "VehicleSelection",
         0,
         1,
         "Canvas/Loading",
         nullptr,
         0},
        {"LevelsToModes",
         "LevelSelection",
         "LevelSelection",
         "toModeSelection",
         {},
         "ModeSelection",
         0,
         1,
         nullptr,
         nullptr,
         0},
        {"LevelsToMenu",
         "LevelSelection",
         "LevelSelection",
         "toMainMenu",
         {},
         "MainMenu",
         0,
         1,
         nullptr,
         nullptr,
         0},
        {"CharactersToGamePlay",
         "CharacterSelection",
         "CharacterSelection",
         "toGamePlay",
         {},
         "GamePlay",
         0,
         1,
         "Canvas/Loading",
         nullptr,
         0,
         [](engine::Component&) { GC::activeCharacter = 3; },
         [] { EXPECT_EQ(GC::activeCharacter, 1); }},
        {"CharactersToLevels",
         "CharacterSelection",
         "CharacterSelection",
         "toLevelSelection",
         {},
         "LevelSelection",
         0,
         1,
         nullptr,
         nullptr,
         0,
         [](engine::Component&) { GC::activeCharacter = 3; },
         [] { EXPECT_EQ(GC::activeCharacter, 1); }},
        {"CharactersToModes",
         "CharacterSelection",
         "CharacterSelection",
         "toModeSelection",
         {},
         "ModeSelection",
         0,
         1,
         nullptr,
         nullptr,
         0},
        {"CharactersToMenu",
         "CharacterSelection",
         "CharacterSelection",
         "toMainMenu",
         {},
         "MainMenu",
         0,
         1,
         nullptr,
         nullptr,
         0},
        {"VehiclesToLevels",
         "VehicleSelection",
         "VehicleSelection",
         "toLevelSelection",
         {},
         "LevelSelection",
         0,
         1,
         nullptr,
         nullptr,
         0,
         [](engine::Component& screen) { screen.call("nextCar"); },
         [] { EXPECT_EQ(GC::activeCharacter, 2); }},
        {"VehiclesToMenu",
         "VehicleSelection",
         "VehicleSelection",
         "toMainMenu",
         {},
         "MainMenu",
         0,
         1,
         nullptr,
         nullptr,
         0},
    };
    return table;
}

class SceneChange : public ::testing::TestWithParam<Change> {};

TEST_P(SceneChange, HappensAsTheTableSays) {
    const Change& c = GetParam();
    // On the loading screen the ad manager would move on by itself: here its SDK never gets
    // ready and the time-out is off, so only the operation under test loads the menu.
    const bool loading = std::string(c.scene) == "Loading";
    App app(false, loading ? "stuck" : "ready");
    if (loading) game::AdManager::settings.loadingTimeoutSeconds = 0.0f;
    app.prefs().setInt(GC::freeModeStatus, 1);
    app.prefs().setInt(GC::privacy, 1);
    app.open(c.scene);
    // Long enough for the scene to start and the first interstitial to be ready.
    app.seconds(2.0);
    engine::Component* s = screen(app.engine(), c.component);
    ASSERT_NE(s, nullptr) << c.component;
    c.prepare(*s);
    const int clicksBefore = clicksIn(app.engine());
    app.trace().clear();
    const double t0 = app.engine().time().time;
    ASSERT_TRUE(s->call(c.op, c.arg));

    EXPECT_EQ(clicksIn(app.engine()) - clicksBefore, c.clicks);
    if (c.overlay) {
        EXPECT_TRUE(app.shown(c.overlay)) << c.overlay;
    }
    const auto loaded = app.until("scene", std::string("load ") + c.to, 12.0);
    ASSERT_TRUE(loaded) << "never loaded " << c.to;
    if (c.after < 0) {
        // Asynchronous: loaded in the background within a few frames.
        EXPECT_LT(*loaded - t0, 0.5);
    } else {
        // An immediate load happens at the end of the next frame; a delayed one in the frame its
        // call falls due.
        EXPECT_NEAR(*loaded - t0, c.after > 0 ? c.after : frontend_test::kFrame, 0.001);
    }
    if (c.placement) {
        const auto shownAt = app.timeOf("ad", std::string("show ") + c.placement);
        ASSERT_TRUE(shownAt) << c.placement;
        EXPECT_NEAR(*shownAt - t0, c.adAt, 0.001);
    } else {
        EXPECT_FALSE(app.has("log", "ShowInterstitialButtonClicked"));
    }
    c.check();
}

INSTANTIATE_TEST_SUITE_P(Table, SceneChange, ::testing::ValuesIn(changes()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
