// Feeds arbitrary bytes to the content reader and holds it to the general JSON parser: what it
// accepts the general parser accepts too, value for value and key for key, and what it refuses
// as broken JSON the general parser refuses as well (it may refuse more: duplicate keys, depth
// and size limits, which it words differently).

#include "engine/json/json_doc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

/// The same bits: -0.0 and 0.0 differ.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using engine::content::JsonNode;
using Json = nlohmann::ordered_json;

bool same(const JsonNode& n, const Json& j) {
    switch (n.kind) {
    case JsonNode::Kind::Null:
        return j.is_null();
    case JsonNode::Kind::Bool:
        return j.is_boolean() && j.get<bool>() == n.boolean;
    case JsonNode::Kind::Int:
        if (!j.is_number_integer()) return false;
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > INT64_MAX)
            return n.hugeInteger && n.number == static_cast<double>(j.get<std::uint64_t>());
        return !n.hugeInteger && n.integer == j.get<std::int64_t>();
    case JsonNode::Kind::Float:
        return j.is_number_float() && sameBits(n.number, j.get<double>());
    case JsonNode::Kind::String:
        return j.is_string() && j.get<std::string>() == n.text;
    case JsonNode::Kind::Array:
        if (!j.is_array() || j.size() != n.items.size()) return false;
        for (std::size_t i = 0; i < n.items.size(); ++i)
            if (!same(n.items[i], j[i])) return false;
        return true;
    case JsonNode::Kind::Object: {
        if (!j.is_object() || j.size() != n.items.size()) return false;
        std::size_t i = 0;
        for (const auto& [key, value] : j.items()) {
            if (n.keys[i] != key || !same(n.items[i], value)) return false;
            ++i;
        }
        return true;
    }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::content::JsonDoc doc;
    std::string error;
    const bool ok = engine::content::parseJson(text, doc, error);
    const bool general = Json::accept(text);
    if (ok) {
        if (!general || !same(doc.root, Json::parse(text))) std::abort();
    } else if (error.find("not valid JSON") != std::string::npos && general) {
        std::abort();
    }
    return 0;
}
