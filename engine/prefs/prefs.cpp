#include "engine/prefs/prefs.h"

#include "engine/core/log.h"
#include "engine/platform/data_dir.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

using nlohmann::json;

// A preferences file is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;
constexpr int kFormatVersion = 1;

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Closes the descriptor on every path out of save().
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    /// Closes now and reports the result; close can be where a delayed write error shows up.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The double closest to the float's shortest text, so the file shows "0.1" rather than
// "0.10000000149011612" while still reading back as the same float.
double tidyFloat(float value) {
    const std::string text = Prefs::formatFloat(value);
    double tidy = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), tidy);
    if (ec == std::errc() && end == text.data() + text.size() && static_cast<float>(tidy) == value)
        return tidy;
    return static_cast<double>(value);
}

// Temp files of saves that a crash cut short: "<name>.tmp-<pid>" whose process is gone. A live
// process may be mid-save, so its file is left alone.
void removeStaleTempFiles(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code ec;
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        const auto [end, parsed] = std::from_chars(first, last, pid);
        if (parsed != std::errc() || end != last || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

} // namespace

Prefs::Prefs(Log& log) : log_(log) {}

std::filesystem::path Prefs::defaultPath() {
    return userDataDirectory() / "prefs.json";
}

std::string Prefs::formatFloat(float value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "nan";
    return std::string(buffer, end);
}

bool Prefs::open(const std::filesystem::path& file) {
    path_ = file;
    values_.clear();
    dirty_ = false;

    std::error_code ec;
    removeStaleTempFiles(file);
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return true; // first run: nothing stored yet
    if (!std::filesystem::is_regular_file(status)) {
        log_.warning("prefs: " + file.string() +
                     " is not a regular file; starting with empty preferences");
        return false;
    }

    std::string problem;
    std::string text;
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec) {
        problem = "cannot read its size: " + ec.message();
    } else if (bytes > kMaxFileBytes) {
        problem = "it is " + std::to_string(bytes) + " bytes, far too large for preferences";
    } else {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream content;
        if (in) content << in.rdbuf();
        if (!in || in.bad())
            problem = "it cannot be read";
        else
            text = content.str();
    }

    std::optional<Values> loaded;
    if (problem.empty()) loaded = parse(text, problem);
    if (!loaded) {
        moveAside(file, problem);
        return false;
    }
    values_ = std::move(*loaded);
    return true;
}

std::optional<Prefs::Values> Prefs::parse(const std::string& text, std::string& problem) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        problem = std::string("it is not valid JSON: ") + e.what();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        problem = "the top level is not an object";
        return std::nullopt;
    }
    if (const auto v = doc.find("version"); v != doc.end()) {
        if (!v->is_number_integer() || v->get<long long>() < 1) {
            problem = "field \"version\" is not a positive whole number";
            return std::nullopt;
        }
        if (v->get<long long>() > kFormatVersion) {
            problem = "format version " + std::to_string(v->get<long long>()) +
                      " is newer than this game reads";
            return std::nullopt;
        }
    }

    Values values;
    if (const auto ints = doc.find("ints"); ints != doc.end()) {
        if (!ints->is_object()) {
            problem = "field \"ints\" is not an object";
            return std::nullopt;
        }
        for (const auto& [key, value] : ints->items()) {
            std::optional<int> n;
            if (value.is_number_unsigned()) {
                if (value.get<unsigned long long>() <= std::numeric_limits<int>::max())
                    n = static_cast<int>(value.get<unsigned long long>());
            } else if (value.is_number_integer()) {
                const long long v = value.get<long long>();
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    n = static_cast<int>(v);
            }
            if (!n) {
                problem = "field \"ints." + key + "\" is not a whole number in int range";
                return std::nullopt;
            }
            values.emplace(key, Entry(*n));
        }
    }
    if (const auto floats = doc.find("floats"); floats != doc.end()) {
        if (!floats->is_object()) {
            problem = "field \"floats\" is not an object";
            return std::nullopt;
        }
        for (const auto& [key, value] : floats->items()) {
            const double d = value.is_number() ? value.get<double>() : 0.0;
            if (!value.is_number() || !std::isfinite(static_cast<float>(d))) {
                problem = "field \"floats." + key + "\" is not a number in float range";
                return std::nullopt;
            }
            if (values.contains(key)) {
                problem = "key \"" + key + "\" is stored both as an int and as a float";
                return std::nullopt;
            }
            values.emplace(key, Entry(static_cast<float>(d)));
        }
    }
    return values;
}

void Prefs::moveAside(const std::filesystem::path& file, const std::string& problem) {
    std::filesystem::path aside;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        std::filesystem::path candidate = file;
        candidate += ".corrupt-" + std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
            aside = std::move(candidate);
            break;
        }
    }
    if (!aside.empty()) std::filesystem::rename(file, aside, ec);
    if (aside.empty() || ec) {
        log_.warning(
            "prefs: could not load " + file.string() + " (" + problem +
            ") and could not move it aside" +
            (aside.empty() ? std::string() : " to " + aside.string() + ": " + ec.message()) +
            "; starting with empty preferences");
        return;
    }
    log_.warning("prefs: could not load " + file.string() + " (" + problem + "); moved it to " +
                 aside.string() + " and starting with empty preferences");
}

int Prefs::getInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

float Prefs::getFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (const float* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

bool Prefs::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Prefs::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), Entry(value));
    dirty_ = true;
    log_.write("prefs", "set " + std::string(key) + "=" + std::to_string(value));
}

void Prefs::setFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log_.error("prefs: refusing to store " + std::string(key) + "=" + formatFloat(value) +
                   ": only finite numbers can be saved");
        return;
    }
    values_.insert_or_assign(std::string(key), Entry(value));
    dirty_ = true;
    log_.write("prefs", "set " + std::string(key) + "=" + formatFloat(value));
}

void Prefs::deleteKey(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
    dirty_ = true;
    log_.write("prefs", "delete " + std::string(key));
}

void Prefs::deleteAll() {
    values_.clear();
    dirty_ = true;
    log_.write("prefs", "deleteAll");
}

std::string Prefs::serialize() const {
    json ints = json::object();
    json floats = json::object();
    for (const auto& [key, entry] : values_) {
        if (const int* i = std::get_if<int>(&entry))
            ints[key] = *i;
        else
            floats[key] = tidyFloat(std::get<float>(entry));
    }
    json doc = json::object();
    doc["version"] = kFormatVersion;
    doc["ints"] = std::move(ints);
    doc["floats"] = std::move(floats);
    // A key that is not UTF-8 must not stop the save; it is written with replacement characters.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool Prefs::save() {
    log_.write("prefs", "save");
    if (!path_) {
        log_.error("prefs: cannot save, no preferences file is set; values stay in memory");
        return false;
    }
    const std::filesystem::path& file = *path_;
    const auto fail = [&](const std::string& why) {
        log_.error("prefs: cannot save " + file.string() + ": " + why + "; values stay in memory");
        return false;
    };

    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("cannot create folder " + dir.string() + ": " + ec.message());

    // The new content goes to a temp file beside the real one and is renamed over it, so a crash
    // at any moment leaves either the old file or the new one, never a torn one.
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    const std::string text = serialize();
    {
        FileDescriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out.valid()) return fail("cannot create " + temp.string() + ": " + errnoText(errno));
        std::string why;
        if (!writeAll(out.get(), text))
            why = "cannot write " + temp.string();
        else if (::fsync(out.get()) != 0)
            why = "cannot flush " + temp.string();
        else if (out.close() != 0)
            why = "cannot close " + temp.string();
        if (!why.empty()) {
            const int error = errno;
            ::unlink(temp.c_str());
            return fail(why + ": " + errnoText(error));
        }
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail("cannot replace it with " + temp.string() + ": " + errnoText(error));
    }
    // The rename lives in the folder; sync it so the new name survives a power loss.
    FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fsync(folder.get()) != 0)
        log_.warning("prefs: saved " + file.string() + " but could not sync folder " +
                     dir.string() + ": " + errnoText(errno));
    dirty_ = false;
    return true;
}

} // namespace engine
