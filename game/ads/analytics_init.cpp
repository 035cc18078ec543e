#include "game/ads/analytics_init.h"

#include "engine/core/engine.h"

namespace game {

void AnalyticsInit::start() {
    auto* sdk = engine().service<engine::AnalyticsSdk>();
    if (!sdk) {
        engine().log().warning("AnalyticsInit: this app runs without an analytics SDK");
        return;
    }
    // The answer comes later; this scene may be gone by then, and then only the SDK is switched.
    sdk->checkAndFixDependencies(
        [this, alive = alive_, sdk, &log = engine().log()](engine::DependencyStatus status) {
            if (status == engine::DependencyStatus::Available) {
                if (*alive) app = sdk->defaultApp();
                sdk->setCollectionEnabled(true);
                return;
            }
            log.error("Could not resolve all analytics SDK dependencies: " +
                      std::string(engine::dependencyStatusName(status)));
        });
}

} // namespace game
