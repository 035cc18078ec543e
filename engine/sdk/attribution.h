#pragma once
// Stand-in for the attribution SDK: records ad revenue. Each record is traced on the "ad"
// channel: "attribution revenue 0.01 USD source=ironsource network=simulated unit=interstitial
// placement=Level_Complete".

#include "engine/core/subsystem.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

class Log;

struct AdRevenueRecord {
    std::string source;
    std::optional<double> revenue;
    std::string currency;
    std::string adNetwork;
    std::string adUnit;
    std::string placement;
};

class AttributionSdk : public Subsystem {
public:
    /// The source name this SDK gives the ad-mediation SDK's revenue.
    static constexpr const char* kMediationSource = "ironsource";

    explicit AttributionSdk(Log& log) : log_(log) {}

    void trackAdRevenue(const AdRevenueRecord& record);
    const std::vector<AdRevenueRecord>& records() const { return records_; }

private:
    Log& log_;
    std::vector<AdRevenueRecord> records_;
};

} // namespace engine
