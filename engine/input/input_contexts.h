#pragma once
// Who the player's devices speak to now, as a stack. The gameplay's bindings are the ground;
// whatever opens over it (a free camera looking around, a modal panel, a menu with keyboard
// focus) pushes a context that claims the device inputs it takes, and pops it when it goes.
// The engine's binding of devices (engine/controls/device_router.h) asks the stack before a
// key or pad input goes to the bindings:
//
//   - the topmost context that claims the input (by name, "key Up", or all of them) gets it:
//     its `onInput` hears it, and the bindings below do not;
//   - an input no context claims goes to the bindings as always.
//
// Letting go always reaches the bindings too, so an input held before a context claimed it is
// released where it was held. Raw device state (the arrow keys, the mouse) stays in `Input` for
// whoever reads it, claimed or not.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A pushed context; 0 is none.
enum class InputContextId : std::uint32_t { None = 0 };

struct InputContext {
    /// For the log and the tests ("free camera", "modal panel", "menus").
    std::string name;
    /// The inputs it takes from the bindings ("key Up", "pad a").
    std::vector<std::string> claims;
    /// Takes every key and pad input (a modal layer over everything).
    bool claimsAll = false;
    /// Hears each input it claims: the input, and 1/0 for a button going down/up or a pad
    /// axis's value. May be empty (the context only keeps the input from the bindings).
    std::function<void(const std::string& input, float value)> onInput;
};

class InputContexts {
public:
    /// Puts `context` on top; its id removes it again.
    InputContextId push(InputContext context);
    /// Takes a context off wherever it stands (one under another may go first); none is fine.
    void remove(InputContextId id);
    /// The topmost context that claims `input`; null when the bindings have it.
    const InputContext* claimant(std::string_view input) const;
    /// The contexts bottom to top.
    std::vector<const InputContext*> stack() const;
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        InputContextId id;
        InputContext context;
    };
    std::vector<Entry> entries_;
    std::uint32_t next_ = 1;
};

} // namespace engine
