// Feeds arbitrary bytes to the play script reader. What it accepts stays within what a run can
// do (waits of a day at most in all); what it refuses says where and why, briefly.

#include "app/limits.h"
#include "app/script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    pondrage::ScriptError error;
    const auto script = pondrage::parseScript(in, error);
    if (!script) {
        // The reason quotes at most a short excerpt of the input.
        if (error.line < 1 || error.reason.empty() || error.reason.size() > 200) std::abort();
        return 0;
    }
    double waited = 0.0;
    for (const pondrage::ScriptCommand& c : script->commands) {
        if (c.kind == pondrage::ScriptCommand::Kind::Wait) waited += c.number;
        if (c.name.size() > pondrage::kMaxScriptLineChars) std::abort();
    }
    if (!(waited <= pondrage::kMaxRunSeconds)) std::abort();
    return 0;
}
