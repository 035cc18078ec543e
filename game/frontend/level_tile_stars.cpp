/*
 * Colours a tile's stars once, at start, from the result stored for its level.
 */
#include "game/frontend/level_tile_stars.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/state/level_stars.h"

namespace game {

void LevelTileStars::describe(engine::TypeBuilder<LevelTileStars>& t) {
    t.field("level", &LevelTileStars::level)
        .required("stars", &LevelTileStars::stars)
        .field("lit", &LevelTileStars::lit)
        .field("dim", &LevelTileStars::dim);
}

void LevelTileStars::start() {
    // Before :: the lookup skips the member called stars and finds the namespace.
    stars::paint(stars, stars::stored(*engine().service<engine::Prefs>(), level), lit.rgba,
                 dim.rgba);
}

} // namespace game
