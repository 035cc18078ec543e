/*
 * Keeps a copy of each ad revenue record and traces it as one log line.
 */
#include "engine/sdk/attribution.h"

#include "engine/base/log.h"

#include <cstdio>

namespace engine {

void AttributionSdk::trackAdRevenue(const AdRevenueRecord& record) {
    records_.push_back(record);
    std::string amount = "unknown";
    if (record.revenue) {
        char buf[48];
        // %g gives at most six significant digits, so 0.0123456789 is traced as 0.0123457; the
        // stored record keeps the full value.
        std::snprintf(buf, sizeof buf, "%g", *record.revenue);
        amount = buf;
    }
    log_.write("ad", "attribution revenue " + amount + " " + record.currency +
                         " source=" + record.source + " network=" + record.adNetwork +
                         " unit=" + record.adUnit + " placement=" + record.placement);
}

} // namespace engine
