#include "engine/json/json_doc.h"

#include <algorithm>
#include <fstream>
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

} // namespace

bool parseJson(std::string_view text, JsonDoc& out, std::string& error) {
    out = JsonDoc{};
    if (text.size() > kMaxFileBytes) {
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open for reading";
        return std::nullopt;
    }
    // Read at most one byte past the limit, in case the file grew since it was measured.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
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
