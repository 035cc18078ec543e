/*
 * Traces named events and, when a file is set, appends them to it as JSON lines, opening it on the
 * first event to be stored. After a file error, storing stops until setFile() is called again,
 * while tracing and counting go on. The readiness check is separate: its answer waits in queue_
 * until pump() reaches its time.
 */
#include "engine/sdk/analytics.h"

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/core/engine.h"
#include "engine/platform/data_dir.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

namespace engine {

std::string_view dependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired:
        return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    return "Unknown";
}

AnalyticsSdk::AnalyticsSdk(Log& log) : log_(log) {}

std::filesystem::path AnalyticsSdk::defaultFile() {
    const std::filesystem::path dir = userDataDirectory();
    return dir.empty() ? dir : dir / "analytics.jsonl";
}

void AnalyticsSdk::setFile(std::optional<std::filesystem::path> file) {
    out_.close();
    // Closing a stream that was never opened sets its fail bit, which has to be cleared along with
    // the old file's errors.
    out_.clear();
    fileFailed_ = false;
    file_ = std::move(file);
}

void AnalyticsSdk::openFile() {
    const std::filesystem::path& file = *file_;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!ec) {
        // Zeroed so that an older error is not reported as this one; EIO stands in when the failed
        // open sets no errno.
        errno = 0;
        out_.open(file, std::ios::out | std::ios::app | std::ios::binary);
        if (!out_) ec = std::error_code(errno ? errno : EIO, std::generic_category());
    }
    if (!ec && out_.is_open()) {
        std::error_code sizeError;
        // The file is opened for appending, so bytes from earlier runs count towards the limit.
        const auto size = std::filesystem::file_size(file, sizeError);
        fileBytes_ = sizeError ? 0 : size;
    }
    if (ec || !out_.is_open()) {
        fileFailed_ = true;
        log_.error("analytics: cannot open " + file.string() + " for events: " + ec.message() +
                   "; events are only traced");
    }
}

void AnalyticsSdk::logEvent(std::string_view name) {
    ++events_;
    log_.write("analytics", name);
    if (!collection_ || !file_ || fileFailed_) return;
    if (!out_.is_open()) openFile();
    if (fileFailed_) return;

    nlohmann::json line = nlohmann::json::object();
    line["event"] = name;
    line["frame"] = clock_ ? clock_->frameCount : 0;
    line["time"] = clock_ ? clock_->unscaledTime : 0.0;
    // The replace handler keeps a name with invalid UTF-8 from throwing, and line breaks in a name
    // are escaped, so one event stays on one line.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    // With a limit of 100 and 80 bytes in the file, a 20-byte line still fits and a 21-byte line
    // starts a new file. An empty file is never moved, however long the line.
    if (fileLimit_ > 0 && fileBytes_ > 0 && fileBytes_ + text.size() > fileLimit_) {
        out_.close();
        std::filesystem::path old = *file_;
        old += ".old";
        std::error_code ec;
        std::filesystem::rename(*file_, old, ec);
        if (ec) std::filesystem::remove(*file_, ec);
        log_.warning("analytics: " + file_->string() + " reached its " +
                     std::to_string(fileLimit_) + " bytes; its events moved to " + old.string());
        // Also sets fileBytes_ again from the new file's size.
        openFile();
        if (fileFailed_) return;
    }
    // Flushed per event so a crash loses nothing already logged.
    out_ << text;
    fileBytes_ += text.size();
    out_.flush();
    if (!out_) {
        fileFailed_ = true;
        log_.error("analytics: cannot write events to " + file_->string() +
                   "; events are only traced");
    }
}

void AnalyticsSdk::checkAndFixDependencies(std::function<void(DependencyStatus)> done) {
    // Taken at the request, so a later setSimulatedStatus() affects only later checks.
    const DependencyStatus status = status_;
    queue_.post(now_ + readinessSeconds_, [this, status, done = std::move(done)] {
        // Named before `done` runs, so the handler already finds defaultApp() valid.
        if (status == DependencyStatus::Available && !app_.valid()) app_.name = "[DEFAULT]";
        if (done) done(status);
    });
}

void AnalyticsSdk::pump(double nowSeconds) {
    now_ = nowSeconds;
    queue_.pump(nowSeconds);
}

void AnalyticsSdk::frameBegin(Engine& engine) {
    // Replaces a clock given through setClock().
    clock_ = &engine.time();
    pump(engine.time().unscaledTime);
}

} // namespace engine
