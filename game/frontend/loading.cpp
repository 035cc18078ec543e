/*
 * Leads from the loading screen to the main menu by timed calls: one start path waits 3 s, the
 * other calls ShowOpenAd at 8 s and changes scene at 10 s.
 */
#include "game/frontend/loading.h"

#include "engine/core/engine.h"

namespace game {

void Loading::describe(engine::TypeBuilder<Loading>& t) {
    t.op("StartWithoutOpenAd", &Loading::StartWithoutOpenAd)
        .op("StartOpenAd", &Loading::StartOpenAd)
        .op("ShowOpenAd", &Loading::ShowOpenAd)
        .op("ChangeScene", &Loading::ChangeScene);
}

void Loading::StartWithoutOpenAd() {
    invoke("ChangeScene", kMenuDelay);
}

void Loading::StartOpenAd() {
    invoke("ShowOpenAd", kOpenAdDelay);
    invoke("ChangeScene", kOpenAdMenuDelay);
}

void Loading::ShowOpenAd() {
    // The game has no open ad.
}

void Loading::ChangeScene() {
    engine().loadScene("MainMenu");
}

} // namespace game
