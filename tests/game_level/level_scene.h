#pragma once
// A small gameplay scene built in code: the controller, loader, countdown, objective box, panels,
// seven level roots and starting points, with the ad manager and the SDK stand-ins, so a level
// can be played frame by frame and its trace read.

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/physics/colliders.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/analytics.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_manager.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_manager.h"
#include "game/level/level_outcome.h"
#include "game/level/timer.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace level_test {

inline constexpr float kFrame = 1.0f / 60.0f;

/// What the scene builder should set up, read at every (re)load.
struct SceneOptions {
    /// LevelManager test mode (0: off).
    int forcedLevel = 0;
    int forcedMode = 1;
    /// Without it the scene is one opened on its own, before any first scene made the manager.
    bool adManager = true;
    /// Adds more to the scene once the rest is built (objective fixtures).
    std::function<void(engine::Scene&, game::GamePlayManager&)> extra;
};

class LevelScene {
public:
    explicit LevelScene(const std::string& name) {
        game::GameConstants::resetForNewProcess();
        std::string leaf = "pondrage_level_" + name + "_" + std::to_string(::getpid());
        for (char& c : leaf)
            if (c == '/') c = '_'; // parameterised test names
        dir_ = std::filesystem::temp_directory_path() / leaf;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine.service<engine::Prefs>()->open(dir_ / "prefs.json");
        ads = engine.service<engine::AdMediationSdk>();
        analytics = engine.service<engine::AnalyticsSdk>();
        engine.scenes().add("GamePlay", [this](engine::Scene& s, std::vector<std::string>&) {
            build(s);
            return true;
        });
        for (const char* other : {"MainMenu", "CharacterSelection"})
            engine.scenes().add(other,
                                [](engine::Scene&, std::vector<std::string>&) { return true; });
    }
    ~LevelScene() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

    /// Opens the gameplay scene on `level` and runs its first two frames: what the loader shows
    /// in the first one (objective box, countdown) starts in the second.
    void open(int level) {
        game::GameConstants::activeLevel = level;
        engine.loadSceneNow("GamePlay");
        frame();
        frame();
    }

    void frame() { engine.tick(kFrame); }
    /// Runs frames of 1/60 s for `seconds` of real time.
    void run(float seconds) {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i)
            frame();
    }

    engine::Object& obj(const std::string& path) const {
        engine::Object* o = engine.findObject(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool active(const std::string& path) const { return obj(path).activeSelf(); }
    game::GamePlayManager& gpm() const {
        return *obj("GameManager").getComponent<game::GamePlayManager>();
    }
    game::Timer& timer() const { return *obj("TimerShow").getComponent<game::Timer>(); }
    game::DialogScript& dialog() const {
        return *obj("ObjectiveBox").getComponent<game::DialogScript>();
    }
    std::string label(const std::string& path) const {
        return obj(path).getComponent<engine::Label>()->text();
    }
    /// Index of the first trace line (channel and text) at or after `from`, -1 if none.
    int at(const std::string& channel, const std::string& text, int from = 0) const {
        return trace.indexOf(channel, text, from);
    }
    int count(const std::string& channel, const std::string& text) const {
        int n = 0;
        for (const auto& l : trace.lines())
            if (l.channel == channel && l.text == text) ++n;
        return n;
    }

    /// Loads an interstitial and waits until the SDK holds it.
    void loadInterstitial() {
        ads->loadInterstitial();
        for (int i = 0; i < 120 && !ads->isInterstitialReady(); ++i)
            frame();
    }

    test_support::TestEngine engine{{}, test_support::withSdks()};
    engine::MemorySink trace{engine.log()};
    /// Every level outcome announced on the engine's hub, in order.
    std::vector<game::LevelOutcome> outcomes;
    engine::AdMediationSdk* ads = nullptr;
    engine::AnalyticsSdk* analytics = nullptr;
    SceneOptions options;

private:
    engine::EventHub::Subscription outcomeListener_ = engine.events().subscribe<game::LevelOutcome>(
        [this](const game::LevelOutcome& o) { outcomes.push_back(o); });

    void build(engine::Scene& s) {
        using engine::Object;
        auto make = [&s](const std::string& name, Object* parent = nullptr, bool active = true) {
            Object& o = s.createObject(name, parent);
            o.setActive(active);
            return &o;
        };

        // The ad manager comes with the first scene and outlives it; later copies remove
        // themselves.
        if (options.adManager) make("AdManager")->addComponent<game::AdManager>();

        Object* music = make("Music");
        music->setTag("Music");
        music->addComponent<engine::AudioSource>().volume = 1.0f;

        Object* manager = make("GameManager");
        auto& gpm = manager->addComponent<game::GamePlayManager>();
        gpm.listener = &make("Listener")->addComponent<engine::AudioListener>();
        gpm.BtnSound = &make("BtnSound")->addComponent<engine::AudioSource>();

        Object* goat = make("Goat", nullptr, false);
        gpm.goat = goat;
        gpm.player = make("Model", goat);
        auto& animator = gpm.player->addComponent<engine::Animator>();
        animator.parameters = {"duckAttack"};
        gpm.duckDummy = make("DuckDummy", goat);
        gpm.duckDummy->addComponent<engine::BoxCollider>().setEnabled(false);
        gpm.mainCam = make("MainCamera", nullptr, false);
        gpm.goatControls = make("GoatControls", nullptr, false);

        Object* canvas = make("Canvas");
        gpm.mainCanvas = canvas;
        gpm.countText = &make("Count", canvas)->addComponent<engine::Label>();
        // The countdown has its own canvas: it stays while the controls canvas hides.
        Object* timerShow = make("TimerShow", nullptr, false);
        gpm.timerShow = timerShow;
        auto& timer = timerShow->addComponent<game::Timer>();
        timer.text = &timerShow->addComponent<engine::Label>();
        gpm.time = &timer;

        gpm.tutorial = make("Tutorial", nullptr, false);
        gpm.pausePanel = make("PausePanel", nullptr, false);
        gpm.levelFailPanel = make("LevelFailPanel", nullptr, false);
        gpm.levelCompletePanel = make("LevelCompletePanel", nullptr, false);
        gpm.nextBtn = make("NextBtn", gpm.levelCompletePanel);
        gpm.confirmPanel = make("ConfirmPanel", nullptr, false);
        gpm.rateUsPanel = make("RateUsPanel", nullptr, false);
        gpm.unlockPanel = make("UnlockPanel", nullptr, false);
        gpm.unlockPanel2 = make("UnlockPanel2", nullptr, false);
        gpm.loadingPanel = make("LoadingPanel", nullptr, false);

        Object* box = make("ObjectiveBox", nullptr, false);
        auto& dialog = box->addComponent<game::DialogScript>();
        dialog.gpm = &gpm;
        Object* text = make("Text", box);
        dialog.dialogText = &text->addComponent<engine::Label>();
        dialog.dialogText->setText("authored");
        box->addComponent<engine::Animator>().parameters = {"complete"};
        gpm.dialogScript = &dialog;

        Object* lmObject = make("LevelManager");
        auto& lm = lmObject->addComponent<game::LevelManager>();
        lm.gpm = &gpm;
        gpm.lm = &lm;
        if (options.forcedLevel > 0) {
            lm.testMode = true;
            lm.level = options.forcedLevel;
            lm.activemode = options.forcedMode;
        }
        Object* levels = make("Levels");
        Object* starts = make("StartingPoints");
        for (int i = 1; i <= game::LevelManager::kLevelCount; ++i) {
            lm.levels.push_back(make("Level" + std::to_string(i), levels, false));
            Object* start = make("Start" + std::to_string(i), starts);
            start->setPosition({10.0f * static_cast<float>(i), 0.0f, 2.0f});
            start->setEulerAngles({0.0f, 15.0f * static_cast<float>(i), 0.0f});
            lm.startingPoints.push_back(start);
        }
        if (options.extra) options.extra(s, gpm);
    }

    std::filesystem::path dir_;
};

} // namespace level_test
