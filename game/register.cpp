/*
 * Hands the game's component types to the engine's type registry, one add call for each type. The
 * includes supply the class definitions those calls need, and some headers supply several types,
 * so the two lists do not match line for line. The component classes describe their own fields and
 * ops in a static describe, which leaves only the list of types to keep here.
 */
#include "game/register.h"

#include "engine/core/type_info.h"
#include "game/ads/ad_manager.h"
#include "game/ads/analytics_init.h"
#include "game/camera/camera_movement.h"
#include "game/camera/camera_switch.h"
#include "game/camera/orbit_cam.h"
#include "game/camera/rotate_around.h"
#include "game/camera/smooth_follow.h"
#include "game/camera/smooth_mouse_look.h"
#include "game/effects/blinkers.h"
#include "game/effects/fire_flames.h"
#include "game/effects/outcome_sounds.h"
#include "game/effects/ram_feedback.h"
#include "game/effects/wreck_puff.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/level_tile_stars.h"
#include "game/frontend/loading.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/mode_selection.h"
#include "game/frontend/privacy_policy.h"
#include "game/frontend/settings.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_manager.h"
#include "game/level/level_results.h"
#include "game/level/objective_guide.h"
#include "game/level/steering_hint.h"
#include "game/level/timer.h"
#include "game/objectives/barrel_hit.h"
#include "game/objectives/check_points.h"
#include "game/objectives/destination_point.h"
#include "game/objectives/my_particle_system.h"
#include "game/objectives/objective_stage.h"
#include "game/objectives/obstacles.h"
#include "game/objectives/rival_driver.h"
#include "game/objectives/water_spray.h"
#include "game/player/aim_script.h"
#include "game/player/animation_loader.h"
#include "game/player/crane_animations.h"
#include "game/traffic/my_way_point.h"
#include "game/traffic/traffic.h"

namespace game {

// Works only on the registry it is given and has no guard of its own: a second call with the same
// registry would pass every type to add again. A new component needs its header among the includes
// as well as a line here.
void registerTypes(engine::TypeRegistry& types) {
    types.add<AdManager>();
    types.add<AnalyticsInit>();
    types.add<Loading>();
    types.add<RadialLoadingBar>();
    types.add<MyTest>();
    types.add<MainMenu>();
    types.add<ModeSelection>();
    types.add<LevelSelection>();
    types.add<LevelTileStars>();
    types.add<CharacterSelection>();
    types.add<VehicleSelection>();
    types.add<SelectVehicle>();
    types.add<LoadPlayer>();
    types.add<PrivacyPolicy>();
    types.add<Marketing>();
    types.add<Settings>();
    types.add<SirenScript>();
    types.add<BackLightsEffect>();
    types.add<DirectionArrowAnim>();
    types.add<BgSoundController>();
    types.add<OutcomeSounds>();
    types.add<CameraShake>();
    types.add<HitPopup>();
    types.add<FireFlames>();
    types.add<RamFeedback>();
    types.add<WreckPuff>();
    types.add<GamePlayManager>();
    types.add<LevelManager>();
    types.add<Timer>();
    types.add<DialogScript>();
    types.add<ObjectiveGuide>();
    types.add<LevelResults>();
    types.add<SteeringHint>();
    types.add<barrelHit>();
    types.add<CheckPoints>();
    types.add<EnemyCheckPoints>();
    types.add<DestinationPoint>();
    types.add<MyParticleSystem>();
    types.add<Obstacles>();
    types.add<AnimationSet>();
    types.add<ChainBreak>();
    types.add<UserHealth>();
    // RivalDriver comes from its own header, separate from the checkpoint types above.
    types.add<RivalDriver>();
    types.add<ObjectiveStage>();
    // Its describe marks the particle system as required and leaves the sound optional, in line
    // with update, which warns about a missing part but not about a missing sound.
    types.add<WaterSpray>();
    types.add<AnimationLoader>();
    // This type and the next three share aim_script.h. The first two attach a rig check in their
    // describe; MyLookAt and LookAtMe define theirs inline in the header, with a single field
    // each.
    types.add<AimScript>();
    types.add<IKHandling>();
    types.add<MyLookAt>();
    types.add<LookAtMe>();
    // The turn factors are registered as fields, but the rates are not: they start at 0 and change
    // only through setRates.
    types.add<CraneAnimations>();
    types.add<MyWayPoint>();
    types.add<Traffic>();
    types.add<StraightTraffic>();
    types.add<StraightTram>();
    types.add<OrbitCam>();
    types.add<SmoothFollowCSharp>();
    types.add<SmoothMouseLook>();
    types.add<CameraMovement>();
    types.add<CameraSwitch>();
    types.add<RotateAround>();
}

} // namespace game
