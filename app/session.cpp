#include "app/session.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/content/check_stamp.h"
#include "engine/content/media_check.h"
#include "engine/content/scene_list.h"
#include "engine/json/json_doc.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/build_id.h"
#include "engine/prefs/prefs.h"
#include "engine/register.h"
#include "engine/render/model_check.h"
#include "engine/render/render_system.h"
#include "engine/render/window_platform.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/ad_quality.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/attribution.h"
#include "engine/services.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_manager.h"
#include "game/frontend/content_checks.h"
#include "game/register.h"
#include "game/state/game_constants.h"
#include "game/state/package_links.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

namespace pondrage {

Session::Session(SessionOptions options) : options_(std::move(options)) {
    engine::EngineConfig config;
    config.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(config);
    engine_->addObserver(std::make_unique<engine::UiTrace>(engine_->log()));
}

Session::~Session() = default;

bool Session::init(std::string& error) {
    engine::Engine& e = *engine_;
    // Each session is a fresh app start as far as the shared game state is concerned.
    game::GameConstants::resetForNewProcess();

    const std::filesystem::path prefsFile =
        options_.prefsFile ? *options_.prefsFile : engine::Prefs::defaultPath();
    if (prefsFile.empty()) {
        error = "play: there is no home folder to keep the preferences in ($HOME is not set and "
                "the user has none); pass --prefs FILE\n";
        return false;
    }
    // One game per preference file: a second one saving at its quit would undo what the first
    // stored meanwhile (a purchase, a level).
    prefsLock_ = std::make_unique<engine::PrefsLock>(prefsFile);
    if (prefsLock_->state() == engine::PrefsLock::State::Busy) {
        initFailure_ = InitFailure::PrefsInUse;
        const long holder = prefsLock_->holder();
        error = "play: another game" +
                (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                " is playing on the preferences in " +
                engine::content::printable(prefsFile.string()) +
                "; close it first, or give this one its own with --prefs FILE\n";
        return false;
    }
    // The application key is a setting: from the environment when given there, never from the
    // command line (where every user of the machine could read it), and never written out.
    game::AdManager::settings = game::AdSettings{};
    if (const char* key = std::getenv("PONDRAGE_AD_APP_KEY"); key && *key)
        game::AdManager::settings.appKey = key;

    if (!isAdSdkMode(options_.adSdk)) {
        error = "play: --ad-sdk takes ready, slow, no-fill or stuck, not \"" +
                engine::content::printable(options_.adSdk, true) + "\"\n";
        return false;
    }
    engine::ServiceOptions services = serviceOptions(options_, prefsFile);
    if (services.render) {
        // The device first: the window (hidden for pictures) and its events are the platform.
        engine::WindowConfig window = options_.windowConfig;
        window.hidden = window.hidden || !options_.window;
        engine::Window::Failure failure = engine::Window::Failure::None;
        std::string why;
        auto platform = engine::WindowPlatform::open(e.log(), window, why, failure);
        if (!platform) {
            initFailure_ = failure == engine::Window::Failure::NoDisplay ? InitFailure::NoDisplay
                                                                         : InitFailure::NoOpenGL33;
            error = why + '\n';
            return false;
        }
        windowPlatform_ = platform.get();
        services.platform = std::move(platform);
    }
    engine::createServices(e, std::move(services));
    e.service<engine::Prefs>()->open(prefsFile);
    e.platform().setHeadless(options_.headless);
    e.platform().setInternetReachable(!options_.offline);
    engine::registerEngineTypes(e.types());
    game::registerTypes(e.types());
    game::linkPackages(e);

    render_ = e.service<engine::RenderSystem>();
    audio_ = e.service<engine::AudioSystem>();
    std::vector<std::string> errors;
    engine::content::CheckedContent checked;
    // Content this very build has checked before, byte for byte, is not checked again: the
    // start then parses only the scene it opens (every load still checks its own file).
    const std::optional<std::string> key =
        engine::content::contentKey(options_.contentDir, engine::buildIdentity());
    const std::filesystem::path stamp = engine::content::stampFileBeside(prefsFile);
    const bool checkedBefore = key && engine::content::stampHolds(stamp, *key);
    registerContent(checked, errors, !checkedBefore);
    engine::ModelLibrary models;
    // A headless run draws nothing: its models matter only to the checks.
    if (errors.empty() && (render_ || !checkedBefore))
        engine::checkContentModels(options_.contentDir, checked, errors, &models);
    if (errors.empty() && key && !checkedBefore) engine::content::writeStamp(stamp, *key);
    if (errors.empty() && render_) {
        render_->setModels(std::move(models));
        std::string why;
        if (!render_->open(windowPlatform_->window(), engine::RendererConfig{}, why)) {
            initFailure_ = InitFailure::NoOpenGL33;
            error = why + '\n';
            return false;
        }
        // A screenshot run draws its one picture itself, and so does a run writing frames from
        // a hidden window.
        if (!options_.screenshotFrame && (options_.window || !options_.framesDir))
            outputs_.push_back(render_);
    }
    if (audio_) outputs_.push_back(audio_);
    if (!errors.empty()) {
        initFailure_ = InitFailure::Content;
        std::ostringstream out;
        for (const std::string& line : errors)
            out << line << '\n';
        error = out.str();
        return false;
    }
    return true;
}

bool Session::open(const std::string& scene) {
    engine::Engine& e = *engine_;
    // The ad manager lives in the first scene and survives every load; a run that starts further
    // in makes it as that scene would.
    const auto& names = e.scenes().names();
    const bool startsAtFirstScene = names.size() > 1 && names.front() == scene;
    if (!game::AdManager::instance && !startsAtFirstScene) {
        // Its start-up runs as in the first scene; with no loading screen to release, the ads
        // simply start loading once the SDK is ready.
        engine::Object& holder = e.persistentScene().createObject("Ad Manager");
        holder.addComponent<game::AdManager>();
    }
    return e.loadSceneNow(scene);
}

bool Session::openFirstScene() {
    const auto& names = engine_->scenes().names();
    if (names.empty()) return false;
    return open(names.front());
}

bool Session::isAdSdkMode(const std::string& mode) {
    return engine::SdkOptions::isAdMode(mode);
}

engine::ServiceOptions Session::serviceOptions(const SessionOptions& o,
                                               const std::filesystem::path& prefsFile) {
    engine::ServiceOptions services;
    engine::SdkOptions& sdk = services.sdks.emplace();
    sdk.adMode = o.adSdk;
    // Events go beside the preferences unless told otherwise, so a run with its own prefs file
    // never grows the player's real analytics file.
    sdk.analyticsFile = o.analyticsFile ? *o.analyticsFile
                        : o.prefsFile   ? prefsFile.parent_path() / "analytics.jsonl"
                                        : engine::AnalyticsSdk::defaultFile();
    sdk.analyticsFileLimit = o.analyticsFileLimit;
    services.render = o.window || o.screenshotFrame || o.framesDir;
    // A player in the window hears the game; pictures taken in a hidden one need no sound.
    services.audio = o.captureAudio ? engine::AudioOutput::Capture
                     : o.window     ? engine::AudioOutput::Device
                                    : engine::AudioOutput::None;
    return services;
}

void Session::registerContent(engine::content::CheckedContent& checked,
                              std::vector<std::string>& errors, bool checkNow) {
    engine::content::registerScenes(*engine_, options_.contentDir, errors, &checked, checkNow);
    if (!checkNow) return;
    if (errors.empty()) game::checkGameContent(checked, errors);
    if (errors.empty()) engine::checkContentMedia(checked, errors);
}

void Session::frame() {
    if (!running_) return;
    float delta = options_.frameSeconds;
    // The device's events first: a window's input reaches its listeners, a closed window ends
    // the run (headless runs have none).
    if (!engine_->platform().pumpEvents(engine_->input())) {
        running_ = false;
        return;
    }
    if (render_ && options_.window && options_.realClock) {
        // A window runs on the real clock; the engine clamps long stalls.
        const auto now = std::chrono::steady_clock::now();
        if (lastFrame_ != std::chrono::steady_clock::time_point{})
            delta = std::chrono::duration<float>(now - lastFrame_).count();
        lastFrame_ = now;
    }
    engine_->tick(delta);
    for (engine::FrameOutput* output : outputs_)
        output->present(*engine_, engine_->time().fixedStepFraction);
    // What was drawn shows (a window's buffer swap); a screenshot run's hidden window shows
    // nothing, its one picture is drawn off screen.
    if (!options_.screenshotFrame && (options_.window || !options_.framesDir))
        engine_->platform().present();
    pace();
    if (render_ && options_.framesDir && framesError_.empty() && options_.framesEvery > 0 &&
        engine_->time().frameCount % options_.framesEvery == 0)
        writeFrame();
    if (render_ && options_.screenshotFrame &&
        engine_->time().frameCount >= *options_.screenshotFrame)
        takeScreenshot();
}

int Session::frameCap() const {
#ifdef __EMSCRIPTEN__
    // The browser calls once per picture it shows: it paces the frames itself.
    return 0;
#else
    // Only a window on the real clock: the fixed clock's runs (pictures, replays) go as fast
    // as they can.
    if (!render_ || !windowPlatform_ || !options_.window || !options_.realClock ||
        options_.screenshotFrame)
        return 0;
    if (options_.maxFps) return std::max(0, *options_.maxFps);
    const int refresh = windowPlatform_->window().refreshRate();
    return refresh > 0 ? refresh : 60;
#endif
}

void Session::pace() {
    const int cap = frameCap();
    if (cap <= 0) return;
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
    const Clock::time_point now = Clock::now();
    // A frame that ran late by more than a frame starts the count afresh: the cap never makes
    // up for lost time by running frames back to back.
    if (nextFrame_ == Clock::time_point{} || now - nextFrame_ > period) nextFrame_ = now;
    nextFrame_ += period;
    if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
}

void Session::writeFrame() {
    const engine::WindowConfig& size = options_.windowConfig;
    render_->renderOffscreen(*engine_, size.width, size.height);
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06llu.png",
                  static_cast<unsigned long long>(engine_->time().frameCount));
    std::string error;
    if (engine::writePng(*options_.framesDir / name, render_->capture(), error))
        ++framesWritten_;
    else
        framesError_ = error;
}

void Session::takeScreenshot() {
    const engine::WindowConfig& size = options_.windowConfig;
    render_->renderOffscreen(*engine_, size.width, size.height);
    const engine::RgbaImage image = render_->capture();
    screenshotWritten_ = engine::writePng(options_.screenshotFile, image, screenshotError_);
    running_ = false;
}

} // namespace pondrage
