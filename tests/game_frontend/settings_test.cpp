// The settings panel: music and shadows stored and applied again at every scene start, the
// control type for the run only, and the sun and steering switches touched only in the gameplay
// scene.

#include "app_fixture.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "engine/vehicle/vehicle.h"
#include "game/frontend/settings.h"
#include "game/state/game_constants.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

using GC = game::GameConstants;
using game::Settings;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A small scene with the music, the sun and a settings panel with every button pair.
class SettingsScene {
public:
    // GameConstants holds the control type in a static, which outlives this object, so the reset
    // runs before anything else; a type set by an earlier test would otherwise still be there. The
    // scene is only registered here, and nothing is built until start() loads it.
    explicit SettingsScene(bool isGP) {
        GC::resetForNewProcess();
        engine.service<engine::Prefs>()->open(dir.path() / "prefs.json");
        // The builder runs at each load of the scene, not once, and it captures this, so a
        // SettingsScene must stay where it was constructed.
        engine.scenes().add("Scene", [this, isGP](engine::Scene& s, std::vector<std::string>&) {
            engine::Object& music = s.createObject("Music");
            music.setTag("Music");
            music.addComponent<engine::AudioSource>();
            engine::Object& sun = s.createObject("Sun");
            sun.addComponent<engine::DirectionalLight>();
            engine::Object& host = s.createObject("Settings");
            auto& settings = host.addComponent<Settings>();
            // The fields are filled after addComponent has returned, so code that ran inside that
            // call would not see them yet. The sun and the panel are handed over; the music object
            // is not.
            settings.isGP = isGP;
            settings.directionalLight = &sun;
            settings.settingsPanel = &s.createObject("Panel");
            // Makes ten buttons per load. pairs_ is not set back between loads, so the first load
            // names them Button0 to Button9 and a second goes on from Button10.
            for (auto* pair : {&settings.tiltBtn, &settings.steerBtn, &settings.LRBtn,
                               &settings.graphicsBtn, &settings.soundBtn})
                for (int i = 0; i < 2; ++i)
                    pair->push_back(&s.createObject("Button" + std::to_string(pairs_++)));
            return true;
        });
    }
    // The accessors below dereference what they find without a check, so start() has to come
    // before them.
    void start() {
        engine.loadSceneNow("Scene");
        engine.tick(kFrame);
    }
    // Looks the object up by name at each call, so after another load the result belongs to the
    // new scene. A reference kept from before that load does not.
    Settings& settings() { return *engine.findObject("Settings")->getComponent<Settings>(); }
    engine::AudioSource& music() {
        return *engine.findObject("Music")->getComponent<engine::AudioSource>();
    }
    engine::LightShadows shadows() {
        return engine.findObject("Sun")->getComponent<engine::DirectionalLight>()->shadows();
    }
    static bool shown(const std::vector<engine::Object*>& pair, int i) {
        return pair[static_cast<std::size_t>(i)]->activeSelf();
    }
    /// Which element of a pair is shown: 0, 1, or -1 when both or neither.
    static int showing(const std::vector<engine::Object*>& pair) {
        if (shown(pair, 0) == shown(pair, 1)) return -1;
        return shown(pair, 1) ? 1 : 0;
    }

    // Declared before engine and therefore destroyed after it: the directory outlives the engine,
    // whose Prefs service was opened on a path inside it.
    test_support::TempDir dir{"pondrage-settings"};
    test_support::TestEngine engine;

private:
    int pairs_ = 0;
};

TEST(Settings, FirstStartPlaysMusicWithoutShadowsAndLeavesTheControlButtons) {
    SettingsScene scene(true);
    scene.start();
    Settings& s = scene.settings();
    EXPECT_FALSE(scene.music().mute);
    EXPECT_EQ(SettingsScene::showing(s.soundBtn), 0);
    // The default of -1 is neither 0 nor 1, so reading 1 proves that the start wrote the key. Note
    // the direction: a stored 1 goes with LightShadows::None and element 0 of the pair, while
    // toggleShadows(false) leads to Soft and element 1.
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt(GC::isShadowActive, -1), 1);
    EXPECT_EQ(SettingsScene::showing(s.graphicsBtn), 0);
    EXPECT_EQ(scene.shadows(), engine::LightShadows::None);
    // Control type 0: every control button as authored (all shown here).
    for (auto* pair : {&s.tiltBtn, &s.steerBtn, &s.LRBtn})
        EXPECT_EQ(SettingsScene::showing(*pair), -1);
    // Written, not saved: the choices reach the file with the store's next save.
    EXPECT_TRUE(scene.engine.service<engine::Prefs>()->dirty());
}

TEST(Settings, StoredChoicesAreAppliedAgainAtTheNextStart) {
    SettingsScene scene(true);
    scene.start();
    // Both calls choose the opposite of what a first start sets, so a second start that fell back
    // to the defaults would fail the checks below.
    scene.settings().toggleShadows(false);
    scene.settings().toggleSound(false);
    EXPECT_EQ(scene.shadows(), engine::LightShadows::Soft);
    // The engine and its Prefs stay open, so this proves that the choices survive a scene load,
    // not a restart of the app. The sun is a new object, and its Soft shadows must come from the
    // new Settings.
    scene.engine.loadSceneNow("Scene");
    scene.engine.tick(kFrame);
    EXPECT_EQ(scene.shadows(), engine::LightShadows::Soft);
    EXPECT_TRUE(scene.music().mute);
    EXPECT_EQ(SettingsScene::showing(scene.settings().soundBtn), 1);
    EXPECT_EQ(SettingsScene::showing(scene.settings().graphicsBtn), 1);
}

TEST(Settings, InAMenuTheSunIsNotTouched) {
    SettingsScene scene(false);
    scene.start();
    const auto before = scene.shadows();
    scene.settings().toggleShadows(true);
    // The last call decides what is stored: false writes 0 and shows element 1, just as in the
    // gameplay scene. Only the light is left out.
    scene.settings().toggleShadows(false);
    EXPECT_EQ(scene.shadows(), before);
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt(GC::isShadowActive, -1), 0);
    EXPECT_EQ(SettingsScene::showing(scene.settings().graphicsBtn), 1);
}

// One call of setControlType and the state it must leave: the two steering switches and the pair
// that shows its element 1.
struct ControlCase {
    const char* name;
    int type;
    bool tilt, wheel;
    int selected; ///< 0 tilt, 1 wheel, 2 left/right, -1 none (buttons untouched)
};

class ControlType : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlType, SetsTheSteeringSwitchesAndShowsTheSelectedPair) {
    const ControlCase& c = GetParam();
    SettingsScene scene(true);
    scene.start();
    auto& steering = *scene.engine.service<engine::VehicleSettings>();
    // Both switches are turned on after the start, so a false expected below can only come from
    // setControlType clearing it.
    steering.useTilt = true;
    steering.useSteeringWheel = true;
    Settings& s = scene.settings();
    s.setControlType(c.type);
    EXPECT_EQ(GC::activeControlType, c.type);
    EXPECT_EQ(steering.useTilt, c.tilt);
    EXPECT_EQ(steering.useSteeringWheel, c.wheel);
    // The order must match the numbers in ControlCase::selected. For Wheel, selected is 1, so
    // steerBtn must show element 1 and the other two pairs element 0.
    const std::vector<engine::Object*>* pairs[] = {&s.tiltBtn, &s.steerBtn, &s.LRBtn};
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(SettingsScene::showing(*pairs[p]),
                  c.selected < 0 ? -1 : (p == c.selected ? 1 : 0))
            << p;
    // Not stored: the next app start begins at 0 again.
    EXPECT_FALSE(scene.engine.service<engine::Prefs>()->hasKey("activeControlType"));
}

// Type 5 stands for a number without a pair of its own: it is still recorded and clears both
// switches, but the buttons stay as they were.
INSTANTIATE_TEST_SUITE_P(Types, ControlType,
                         ::testing::Values(ControlCase{"LeftRight", 1, false, false, 2},
                                           ControlCase{"Wheel", 2, false, true, 1},
                                           ControlCase{"Tilt", 3, true, false, 0},
                                           ControlCase{"Other", 5, false, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, OutsideTheGameplaySceneTheSteeringSwitchesStay) {
    SettingsScene scene(false);
    scene.start();
    auto& steering = *scene.engine.service<engine::VehicleSettings>();
    // In the gameplay scene type 2 clears useTilt, as the Wheel case shows, so a value still true
    // here means that the switch was not written.
    steering.useTilt = true;
    scene.settings().setControlType(2);
    EXPECT_TRUE(steering.useTilt);
    EXPECT_EQ(GC::activeControlType, 2);
}

TEST(Settings, TheMenuShowsTheExactBalanceAndMutesOnlyTheMusic) {
    frontend_test::App app;
    app.prefs().setInt(GC::privacy, 1);
    // Stored before the menu opens, so that the menu finds it when it fills its text. A float
    // holds 99.5 exactly, so the text needs no allowance for rounding.
    app.prefs().setFloat(GC::currency, 99.5f);
    app.open("MainMenu");
    app.frames(2);
    EXPECT_EQ(app.text("Canvas/Coins/Amount"), "99.5");
    app.press("Canvas/Settings");
    EXPECT_TRUE(app.shown("Canvas/SettingsPanel"));
    // The On button is the one shown while the music plays, and pressing it turns the music off:
    // Off takes its place and 0 is stored.
    app.press("Canvas/SettingsPanel/Sound/On");
    EXPECT_TRUE(app.engine().findWithTag("Music")->getComponent<engine::AudioSource>()->mute);
    EXPECT_TRUE(app.shown("Canvas/SettingsPanel/Sound/Off"));
    EXPECT_FALSE(app.component<engine::AudioSource>("Main Menu/Click").mute);
    EXPECT_EQ(app.prefs().getInt(GC::isSoundActive, -1), 0);
}

} // namespace
