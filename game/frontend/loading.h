#pragma once
// The loading screen of the first scene, and two small helpers of the screens.
//
// The loading screen waits for the ad manager: offline at once, online once the ad SDK is ready
// (or the ad manager's time-out has passed), the ad manager calls StartWithoutOpenAd, and the
// main menu follows 3 s later.

#include "engine/core/object.h"

namespace engine {
class Object;
}

namespace game {

class Loading : public engine::Component {
    ENGINE_COMPONENT(Loading)
public:
    static constexpr float kMenuDelay = 3.0f;
    static constexpr float kOpenAdDelay = 8.0f;
    static constexpr float kOpenAdMenuDelay = 10.0f;

    void StartWithoutOpenAd();
    void StartOpenAd();
    void ShowOpenAd();
    void ChangeScene();

    static void describe(engine::TypeBuilder<Loading>& t);
};

/// The loading screen's ring. It drives nothing: the fields are for the screen's layout.
class RadialLoadingBar : public engine::Component {
    ENGINE_COMPONENT(RadialLoadingBar)
public:
    engine::Object* loadingBar = nullptr;
    float currentAmount = 0.0f;
    float speed = 0.0f;

    static void describe(engine::TypeBuilder<RadialLoadingBar>& t) {
        t.field("loadingBar", &RadialLoadingBar::loadingBar)
            .field("currentAmount", &RadialLoadingBar::currentAmount)
            .field("speed", &RadialLoadingBar::speed);
    }
};

/// Notes in the log when the panel it sits on is shown or hidden.
class MyTest : public engine::Component {
    ENGINE_COMPONENT(MyTest)
public:
    void onEnable() override { log("Screen Enabled"); }
    void onDisable() override { log("Screen Disabled"); }

    static void describe(engine::TypeBuilder<MyTest>&) {}
};

} // namespace game
