// A data folder of a benchmark's own, so a benchmark never touches the player's progress.
#pragma once

#include "app/session.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace bench_support {

/// A folder under the system's temporary one, named for the benchmark and its process, removed
/// with everything in it when the benchmark ends.
class DataDir {
public:
    explicit DataDir(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() /
               ("pondrage_bench_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~DataDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    /// Fresh options: no stored progress from an earlier iteration.
    pondrage::SessionOptions session() const {
        std::filesystem::remove(prefs());
        std::filesystem::remove(analytics());
        pondrage::SessionOptions o;
        o.prefsFile = prefs();
        o.analyticsFile = analytics();
        return o;
    }

private:
    std::filesystem::path prefs() const { return dir_ / "prefs.json"; }
    std::filesystem::path analytics() const { return dir_ / "analytics.jsonl"; }
    std::filesystem::path dir_;
};

} // namespace bench_support
