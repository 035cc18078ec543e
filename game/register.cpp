#include "game/register.h"

#include "engine/core/type_info.h"
#include "game/ads/ad_manager.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_manager.h"
#include "game/level/timer.h"
#include "game/objectives/barrel_hit.h"
#include "game/player/animation_loader.h"

namespace game {

void registerTypes(engine::TypeRegistry& types) {
    types.add<AdManager>();
    types.add<GamePlayManager>();
    types.add<LevelManager>();
    types.add<Timer>();
    types.add<DialogScript>();
    types.add<barrelHit>();
    types.add<AnimationLoader>();
}

} // namespace game
