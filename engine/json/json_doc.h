#pragma once
// A bounded JSON reader for content files.
//
// Content comes from disk and may be anything, so the reader caps what it accepts before it
// builds a tree: the file size, the nesting depth (nothing here recurses deeper than that) and
// the number of values. It keeps object members in file order and rejects duplicate keys, which
// a plain JSON reader would silently collapse into one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::content {

/// Limits on one content file.
inline constexpr std::size_t kMaxFileBytes = 8u * 1024u * 1024u;
inline constexpr int kMaxDepth = 64;
inline constexpr std::size_t kMaxValues = 1'000'000;

struct JsonNode {
    enum class Kind : std::uint8_t { Null, Bool, Int, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    /// An integer beyond the 64-bit range; `integer` is then meaningless.
    bool hugeInteger = false;
    std::int64_t integer = 0;
    double number = 0.0; ///< for Float, and for Int as a double
    std::string text;
    /// Array elements or object member values, and object member keys parallel to them. They
    /// live in the JsonDoc the node belongs to.
    std::span<JsonNode> items;
    std::span<std::string> keys;

    bool isNumber() const { return kind == Kind::Int || kind == Kind::Float; }
    /// The member's value, or null. Linear: objects in content are small.
    const JsonNode* member(std::string_view key) const;
};

/// Storage whose elements never move once placed, so spans into it stay valid while it grows.
/// A container's elements are placed together when it closes.
template <class T>
class BlockStore {
public:
    /// Moves all of `from` into the store, side by side, and empties it.
    std::span<T> take(std::vector<T>& from) {
        const std::size_t n = from.size();
        if (n == 0) return {};
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < n) {
            // Blocks grow with the document: small files stay small, big ones allocate rarely.
            next_ = std::min<std::size_t>(next_ * 2, 4096);
            blocks_.emplace_back().reserve(std::max(next_, n));
        }
        std::vector<T>& block = blocks_.back();
        const std::size_t start = block.size();
        for (T& v : from)
            block.push_back(std::move(v)); // within capacity: nothing already placed moves
        from.clear();
        return {block.data() + start, n};
    }

private:
    std::vector<std::vector<T>> blocks_;
    std::size_t next_ = 32;
};

/// A parsed document: the root and the storage every container's items and keys point into.
/// Moving it keeps those pointers valid; copying would not, so it cannot be copied.
struct JsonDoc {
    JsonDoc() = default;
    JsonDoc(JsonDoc&&) = default;
    JsonDoc& operator=(JsonDoc&&) = default;
    JsonDoc(const JsonDoc&) = delete;
    JsonDoc& operator=(const JsonDoc&) = delete;

    JsonNode root;
    BlockStore<JsonNode> nodes;
    BlockStore<std::string> keys;
};

/// "object", "array", "string", "integer", "number", "bool" or "null", for messages.
std::string_view jsonKindName(const JsonNode& node);

/// A place in a document as a chain of steps on the caller's stack; rendered as a JSON pointer
/// ("/objects/3/components/Timer/timeLeft") only when a message needs it.
struct JsonPath {
    const JsonPath* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    JsonPath child(std::string_view k) const& { return JsonPath{this, k, 0, false}; }
    JsonPath child(std::size_t i) const& { return JsonPath{this, {}, i, true}; }
    // A step points at its parent: a chain of temporaries would point at steps already gone.
    JsonPath child(std::string_view k) const&& = delete;
    JsonPath child(std::size_t i) const&& = delete;
    std::string pointer() const;
};

/// Text from a content file made safe to print in a message: control characters (and, when
/// asked, bytes outside ASCII, for raw input that may not be UTF-8) become \xNN.
std::string printable(std::string_view text, bool escapeNonAscii = false);

/// Parses `text` into `out` (its root is the document's value). On failure returns false with one
/// message in `error` (without the file name): where the text stops being JSON ("line 3, column 7:
/// ...") or which limit it broke.
bool parseJson(std::string_view text, JsonDoc& out, std::string& error);

/// Reads a whole file of at most `kMaxFileBytes`. On failure returns nothing and sets `error`.
std::optional<std::string> readContentFile(const std::filesystem::path& file, std::string& error);

} // namespace engine::content
