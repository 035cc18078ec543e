#include "engine/services.h"

#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/shown.h"
#include "engine/vehicle/vehicle.h"

#include <utility>

namespace engine {

void createServices(Engine& e, ServiceOptions options) {
    if (options.platform) e.setPlatform(std::move(options.platform));
    e.addSubsystem(std::make_unique<OnScreenControls>(e.input()));
    e.addService(std::make_unique<ShownWidgets>());
    e.addService(std::make_unique<VehicleSettings>());
    if (options.addSdks) options.addSdks(e);
    e.addSubsystem(std::make_unique<PhysicsWorld>());
}

} // namespace engine
