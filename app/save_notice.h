#pragma once
// The note shown over the game when progress could not be saved: once a run, at the first failed
// save, on a canvas above every screen; it goes after a while or when tapped.

#include "engine/ui/layout.h"

#include <string>
#include <vector>

namespace engine {
class Engine;
class Object;
} // namespace engine

namespace pondrage {

class SaveNotice {
public:
    explicit SaveNotice(engine::Engine& engine) : engine_(engine) {}

    /// Shows the note the first time a save has failed; counts down the note on screen.
    void update(float realSeconds);
    /// Hides the note when a press at `p` (picture pixels) falls on its panel among `nodes`;
    /// whether it did (the press then goes no further).
    bool tap(const engine::Vec2& p, const std::vector<engine::UiNode>& nodes);
    /// The text shown now ("" when none shows).
    std::string text() const;

private:
    engine::Object* root() const;

    engine::Engine& engine_;
    /// The player was told saves fail: never again this run.
    bool told_ = false;
    float left_ = 0.0f;
};

} // namespace pondrage
