#pragma once
// The real app in process: the game's content, its own preference file in a temp folder, the ad
// and analytics stand-ins, run frame by frame on the headless clock with the trace kept.

#include "app/session.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace frontend_test {

inline constexpr float kFrame = 1.0f / 60.0f;

class App {
public:
    /// `prefsFile`: another app start on the same stored preferences.
    explicit App(bool offline = false, std::string adSdk = "ready",
                 std::optional<std::filesystem::path> prefsFile = std::nullopt) {
        pondrage::SessionOptions o;
        prefsFile_ = prefsFile ? *prefsFile : dir_.path() / "prefs.json";
        o.prefsFile = prefsFile_;
        o.analyticsFile = dir_.path() / "analytics.jsonl";
        o.offline = offline;
        o.adSdk = std::move(adSdk);
        session_ = std::make_unique<pondrage::Session>(o);
        trace_ = std::make_unique<engine::MemorySink>(session_->engine().log());
        std::string error;
        EXPECT_TRUE(session_->init(error)) << error;
    }

    /// Opens a scene the way the app reaches it (the ad manager made as the first scene would).
    void open(const std::string& scene) {
        ASSERT_TRUE(scene == "first" ? session_->openFirstScene() : session_->open(scene));
    }

    engine::Engine& engine() { return session_->engine(); }
    engine::Prefs& prefs() { return *engine().service<engine::Prefs>(); }
    engine::MemorySink& trace() { return *trace_; }
    const std::filesystem::path& prefsFile() const { return prefsFile_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session_->frame();
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    /// Runs until the trace holds the line (or `limit` seconds pass); its game time, if seen.
    std::optional<double> until(const std::string& channel, const std::string& text,
                                double limit = 20.0) {
        for (int i = 0; i < static_cast<int>(limit * 60.0); ++i) {
            const int at = trace_->indexOf(channel, text);
            if (at >= 0) return trace_->lines()[static_cast<std::size_t>(at)].time;
            session_->frame();
        }
        return std::nullopt;
    }
    /// Game time of the first such line already in the trace.
    std::optional<double> timeOf(const std::string& channel, const std::string& text) const {
        const int at = trace_->indexOf(channel, text);
        if (at < 0) return std::nullopt;
        return trace_->lines()[static_cast<std::size_t>(at)].time;
    }
    bool has(const std::string& channel, const std::string& text) const {
        return trace_->has(channel, text);
    }
    int count(const std::string& channel, const std::string& text) const {
        int n = 0;
        for (const auto& l : trace_->lines())
            if (l.channel == channel && l.text == text) ++n;
        return n;
    }

    engine::Object& object(const std::string& path) {
        engine::Object* o = engine().findObject(path);
        if (!o) ADD_FAILURE() << "no object at " << path;
        return *o;
    }
    bool shown(const std::string& path) { return object(path).activeInHierarchy(); }
    template <class T>
    T& component(const std::string& path) {
        T* c = object(path).getComponent<T>();
        if (!c) ADD_FAILURE() << "no such component at " << path;
        return *c;
    }
    /// Presses the button at `path` as a player would; fails the test when it cannot be pressed.
    void press(const std::string& path) {
        EXPECT_TRUE(component<engine::Button>(path).press()) << path;
    }
    std::string text(const std::string& path) { return component<engine::Label>(path).text(); }

private:
    test_support::TempDir dir_{"pondrage-frontend"};
    std::filesystem::path prefsFile_;
    std::unique_ptr<pondrage::Session> session_;
    std::unique_ptr<engine::MemorySink> trace_;
};

} // namespace frontend_test
