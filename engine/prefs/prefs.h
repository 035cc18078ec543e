#pragma once
// The preference store: named ints and floats that survive app restarts.
//
// Reads take a default that applies when the key is absent. A key written as an int and read
// as a float (or the reverse) also gives the reader's default. Writes stay in memory until
// `save()`, or until the engine saves by itself on app quit and pause.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

class Prefs {
public:
    explicit Prefs(Log& log);

    /// Binds the store to a file and loads it. A missing file is an empty store. A file that
    /// cannot be read or parsed is moved aside (a warning names both paths) and the store starts
    /// empty. Returns false when the content could not be loaded.
    bool open(const std::filesystem::path& file);
    /// The file under the user's data directory ($XDG_DATA_HOME or ~/.local/share)/pondrage/prefs.json.
    static std::filesystem::path defaultPath();
    const std::optional<std::filesystem::path>& path() const { return path_; }

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void deleteKey(std::string_view key);
    void deleteAll();

    /// Writes the store crash-safely (temp file, flush, rename, directory sync). Without a file, or
    /// when the location is not writable, it logs an error and the values stay in memory.
    /// Returns true when the file now holds the store.
    bool save();
    /// True when there are writes that have not been saved.
    bool dirty() const { return dirty_; }

private:
    using Entry = std::variant<int, float>;
    Log& log_;
    std::map<std::string, Entry, std::less<>> values_;
    std::optional<std::filesystem::path> path_;
    bool dirty_ = false;
};

} // namespace engine
