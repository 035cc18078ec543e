/*
 * Counts start attempts, keeps the latest accepted configuration and stores each revenue report
 * while tracing it to the log.
 */
#include "engine/sdk/ad_quality.h"

#include "engine/base/log.h"

namespace engine {

void AdQualitySdk::initialize(std::string_view appKey) {
    // Counted before the key check, so refused attempts are included.
    ++initializeCount_;
    if (appKey.empty()) {
        log_.error("ad: quality initialize needs an application key");
        return;
    }
    log_.write("ad", "quality initialize");
}

void AdQualitySdk::initialize(std::string_view appKey, const AdQualityConfig& config) {
    ++initializeCount_;
    if (appKey.empty()) {
        log_.error("ad: quality initialize needs an application key");
        return;
    }
    // Reached only with a key, so a refused call leaves the earlier configuration in place.
    config_ = config;
    log_.write("ad", "quality initialize user " + config.userId);
}

void AdQualitySdk::sendCustomMediationRevenue(const AdQualityRevenueReport& report) {
    // The stored report keeps the revenue; the trace line leaves it out.
    reports_.push_back(report);
    std::string line = "quality revenue ";
    line += report.adType == AdQualityAdType::Interstitial ? "interstitial" : "rewarded_video";
    line += " self_mediated";
    if (report.placement) line += " placement " + *report.placement;
    log_.write("ad", line);
}

} // namespace engine
