#pragma once
// A destination zone of a garbage run: the goose stays inside until the progress ring fills,
// then the zone switches itself off and, 1.3 s later, plays the level's next stage.
//
// "basket" zones are collection points (startGarbageScene), "box" zones dump points
// (endScene). What a stage does depends on the level; multi-stage levels keep their progress in
// the shared objective flags. The ring is the controller's radialProgressBar, its fill the
// image on loadingBar. Pending stage calls run on the switched-off zone.

#include "engine/core/component.h"

namespace engine {
class Object;
class Image;
} // namespace engine

namespace game {

class GamePlayManager;

class DestinationPoint : public engine::Component {
    ENGINE_COMPONENT(DestinationPoint)
public:
    GamePlayManager* gpm = nullptr;
    /// The zone (or other content) switched on when this zone's stage hands over.
    engine::Object* nextDestination = nullptr;
    engine::Object* objHide = nullptr;   ///< kept for scenes that wire it; not read
    engine::Object* explosion = nullptr; ///< kept for scenes that wire it; not read
    bool updateCheck = false;
    bool oneTimeCheck = false;
    bool twoTimeCheck = false;
    /// Set by the first Complete: a zone completes the level once.
    bool completeTimeCheck = false;

    /// Fill per second of game time for each "Player" collider inside: full in 10 s.
    static constexpr float kFillRate = 0.1f;
    static constexpr float kFullSlack = 1e-4f;
    static constexpr float kStageDelay = 1.3f;
    static constexpr float kHandBackDelay = 5.5f;
    static constexpr float kSecondCompleteDelay = 6.0f;
    static constexpr float kComplete2Period = 9.0f;

    void onTriggerEnter(engine::Object& other) override;
    void onTriggerStay(engine::Object& other) override;
    void onTriggerExit(engine::Object& other) override;

    // Reached as delayed calls by name.
    void startGarbageScene();
    void endScene();
    void returnToGame();
    void Complete();

    // Entry points for the scripted scenes of the content.
    void startFade();
    void endFade();
    void Complete2();
    void cc();
    void Fail();

    static void describe(engine::TypeBuilder<DestinationPoint>& t);

private:
    void dwell(std::string_view kind, const engine::Object& other, const char* stage);
    engine::Image* fillImage() const;
    void setFill(float value) const;
    void hideRing() const;
    /// Deactivates mainCanvas and the ring, and empties the ring.
    void hidingStep() const;
    /// Deactivates mainCanvas, then the controller's player object.
    void hideBoth() const;
    void openNext(const char* stage) const;
    void showText(const char* text) const;
    bool hasGpm(const char* what) const;
};

} // namespace game
