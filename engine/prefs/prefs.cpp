#include "engine/prefs/prefs.h"

#include "engine/base/charconv.h"
#include "engine/base/log.h"
#include "engine/json/json_doc.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/files.h"
#include "engine/platform/persist.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sstream>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

using content::printable;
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
    /// Hands the descriptor over; it is no longer closed here.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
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
    const auto [end, ec] = floatFromChars(text.data(), text.data() + text.size(), tidy);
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

// Where the store's bytes really live: a prefs path that is a symbolic link (a player linking the
// file into a synced folder) is followed to its target, so saves go there and the link stays.
// A link to nowhere yet gives the path it names. Nullopt after too many hops (a loop). `found`
// gets what is at the path given back (all zero where nothing is), so a save needs no second look.
std::optional<std::filesystem::path> followLinks(const std::filesystem::path& file,
                                                 struct stat* found = nullptr) {
    std::filesystem::path at = file;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) st = {};
        if (!S_ISLNK(st.st_mode)) {
            if (found) *found = st;
            return at;
        }
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::nullopt;
}

// The first free number after every "<name>.corrupt-N" already in the folder, so earlier copies
// are never in the way however many there are.
unsigned long long nextCorruptNumber(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    unsigned long long highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        unsigned long long n = 0;
        const char* last = name.data() + name.size();
        const auto [end, parsed] = std::from_chars(name.data() + prefix.size(), last, n);
        if (parsed == std::errc() && end == last) highest = std::max(highest, n);
    }
    return highest + 1;
}

} // namespace

Prefs::Prefs(Log& log) : log_(log) {}

std::filesystem::path Prefs::defaultPath() {
    const std::filesystem::path dir = userDataDirectory();
    return dir.empty() ? dir : dir / "prefs.json";
}

std::string Prefs::formatFloat(float value) {
    char buffer[64];
    const auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "nan";
    return std::string(buffer, end);
}

bool Prefs::open(const std::filesystem::path& file) {
    path_ = file;
    values_.clear();
    dirty_ = false;
    heldAside_ = false;
    lastSaveFailed_ = false;

    const std::optional<std::filesystem::path> target = followLinks(file);
    if (!target) {
        log_.warning("prefs: " + printable(file.string()) +
                     " is a loop of symbolic links; starting with empty preferences");
        return false;
    }
    std::error_code ec;
    removeStaleTempFiles(*target);
    const auto status = std::filesystem::status(*target, ec);
    if (!std::filesystem::exists(status)) return true; // first run: nothing stored yet
    if (!std::filesystem::is_regular_file(status)) {
        log_.warning("prefs: " + printable(file.string()) +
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
        moveAside(*target, problem);
        return false;
    }
    values_ = std::move(*loaded);
    return true;
}

bool Prefs::loadText(const std::string& text, std::string& problem) {
    std::optional<Values> loaded = parse(text, problem);
    if (!loaded) return false;
    values_ = std::move(*loaded);
    dirty_ = false;
    return true;
}

namespace {

/// Builds the document as json::parse does but keeps the parser's message instead of throwing
/// it: the browser build runs without exception handling, and a damaged file must not end the
/// game there.
struct DocumentReader : nlohmann::detail::json_sax_dom_parser<json> {
    explicit DocumentReader(json& doc) : json_sax_dom_parser(doc, false) {}
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        // A number too large for a double ("1e400") is an out_of_range error, not a parse
        // error; both say what went wrong.
        message = e.what();
        return false;
    }
    std::string message;
};

} // namespace

std::optional<Prefs::Values> Prefs::parse(const std::string& text, std::string& problem) {
    json doc;
    DocumentReader reader(doc);
    if (!json::sax_parse(text, &reader)) {
        problem = "it is not valid JSON: " + reader.message;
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
    // The problem may quote the file's own bytes; they are shown escaped, never raw.
    const std::string shown = printable(file.string());
    const std::string why = printable(problem, true);
    std::filesystem::path aside;
    int error = 0;
    // Names taken by other processes are passed over, but not for ever: a file system that
    // answers "exists" whatever the name (Node.js's cuts over-long names short) must not keep
    // the game from starting.
    constexpr int kMostTries = 100;
    unsigned long long n = nextCorruptNumber(file);
    for (int tries = 0; tries < kMostTries; ++tries, ++n) {
        std::filesystem::path candidate = file;
        candidate += ".corrupt-" + std::to_string(n);
        if (renameNoReplace(file, candidate)) {
            aside = std::move(candidate);
            break;
        }
        error = errno;
        if (error != EEXIST) break; // another process took the name first: try the next
    }
    if (aside.empty()) {
        // The damaged file may be all the player has; saves leave it alone for this run.
        heldAside_ = true;
        log_.warning("prefs: could not load " + shown + " (" + why +
                     ") and could not move it aside: " + errnoText(error) +
                     "; starting with empty preferences, which will not be saved over it");
        return;
    }
    log_.warning("prefs: could not load " + shown + " (" + why + "); moved it to " +
                 printable(aside.string()) + " and starting with empty preferences");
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
    lastSaveFailed_ = true; // until the file holds the store
    if (!path_) {
        log_.error("prefs: cannot save, no preferences file is set; values stay in memory");
        return false;
    }
    const auto fail = [&](const std::string& why) {
        log_.error("prefs: cannot save " + printable(path_->string()) + ": " + why +
                   "; values stay in memory");
        return false;
    };
    struct stat st {};
    const std::optional<std::filesystem::path> target = followLinks(*path_, &st);
    if (!target) return fail("it is a loop of symbolic links");
    const std::filesystem::path& file = *target;
    // Whatever is at the path that is not a regular file (a folder, a device, a pipe, a socket) is
    // not ours to replace.
    if (st.st_mode != 0 && !S_ISREG(st.st_mode))
        return fail(printable(file.string()) + " is not a regular file and is left untouched");
    if (heldAside_)
        return fail("it holds a damaged file that could not be moved aside and is left untouched");

    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";

    // The new content goes to a temp file beside the real one and is renamed over it, so a crash
    // at any moment leaves either the old file or the new one, never a torn one.
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    const std::string shownTemp = printable(temp.string());
    const std::string text = serialize();
    {
        const auto createTemp = [&] {
            return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          0644);
        };
        int fd = createTemp();
        // The folder is made when it is missing (removed while the game ran), not looked at
        // before every save: in a browser each look is a call out of the game's code.
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            if (ec)
                return fail("cannot create folder " + printable(dir.string()) + ": " +
                            ec.message());
            fd = createTemp();
        }
        FileDescriptor out(fd);
        if (!out.valid()) return fail("cannot create " + shownTemp + ": " + errnoText(errno));
        std::string why;
        if (!writeAll(out.get(), text))
            why = "cannot write " + shownTemp;
        else if (::fsync(out.get()) != 0)
            why = "cannot flush " + shownTemp;
        else if (out.close() != 0)
            why = "cannot close " + shownTemp;
        if (!why.empty()) {
            const int error = errno;
            ::unlink(temp.c_str());
            return fail(why + ": " + errnoText(error));
        }
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail("cannot replace it with " + shownTemp + ": " + errnoText(error));
    }
    // The rename lives in the folder; sync it so the new name survives a power loss.
    if (!syncSavesFolder(dir))
        log_.warning("prefs: saved " + printable(file.string()) + " but could not sync folder " +
                     printable(dir.string()) + ": " + errnoText(errno));
    dirty_ = false;
    lastSaveFailed_ = false;
    persistSaves();
    return true;
}

PrefsLock::PrefsLock(const std::filesystem::path& file) {
    const std::optional<std::filesystem::path> target = followLinks(file);
    if (!target) {
        problem_ = "it is a loop of symbolic links";
        return;
    }
    // What is not a regular file is never saved over, so there is no progress to guard.
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        problem_ = "it is not a regular file";
        return;
    }
    lockFile_ = *target;
    lockFile_ += ".lock";
    std::filesystem::path dir = lockFile_.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Never through a link, never blocking on a pipe someone put there.
    const int fd = ::open(lockFile_.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        problem_ = "cannot open " + printable(lockFile_.string()) + ": " + errnoText(errno);
        return;
    }
    FileDescriptor lock(fd);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem_ = printable(lockFile_.string()) + " is not a regular file";
        return;
    }
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno != EWOULDBLOCK) {
            problem_ = "cannot lock " + printable(lockFile_.string()) + ": " + errnoText(errno);
            return;
        }
        state_ = State::Busy;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        long pid = 0;
        if (n > 0) {
            const auto [end, parsed] = std::from_chars(text, text + n, pid);
            if (parsed == std::errc() && pid > 0) holder_ = pid;
        }
        return;
    }
    // Who holds it, for the message a second game shows.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    fd_ = lock.release();
    state_ = State::Held;
}

PrefsLock::~PrefsLock() {
    // Closing the descriptor lets go of the lock.
    if (fd_ >= 0) ::close(fd_);
}

void Prefs::saveLost(const std::string& why) {
    log_.error("prefs: " + printable(path_ ? path_->string() : std::string("the store")) +
               " was not kept: " + printable(why, true) + "; values stay in memory");
    lastSaveFailed_ = true;
}

} // namespace engine
