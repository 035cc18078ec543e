#pragma once
// Keyboard and gamepad in the menus: a visible focus on one of the shown buttons, moved by the
// arrows, the d-pad or the stick; confirm (Enter, Space, pad A) presses the focused button, or,
// before anything has been focused, the shown panel's default button (OK, Continue, Retry); back
// (Escape, pad B) presses the panel's back button, or is the device's back key where it has none.
// On a screen without a panel the focus starts on the first button in reading order.
//
// The focus goes only where a finger could press: the buttons the one-panel-at-a-time rule
// leaves (engine/ui/modal.h), shown, interactable and bound to something. It is kept by the
// buttons' paths, the last few it stood on: when a panel closes, the focus is back on the button
// it stood on beneath; a screen that changes under it drops it and starts over.
//
// This is the logic over one frame's layout; the devices reach it through the engine's "menus"
// input context (engine/controls/menu_navigation.h).

#include "engine/ui/layout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class UiFocus {
public:
    /// Whether keys and pads steer the focus now rather than play: a modal panel is shown, or
    /// nothing on screen is driven (no on-screen control or held button can be reached), as on
    /// the menu screens; and there is a button to focus.
    static bool menuOnScreen(const std::vector<UiNode>& nodes);
    /// Whether the arrows, d-pad and stick move the focus: on a menu, except under a small box
    /// that only fades the play (the objective box), where they go on driving and only confirm
    /// and back go to the box.
    static bool stepsFocus(const std::vector<UiNode>& nodes);
    /// The buttons the focus may go to, in draw order.
    static std::vector<const UiNode*> focusable(const std::vector<UiNode>& nodes);

    /// One step toward `direction` (screen axes, y down) from where the ring stands: to the
    /// nearest button that way, preferring those straight ahead; nowhere past the last one.
    void move(const Vec2& direction, const std::vector<UiNode>& nodes);
    /// The button a player moved the focus to, while it can still be pressed; else null.
    const Object* focused(const std::vector<UiNode>& nodes) const;
    /// What the focus ring shows: the focused button, else where the focus starts (the panel's
    /// default, else the first button in reading order); null when no menu is on screen.
    const Object* shown(const std::vector<UiNode>& nodes) const;
    /// The button a confirm presses now, by path; empty for none.
    std::string confirm(const std::vector<UiNode>& nodes) const;
    /// The button back presses now, by path; empty when back is the device's back key.
    std::string back(const std::vector<UiNode>& nodes) const;
    /// Follows the panels as they open and close, once a frame and before each input: a panel
    /// opened again starts on its default; a closed one gives the focus back to the button it
    /// stood on beneath.
    void follow(const std::vector<UiNode>& nodes);
    /// Forgets where it stood (a new scene: its paths may name other buttons).
    void clear() {
        visited_.clear();
        panels_.clear();
    }

private:
    void visit(const std::string& path);

    /// How many places it remembers: panels over panels are never this deep.
    static constexpr std::size_t kRemembered = 8;
    std::vector<std::string> visited_; ///< oldest first
    std::vector<std::string> panels_;  ///< the shown panels by path, as they opened
    std::string top_;                  ///< the top panel's path, as follow last found it
};

} // namespace engine
