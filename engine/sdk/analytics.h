#pragma once
// Stand-in for the analytics SDK: logs named events and reports its own readiness later.
//
// Each event is traced on the "analytics" channel as its name ("analytics
// LevelStart_levelNumber_1") and appended as one JSON line to the event file:
//   {"event":"LevelStart_levelNumber_1","frame":12,"time":3.25}
// The readiness check answers on the main thread, when the engine begins a frame.

#include "engine/core/subsystem.h"
#include "engine/sdk/callback_queue.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Log;
struct Time;

/// The answer of the readiness check.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
std::string_view dependencyStatusName(DependencyStatus status);

/// The SDK's app handle, valid once the readiness check reported the SDK available.
struct AnalyticsApp {
    std::string name;
    bool valid() const { return !name.empty(); }
};

class AnalyticsSdk : public Subsystem {
public:
    explicit AnalyticsSdk(Log& log);

    /// The event file under the user's data directory: .../pondrage/analytics.jsonl; empty when the
    /// user has no usable home.
    static std::filesystem::path defaultFile();
    /// Where events are appended; the app sets defaultFile(). Without a file, events are only
    /// traced. A file that cannot be opened gives one error line and events are only traced.
    void setFile(std::optional<std::filesystem::path> file);
    const std::optional<std::filesystem::path>& file() const { return file_; }
    /// True once the file could not be opened or written: events since are only traced.
    bool fileFailed() const { return fileFailed_; }
    /// At most this many bytes in the file (0: no limit). An event that would pass it first
    /// moves the file's events to "<file>.old" (replacing the older ones there) and starts the
    /// file afresh, so the newest events are always kept and the two files stay within twice
    /// the limit. For devices with little room (a browser's storage).
    void setFileLimit(std::uint64_t bytes) { fileLimit_ = bytes; }

    /// The clock stamped on each event line; the engine's, once frames run.
    void setClock(const Time* time) { clock_ = time; }

    /// Logs one event with no parameters. While collection is off it is traced but not stored.
    void logEvent(std::string_view name);
    std::uint64_t eventCount() const { return events_; }

    void setCollectionEnabled(bool enabled) { collection_ = enabled; }
    bool collectionEnabled() const { return collection_; }

    /// Asks whether the SDK can run; `done` gets the answer on the main thread after the
    /// readiness delay.
    void checkAndFixDependencies(std::function<void(DependencyStatus)> done);
    /// What the readiness check answers, and after how many real seconds.
    void setSimulatedStatus(DependencyStatus status) { status_ = status; }
    void setReadinessSeconds(double seconds) { readinessSeconds_ = seconds; }
    /// The default app; valid once a check answered Available.
    const AnalyticsApp& defaultApp() const { return app_; }

    void pump(double nowSeconds);
    void frameBegin(Engine& engine) override;
    std::size_t pendingCallbacks() const { return queue_.size(); }

private:
    void openFile();

    Log& log_;
    const Time* clock_ = nullptr;
    std::optional<std::filesystem::path> file_;
    std::ofstream out_;
    bool fileFailed_ = false;
    std::uint64_t fileLimit_ = 0;
    std::uint64_t fileBytes_ = 0;
    bool collection_ = true;
    std::uint64_t events_ = 0;

    CallbackQueue queue_;
    double now_ = 0.0;
    DependencyStatus status_ = DependencyStatus::Available;
    double readinessSeconds_ = 0.2;
    AnalyticsApp app_;
};

} // namespace engine
