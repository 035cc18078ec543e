#pragma once
// The preference store: named ints and floats that survive app restarts.
//
// Reads take a default that applies when the key is absent. A key written as an int and read
// as a float (or the reverse) also gives the reader's default. Writes stay in memory until
// `save()`, or until the engine saves by itself on app quit and pause.
//
// The file is JSON that keeps each value's kind:
//   { "version": 1, "ints": { "unlockedLevels": 2 }, "floats": { "currency": 100.0 } }
// Every write is traced as "prefs set KEY=VALUE" and every save as "prefs save".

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

    /// Binds the store to a file and loads it, replacing what the store held. A missing file is an
    /// empty store. A symbolic link is followed to the file it names. A file that cannot be read
    /// or parsed is moved aside under a new "<name>.corrupt-N" (a warning names both paths) and the
    /// store starts empty. Returns false when the content could not be loaded.
    bool open(const std::filesystem::path& file);
    /// Replaces the store with what the text of a prefs file holds, bound to no file. On text
    /// `open()` would refuse, returns false with the reason and the store is left as it was.
    bool loadText(const std::string& text, std::string& problem);
    /// The file under the user's data directory ($XDG_DATA_HOME or
    /// ~/.local/share)/pondrage/prefs.json; empty when the user has no usable home.
    static std::filesystem::path defaultPath();
    const std::optional<std::filesystem::path>& path() const { return path_; }

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int value);
    /// A value that is not finite cannot be stored (the file could not hold it); it is refused
    /// with an error line and the key keeps its old value.
    void setFloat(std::string_view key, float value);
    void deleteKey(std::string_view key);
    void deleteAll();
    std::size_t size() const { return values_.size(); }

    /// Writes the store crash-safely (temp file, flush, rename, directory sync) to the file, or
    /// through a symbolic link to the file it names. Without a file, when the location is not
    /// writable, or when what is there is not a regular file (which is never touched), it logs an
    /// error and the values stay in memory.
    /// Returns true when the file now holds the store.
    bool save();
    /// True when there are writes that have not been saved.
    bool dirty() const { return dirty_; }
    /// True when the latest save did not reach the file.
    bool lastSaveFailed() const { return lastSaveFailed_; }
    /// A save that reached the file but not the device's lasting storage (a browser's, full or
    /// private): an error line saying why, and the save counts as failed until the next one
    /// succeeds.
    void saveLost(const std::string& why);

    /// The JSON text `save()` writes for the current values.
    std::string serialize() const;
    /// The shortest text that reads back as exactly `value` ("100", "0.1", "-2.5").
    static std::string formatFloat(float value);

private:
    using Entry = std::variant<int, float>;
    using Values = std::map<std::string, Entry, std::less<>>;

    /// Parses file text; on failure returns nullopt and sets `problem`.
    static std::optional<Values> parse(const std::string& text, std::string& problem);
    void moveAside(const std::filesystem::path& file, const std::string& problem);

    Log& log_;
    Values values_;
    std::optional<std::filesystem::path> path_;
    bool dirty_ = false;
    /// A damaged file could not be moved aside: saves must not replace it.
    bool heldAside_ = false;
    bool lastSaveFailed_ = false;
};

/// One running game per preference file: an advisory lock, held while the object lives, on
/// "<file>.lock" beside the file the path names (through symbolic links, so a link and its target
/// share one lock). A second game on the same file finds it busy and must not save over the
/// first one's progress. The lock file stays when the game ends; only a live holder counts, so a
/// game that was killed leaves nothing in the way.
class PrefsLock {
public:
    enum class State {
        Held,     ///< this game holds the lock
        Busy,     ///< another game holds it
        Unlocked, ///< there is nothing to lock (see `problem()`): saves cannot happen there either
    };
    explicit PrefsLock(const std::filesystem::path& file);
    ~PrefsLock();
    PrefsLock(const PrefsLock&) = delete;
    PrefsLock& operator=(const PrefsLock&) = delete;

    State state() const { return state_; }
    /// The process that holds a busy lock, as it wrote it in the lock file; 0 when unknown.
    long holder() const { return holder_; }
    /// Why the file could not be locked (Unlocked).
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& lockFile() const { return lockFile_; }

private:
    int fd_ = -1;
    State state_ = State::Unlocked;
    long holder_ = 0;
    std::string problem_;
    std::filesystem::path lockFile_;
};

} // namespace engine
