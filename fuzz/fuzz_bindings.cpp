// Feeds arbitrary bytes to the bindings reader as a player's file, over the game's own bindings
// and checked against the devices' names as in a window run, then presses and lets go of every
// input it bound. Every warning is one printable line naming the file, there are at most the
// cap plus one, and what is bound names only inputs the devices have.

#include "engine/input/bindings.h"
#include "engine/render/window_platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A sink that only counts: the mapper's own bookkeeping is what is under test.
class CountingSink : public engine::ControlsSink {
public:
    void setAxis(const std::string&, float value) override {
        if (!(value >= -1.0f && value <= 1.0f)) std::abort();
    }
    void hold(const std::string&) override { ++held; }
    void release(const std::string&) override { --held; }
    bool press(const std::string&) override { return true; }
    bool down(const std::string&) override { return true; }
    bool up(const std::string&) override { return true; }
    void back() override {}
    int held = 0;
};

engine::BindingTable gameBindings() {
    engine::BindingTable table;
    std::vector<std::string> problems;
    table.readFile(std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt", problems);
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const engine::BindingTable game = gameBindings();
    engine::BindingTable table = game;
    engine::BindingNames names = game.namesInUse();
    names.input = engine::deviceInputName;
    table.setNames(names);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> problems;
    table.read(in, "bindings.txt", problems);
    if (problems.size() > engine::kMaxBindingProblems + 1) std::abort();
    for (const std::string& p : problems) {
        if (p.rfind("bindings.txt:", 0) != 0) std::abort();
        for (char c : p)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    }
    for (const auto& [input, actions] : table.all())
        if (engine::deviceInputName(input) != input) std::abort();
    CountingSink sink;
    engine::InputMapper mapper(table, sink);
    // The inputs the file changed show the mapper's bookkeeping (each one sums every axis
    // again, so a few are enough).
    int pressed = 0;
    for (const auto& [input, actions] : table.all()) {
        if (const auto* before = game.find(input); before && *before == actions) continue;
        if (++pressed > 16) break;
        mapper.button(input, true);
        mapper.axis(input, -1.0f);
    }
    mapper.releaseAll();
    // Every button held was let go.
    if (sink.held != 0) std::abort();
    return 0;
}
