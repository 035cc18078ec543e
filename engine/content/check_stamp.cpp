#include "engine/content/check_stamp.h"

#include "engine/content/scene_list.h"
#include "engine/json/json_doc.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine::content {

namespace {

constexpr std::string_view kStampName = "content-checked";
/// A stamp is one short line; anything longer is not one of ours.
constexpr std::uintmax_t kMaxStampBytes = 256;

/// A 128-bit digest in two independent lanes of multiply-and-fold, eight bytes a step: enough
/// that no edit to the content ever meets the key of other bytes by chance, and fast enough
/// to run over the whole content folder at every start (a fraction of a millisecond).
class Digest {
public:
    void bytes(std::string_view data) {
        std::size_t i = 0;
        for (; i + 8 <= data.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, data.data() + i, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        if (i < data.size()) std::memcpy(&tail, data.data() + i, data.size() - i);
        // The tail's length goes in with it, so "a" and "a\0" differ.
        word(tail ^ (static_cast<std::uint64_t>(data.size() - i) << 56));
    }
    void length(std::size_t n) { word(static_cast<std::uint64_t>(n)); }
    /// A piece with its name, each told by its length first, so no two different lists of
    /// pieces feed the same words.
    void piece(std::string_view name, std::string_view data) {
        length(name.size());
        bytes(name);
        length(data.size());
        bytes(data);
    }
    std::string hex() const {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        for (std::uint64_t v : {finish(a_), finish(b_ ^ a_)})
            for (int shift = 60; shift >= 0; shift -= 4)
                out += kHex[(v >> shift) & 15];
        return out;
    }

private:
    void word(std::uint64_t w) {
        a_ = (a_ ^ w) * 0x9e3779b97f4a7c15ull;
        a_ ^= a_ >> 29;
        b_ = (b_ + w) * 0xc2b2ae3d27d4eb4full;
        b_ ^= b_ >> 31;
        b_ = (b_ << 27) | (b_ >> 37);
    }
    static std::uint64_t finish(std::uint64_t v) {
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdull;
        v ^= v >> 33;
        v *= 0xc4ceb9fe1a85ec53ull;
        v ^= v >> 33;
        return v;
    }
    std::uint64_t a_ = 0x243f6a8885a308d3ull;
    std::uint64_t b_ = 0x13198a2e03707344ull;
};

bool addFile(Digest& d, const std::filesystem::path& file, std::string_view name) {
    std::string problem;
    const std::optional<std::string> text = readContentFile(file, problem);
    if (!text) return false;
    d.piece(name, *text);
    return true;
}

} // namespace

std::optional<std::string> contentKey(const std::filesystem::path& contentDir,
                                      std::string_view build) {
    if (build.empty()) return std::nullopt;
    Digest d;
    // The form of the key itself: a new one never matches a stamp of the old.
    d.piece("pondrage content checks", "1");
    d.piece("build", build);
    if (!addFile(d, contentDir / "scenes.json", "scenes.json")) return std::nullopt;
    std::vector<std::string> names, problems;
    if (!readSceneList(contentDir, names, problems)) return std::nullopt;
    d.length(names.size());
    for (const std::string& name : names)
        if (!addFile(d, sceneFilePath(contentDir, name), "scenes/" + name + ".json"))
            return std::nullopt;
    // Without a models file the checks pass as long as no scene names a model; a link to
    // nowhere is a file the reader cannot read.
    const std::filesystem::path models = contentDir / "models.json";
    std::error_code ec;
    if (std::filesystem::symlink_status(models, ec).type() == std::filesystem::file_type::not_found)
        d.piece("no models.json", {});
    else if (!addFile(d, models, "models.json"))
        return std::nullopt;
    return "pondrage content checked " + d.hex();
}

bool stampHolds(const std::filesystem::path& stampFile, std::string_view key) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(stampFile, ec);
    if (ec || status.type() != std::filesystem::file_type::regular) return false;
    const auto size = std::filesystem::file_size(stampFile, ec);
    if (ec || size != key.size() + 1 || size > kMaxStampBytes) return false;
    const int fd = ::open(stampFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<char, kMaxStampBytes + 1> buffer{};
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == key.size() + 1 && std::string_view(buffer.data(), key.size()) == key &&
           buffer[key.size()] == '\n';
}

bool writeStamp(const std::filesystem::path& stampFile, std::string_view key) {
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(stampFile, ec).type();
    if (type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::regular)
        return false;
    const std::filesystem::path temp =
        stampFile.parent_path() /
        (stampFile.filename().string() + ".new-" + std::to_string(::getpid()));
    // Made afresh: whatever already stands at that name (a pipe, a link) is left alone.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string line = std::string(key) + '\n';
    std::size_t put = 0;
    while (put < line.size()) {
        const ssize_t n = ::write(fd, line.data() + put, line.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (put != line.size() || !closed) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, stampFile, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::filesystem::path stampFileBeside(const std::filesystem::path& prefsFile) {
    return prefsFile.parent_path() / kStampName;
}

} // namespace engine::content
