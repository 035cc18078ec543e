// Feeds arbitrary bytes to the preference file reader. Whatever it accepts must survive a save
// and a reload unchanged: the text written for the loaded store reads back as the same store.

#include "engine/base/log.h"
#include "engine/prefs/prefs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log log;
    engine::Prefs prefs(log);
    std::string problem;
    if (!prefs.loadText(std::string(reinterpret_cast<const char*>(data), size), problem)) {
        if (problem.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    const std::string saved = prefs.serialize();
    engine::Prefs again(log);
    if (!again.loadText(saved, problem)) std::abort();
    if (again.serialize() != saved || again.size() != prefs.size()) std::abort();
    return 0;
}
