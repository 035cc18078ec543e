#pragma once
// One panel at a time: a panel marked modal takes the screen while it is shown.
//
// The rule, applied where the canvases are laid out (so what is drawn, what the pointer hits and
// what a key may press all follow it): the topmost shown modal panel in draw order rules. What is
// drawn beneath it is hidden, or, for a panel that asks to dim, drawn faded (a dimming panel's own
// picture is near opaque, so what lies under it does not show through). Either way nothing
// beneath it takes a pointer, a key or a pad. The panel itself, its contents and what
// is drawn after it (a notice on top, a loading overlay on a higher canvas) are untouched.

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {

class Engine;

class ModalPanel : public Component {
    ENGINE_COMPONENT(ModalPanel)
public:
    /// False hides everything beneath; true fades it instead (a small box over the play, whose
    /// controls a player still wants to see).
    bool dimBeneath = false;
    /// What Enter, Space and pad A press before anything is focused (OK, Continue, Retry), and
    /// what Escape and pad B press (Resume, Later, No); either may be left out.
    Object* defaultButton = nullptr;
    Object* backButton = nullptr;

    static void describe(TypeBuilder<ModalPanel>& t) {
        t.field("dimBeneath", &ModalPanel::dimBeneath)
            .field("defaultButton", &ModalPanel::defaultButton)
            .field("backButton", &ModalPanel::backButton);
    }
};

/// How much of its colour a faded widget beneath a dimming panel keeps.
inline constexpr float kDimmedAlpha = 0.35f;

/// Whether input may reach `o` now: it is shown on a canvas of the running scene (or one that
/// survives scene loads) and no shown modal panel is drawn above it.
bool reachable(Engine& engine, const Object& o);
/// Whether a key or pad may press the button at `path` now: a shown, interactable button that
/// input can reach. What the bindings ask before they press, so a key never presses what a
/// finger could not.
bool canPress(Engine& engine, const std::string& path);

} // namespace engine
