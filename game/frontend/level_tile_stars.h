#pragma once
// The stars a level tile shows: the best the player earned on that level, lit, the rest dimmed.

#include "engine/core/component.h"
#include "engine/core/type_info.h"

#include <vector>

namespace engine {
class Image;
}

namespace game {

class LevelTileStars : public engine::Component {
    ENGINE_COMPONENT(LevelTileStars)
public:
    int level = 1;
    std::vector<engine::Image*> stars;
    /// An earned star and one not yet earned (the tiles are gold: the panel's gold would vanish).
    engine::Color lit{engine::Vec4(1.0f)};
    engine::Color dim{engine::Vec4(0.1f, 0.06f, 0.0f, 0.35f)};

    void start() override;

    static void describe(engine::TypeBuilder<LevelTileStars>& t);
};

} // namespace game
