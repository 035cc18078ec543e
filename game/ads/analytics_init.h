#pragma once
// Readies the analytics SDK: asks it to check its dependencies and, once it reports them
// available, keeps its app handle and switches collection on.

#include "engine/core/component.h"
#include "engine/sdk/analytics.h"

#include <memory>

namespace game {

class AnalyticsInit : public engine::Component {
    ENGINE_COMPONENT(AnalyticsInit)
public:
    engine::AnalyticsApp app;

    void start() override;
    void onDestroy() override { *alive_ = false; }

    static void describe(engine::TypeBuilder<AnalyticsInit>&) {}

private:
    /// Shared with the pending answer, which must not touch a destroyed component.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace game
