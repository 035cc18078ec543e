#pragma once
// The argument of a named operation: none, or one bool, int, float or string.

#include <string>
#include <string_view>
#include <variant>

namespace engine {

enum class ArgKind { None, Bool, Int, Float, String };

using Value = std::variant<std::monostate, bool, int, float, std::string>;

inline ArgKind argKindOf(const Value& v) {
    return static_cast<ArgKind>(v.index());
}

std::string_view argKindName(ArgKind kind);

} // namespace engine
