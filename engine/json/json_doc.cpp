#include "engine/json/json_doc.h"

#include "engine/base/charconv.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace engine::content {

const JsonNode* JsonNode::member(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::string_view jsonKindName(const JsonNode& node) {
    switch (node.kind) {
    case JsonNode::Kind::Null:
        return "null";
    case JsonNode::Kind::Bool:
        return "bool";
    case JsonNode::Kind::Int:
        return "integer";
    case JsonNode::Kind::Float:
        return "number";
    case JsonNode::Kind::String:
        return "string";
    case JsonNode::Kind::Array:
        return "array";
    case JsonNode::Kind::Object:
        return "object";
    }
    return "?";
}

std::string printable(std::string_view text, bool escapeNonAscii) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || (escapeNonAscii && c >= 0x80)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {

// RFC 6901: "~" and "/" inside a key are written "~0" and "~1".
void appendEscaped(std::string& out, std::string_view key) {
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += printable(std::string_view(&c, 1));
        else
            out += c;
    }
}

} // namespace

std::string JsonPath::pointer() const {
    std::vector<const JsonPath*> steps;
    for (const JsonPath* p = this; p && p->parent; p = p->parent)
        steps.push_back(p);
    std::string out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        out += '/';
        if ((*it)->isIndex)
            out += std::to_string((*it)->index);
        else
            appendEscaped(out, (*it)->key);
    }
    return out.empty() ? "/" : out;
}

namespace {

using Json = nlohmann::json;

/// Builds a JsonNode tree from the parser's events, enforcing the limits as it goes. The
/// parser itself keeps its own state on the heap, so deep input cannot exhaust the stack.
///
/// The members of each open container collect in a scratch list for its depth, reused from
/// container to container; when the container closes they move into the document's storage
/// in one piece. A file of thousands of small objects so costs no allocation per container.
class TreeBuilder {
public:
    explicit TreeBuilder(JsonDoc& doc) : doc_(doc) {
        items_.resize(kMaxDepth);
        keys_.resize(kMaxDepth);
    }

    bool null() { return add(JsonNode::Kind::Null) != nullptr; }
    bool boolean(bool v) {
        JsonNode* n = add(JsonNode::Kind::Bool);
        if (n) n->boolean = v;
        return n != nullptr;
    }
    bool number_integer(Json::number_integer_t v) {
        JsonNode* n = add(JsonNode::Kind::Int);
        if (!n) return false;
        n->integer = v;
        n->number = static_cast<double>(v);
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        JsonNode* n = add(JsonNode::Kind::Int);
        if (!n) return false;
        if (v > static_cast<std::uint64_t>(INT64_MAX))
            n->hugeInteger = true;
        else
            n->integer = static_cast<std::int64_t>(v);
        n->number = static_cast<double>(v);
        return true;
    }
    bool number_float(Json::number_float_t v, const Json::string_t&) {
        JsonNode* n = add(JsonNode::Kind::Float);
        if (n) n->number = v;
        return n != nullptr;
    }
    bool string(Json::string_t& v) {
        JsonNode* n = add(JsonNode::Kind::String);
        if (n) n->text = std::move(v);
        return n != nullptr;
    }
    bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
    bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& k) {
        Level& level = stack_.back();
        std::vector<std::string>& keys = keys_[stack_.size() - 1];
        if (level.seen) {
            if (!level.seen->insert(k).second) return duplicate(k);
        } else {
            if (std::find(keys.begin(), keys.end(), k) != keys.end()) return duplicate(k);
            // Past a handful of keys a set keeps the check linear overall.
            if (keys.size() >= 16) {
                level.seen =
                    std::make_unique<std::unordered_set<std::string>>(keys.begin(), keys.end());
                level.seen->insert(k);
            }
        }
        keys.push_back(std::move(k));
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) {
        syntaxPosition_ = position;
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
        const std::size_t column = what.find("column ");
        const std::size_t colon = column == std::string::npos ? column : what.find(": ", column);
        if (colon != std::string::npos) {
            what = what.substr(colon + 2);
        } else if (what.rfind("[json.exception.", 0) == 0) {
            const std::size_t close = what.find("] ");
            if (close != std::string::npos) what = what.substr(close + 2);
        }
        // The parser quotes what it last read, which may be any bytes.
        syntaxText_ = printable(what, true);
        return false;
    }

    const std::string& limitError() const { return limitError_; }
    std::size_t syntaxPosition() const { return syntaxPosition_; }
    const std::string& syntaxText() const { return syntaxText_; }

private:
    struct Level {
        JsonNode* node;
        std::unique_ptr<std::unordered_set<std::string>> seen;
    };

    /// A new value in place: at the root, or last in the innermost open container.
    JsonNode* add(JsonNode::Kind kind) {
        if (++count_ > kMaxValues) {
            fail("more than " + std::to_string(kMaxValues) + " values");
            return nullptr;
        }
        JsonNode* n = &doc_.root;
        if (!stack_.empty()) n = &items_[stack_.size() - 1].emplace_back();
        n->kind = kind;
        return n;
    }

    bool open(JsonNode::Kind kind) {
        if (static_cast<int>(stack_.size()) >= kMaxDepth)
            return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        JsonNode* added = add(kind);
        if (!added) return false;
        // The pointer stays valid: only the innermost open container's list grows.
        stack_.push_back(Level{added, nullptr});
        return true;
    }

    bool close() {
        const std::size_t depth = stack_.size() - 1;
        JsonNode& node = *stack_.back().node;
        node.items = doc_.nodes.take(items_[depth]);
        node.keys = doc_.keys.take(keys_[depth]);
        stack_.pop_back();
        return true;
    }

    bool duplicate(const std::string& k) { return fail("duplicate key \"" + k + "\"", &k); }

    /// Records a broken limit with the pointer of the place it broke at.
    bool fail(const std::string& problem, const std::string* pendingKey = nullptr) {
        std::string where;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            const JsonNode& n = *stack_[i].node;
            const bool top = i + 1 == stack_.size();
            const std::size_t items = items_[i].size();
            where += '/';
            if (n.kind == JsonNode::Kind::Array) {
                where += std::to_string(top ? items : items - 1);
            } else if (top && pendingKey) {
                appendEscaped(where, *pendingKey);
            } else if (!keys_[i].empty()) {
                appendEscaped(where, keys_[i].back());
            }
        }
        limitError_ = (where.empty() ? "/" : where) + ": " + problem;
        return false;
    }

    JsonDoc& doc_;
    std::vector<Level> stack_;
    /// The members so far of the open container at each depth.
    std::vector<std::vector<JsonNode>> items_;
    std::vector<std::vector<std::string>> keys_;
    std::size_t count_ = 0;
    std::string limitError_;
    std::size_t syntaxPosition_ = 0;
    std::string syntaxText_;
};

/// The reader for plain, well-formed content, which is what the game's files are: one pass
/// over the bytes, feeding the same builder as nlohmann's parser in the same order, so the tree
/// is the same. It takes only what it is sure of; at anything else (a syntax error, a byte
/// outside ASCII, an integer of more than 18 digits, a number out of range, a broken limit) it
/// gives up, and the text goes through nlohmann's parser from the start, which reads what was
/// merely unusual and words every error as it always has. Content is read at every start, and
/// this reads it several times faster than the general parser.
class PlainReader {
public:
    PlainReader(std::string_view text, TreeBuilder& builder)
        : p_(text.data()), end_(text.data() + text.size()), b_(builder) {}

    bool read() {
        if (!value()) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool value() {
        skipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
        case '{':
            return object();
        case '[':
            return array();
        case '"':
            ++p_;
            return string(scratch_) && b_.string(scratch_);
        case 't':
            return word("true") && b_.boolean(true);
        case 'f':
            return word("false") && b_.boolean(false);
        case 'n':
            return word("null") && b_.null();
        default:
            return number();
        }
    }

    // Nesting is bounded: the builder refuses to open a container past kMaxDepth.
    bool object() {
        ++p_;
        if (!b_.start_object(kUnknownSize)) return false;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return b_.end_object();
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return false;
            ++p_;
            if (!string(scratch_) || !b_.key(scratch_)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            if (!value()) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return b_.end_object();
        }
    }

    bool array() {
        ++p_;
        if (!b_.start_array(kUnknownSize)) return false;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return b_.end_array();
        }
        for (;;) {
            if (!value()) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return b_.end_array();
        }
    }

    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w)
            return false;
        p_ += w.size();
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    /// Four hex digits after "\u".
    bool codeUnit(unsigned& unit) {
        if (end_ - p_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(d);
        }
        p_ += 4;
        return true;
    }

    /// After the opening quote, up to and past the closing one.
    bool string(std::string& out) {
        out.clear();
        for (;;) {
            const char* run = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            if (*p_ != '\\') return false; // a control character, or UTF-8 to validate
            if (++p_ == end_) return false;
            const char e = *p_++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                if (!codeUnit(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    if (!codeUnit(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
    }

    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    /// JSON's number grammar exactly; integers as the general parser reports them (unsigned
    /// when not negative), fractions and exponents read correctly rounded.
    bool number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        const char* digits = p_;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ != end_ && digit(*p_))
                ++p_;
        const char* intEnd = p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            if (++p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            if (++p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
        }
        if (integer) {
            if (intEnd - digits > 18) return false;
            std::uint64_t v = 0;
            for (const char* d = digits; d != intEnd; ++d)
                v = v * 10 + static_cast<std::uint64_t>(*d - '0');
            if (negative) return b_.number_integer(-static_cast<std::int64_t>(v));
            return b_.number_unsigned(v);
        }
        double v = 0.0;
        const auto [end, ec] = floatFromChars(start, p_, v);
        if (ec != std::errc() || end != p_) return false;
        return b_.number_float(v, kNoText);
    }

    static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);
    inline static const Json::string_t kNoText;
    const char* p_;
    const char* end_;
    TreeBuilder& b_;
    std::string scratch_;
};

} // namespace

bool parseJson(std::string_view text, JsonDoc& out, std::string& error) {
    out = JsonDoc{};
    if (text.size() > kMaxFileBytes) {
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    {
        TreeBuilder plain(out);
        if (PlainReader(text, plain).read()) return true;
    }
    out = JsonDoc{};
    TreeBuilder builder(out);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder);
    if (ok) return true;
    if (!builder.limitError().empty()) {
        error = builder.limitError();
    } else {
        const std::size_t pos = std::min(builder.syntaxPosition(), text.size());
        std::size_t line = 1, lineStart = 0;
        for (std::size_t i = 0; i < pos; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        const std::size_t column = pos >= lineStart ? pos - lineStart : 0;
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
                std::to_string(pos) + "): not valid JSON: " + builder.syntaxText();
    }
    out = JsonDoc{};
    return false;
}

std::optional<std::string> readContentFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "no such file";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read: " + ec.message();
        return std::nullopt;
    }
    if (size > kMaxFileBytes) {
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes (" + std::to_string(size) +
                ")";
        return std::nullopt;
    }
    // Straight into the text, without a stream's buffer in between: the browser build's C
    // library would otherwise fetch the file a kilobyte at a time, each fetch a call out to the
    // page's or Node.js's file system (a level's scene took some 160 of them).
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) {
        error = "cannot open for reading";
        return std::nullopt;
    }
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    // Read at most one byte past the limit, in case the file grew since it was measured.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in.get()));
    if (std::ferror(in.get())) {
        error = "cannot read";
        return std::nullopt;
    }
    if (text.size() > kMaxFileBytes) {
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    return text;
}

} // namespace engine::content
