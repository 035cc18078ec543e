#pragma once
// Stand-in for the ad-quality monitoring SDK: started with the application key (and later with a
// configuration carrying the user id), it takes custom mediation revenue reports. Every call is
// traced on the "ad" channel ("quality initialize", "quality revenue interstitial"); the key is
// never written anywhere.

#include "engine/core/subsystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

/// What the ad-quality SDK is started with the second time.
struct AdQualityConfig {
    std::string userId;
};

enum class AdQualityMediation { SelfMediated };
enum class AdQualityAdType { Interstitial, RewardedVideo };

/// One custom mediation revenue report; unset parts stay unset.
struct AdQualityRevenueReport {
    AdQualityMediation mediation = AdQualityMediation::SelfMediated;
    AdQualityAdType adType = AdQualityAdType::Interstitial;
    std::optional<std::string> placement;
    std::optional<double> revenue;
};

class AdQualitySdk : public Subsystem {
public:
    explicit AdQualitySdk(Log& log) : log_(log) {}

    /// An empty key is refused with an error line.
    void initialize(std::string_view appKey);
    void initialize(std::string_view appKey, const AdQualityConfig& config);
    void sendCustomMediationRevenue(const AdQualityRevenueReport& report);

    int initializeCount() const { return initializeCount_; }
    const std::optional<AdQualityConfig>& config() const { return config_; }
    const std::vector<AdQualityRevenueReport>& reports() const { return reports_; }

private:
    Log& log_;
    int initializeCount_ = 0;
    std::optional<AdQualityConfig> config_;
    std::vector<AdQualityRevenueReport> reports_;
};

} // namespace engine
