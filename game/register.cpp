#include "game/register.h"

#include "engine/core/type_info.h"

namespace game {

void registerTypes(engine::TypeRegistry& types) {
    (void)types;
}

} // namespace game
