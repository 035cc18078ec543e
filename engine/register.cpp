/*
 * Fills the caller's registry with the engine's component types, one `add` call per type. Each
 * type is passed as a template argument, so a component added to this list also needs the header
 * that defines it included above. The function keeps no state of its own: a second registry needs
 * its own call.
 */
#include "engine/register.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/controls/onscreen.h"
#include "engine/core/type_info.h"
#include "engine/motion/mover.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "engine/ui/layout.h"
#include "engine/ui/modal.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/steering_choice.h"
#include "engine/vehicle/vehicle.h"

namespace engine {

void registerEngineTypes(TypeRegistry& types) {
    types.add<Label>();
    types.add<WorldMarkers>();
    types.add<Image>();
    types.add<Button>();
    types.add<Canvas>();
    types.add<RectTransform>();
    types.add<ModalPanel>();
    types.add<OnScreenButton>();
    types.add<SteeringWheel>();
    types.add<Joystick>();
    types.add<SteeringChoice>();
    types.add<AudioSource>();
    types.add<AudioListener>();
    types.add<Animator>();
    types.add<ClipPlayer>();
    types.add<RigidBody>();
    types.add<BoxCollider>();
    types.add<SphereCollider>();
    types.add<CapsuleCollider>();
    types.add<PlaneCollider>();
    types.add<FixedJoint>();
    types.add<HingeJoint>();
    types.add<VehicleController>();
    // `Camera`, `DirectionalLight` and `MeshRenderer` share one header,
    // engine/render/components.h. Each lists its fields in a static `describe()`, where only
    // `mesh` is required.
    types.add<Camera>();
    types.add<DirectionalLight>();
    types.add<MeshRenderer>();
    types.add<ConstantMover>();
    types.add<ParticleSystem>();
}

} // namespace engine
