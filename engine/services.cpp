/*
 * Fills an engine with its services in one fixed order, chosen by the options of the run. The
 * platform goes in before anything else, and the objects made after it are given the engine's own
 * log, input, random source and clock. The references that come back for the ads and analytics
 * objects are used only to configure them here.
 */
#include "engine/services.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/ad_quality.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/attribution.h"
#include "engine/ui/shown.h"
#include "engine/vehicle/vehicle.h"

#include <utility>

namespace engine {

// Exact, case-sensitive match, so an empty string is no mode. createServices does not call this: a
// name outside the list sets nothing there, just as "ready" does, so checking is up to the caller.
bool SdkOptions::isAdMode(const std::string& mode) {
    return mode == "ready" || mode == "slow" || mode == "no-fill" || mode == "stuck";
}

void createServices(Engine& e, ServiceOptions options) {
    if (options.platform) e.setPlatform(std::move(options.platform));
    e.addService(std::make_unique<Prefs>(e.log()));
    e.addSubsystem(std::make_unique<AnimationSystem>());
    e.addSubsystem(std::make_unique<OnScreenControls>(e.input()));
    e.addService(std::make_unique<ShownWidgets>());
    e.addService(std::make_unique<VehicleSettings>());
    if (options.sdks) {
        const SdkOptions& sdk = *options.sdks;
        auto& ads = e.addSubsystem(std::make_unique<AdMediationSdk>(e.log(), e.random()));
        // "ready" needs no line of its own, since it leaves the object as constructed.
        if (sdk.adMode == "slow") ads.setInitializationSeconds(6.0);
        if (sdk.adMode == "no-fill") ads.setFilled(false);
        if (sdk.adMode == "stuck") ads.setNeverInitializes(true);
        e.addSubsystem(std::make_unique<AdQualitySdk>(e.log()));
        e.addSubsystem(std::make_unique<AttributionSdk>(e.log()));
        auto& analytics = e.addSubsystem(std::make_unique<AnalyticsSdk>(e.log()));
        analytics.setClock(&e.time());
        if (sdk.analyticsFile) analytics.setFile(*sdk.analyticsFile);
        analytics.setFileLimit(sdk.analyticsFileLimit);
    }
    e.addSubsystem(std::make_unique<PhysicsWorld>());
    // After physics, so the renderer notes the bodies' poses after each step.
    if (options.render) e.addSubsystem(std::make_unique<RenderSystem>(e.log()));
    // With None nothing is added, so looking up AudioSystem gives null.
    if (options.audio != AudioOutput::None)
        e.addSubsystem(std::make_unique<AudioSystem>(e.log(), options.audio == AudioOutput::Capture
                                                                  ? AudioSystem::Output::Capture
                                                                  : AudioSystem::Output::Device));
}

} // namespace engine
