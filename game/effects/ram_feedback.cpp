#include "game/effects/ram_feedback.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "engine/render/draw_list.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/objectives/barrel_hit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game {

// ---------------------------------------------------------------- the camera's shake

void CameraShake::describe(engine::TypeBuilder<CameraShake>& t) {
    t.field("maxOffset", &CameraShake::maxOffset)
        .field("maxAngle", &CameraShake::maxAngle)
        .field("decay", &CameraShake::decay)
        .field("halfDistance", &CameraShake::halfDistance);
}

void CameraShake::awake() {
    camera_ = object().getComponent<engine::Camera>();
    jolts_ = engine().events().subscribe<CameraJolt>([this](const CameraJolt& j) { jolt(j); });
}

void CameraShake::onDestroy() {
    jolts_.cancel();
    camera_ = nullptr;
}

void CameraShake::jolt(const CameraJolt& j) {
    const float d = glm::length(j.at - object().position());
    const float reach = halfDistance / (halfDistance + d);
    trauma_ = std::clamp(trauma_ + j.strength * reach, 0.0f, 1.0f);
}

void CameraShake::update() {
    if (!camera_) return;
    const float dt = engine().time().unscaledDeltaTime;
    clock_ += dt;
    trauma_ = std::max(0.0f, trauma_ - dt / std::max(decay, 0.01f));
    // Squared, so small jolts stay small; a few unrelated waves, so it shudders rather than
    // sways. Never random: the same run shakes the same way.
    const float a = trauma_ * trauma_;
    // Still, as the camera is most of the time: no waves to work out (eight sines a frame).
    if (a == 0.0f) {
        camera_->shakeOffset = engine::Vec3(0.0f);
        camera_->shakeAngles = engine::Vec3(0.0f);
        return;
    }
    const float t = clock_;
    camera_->shakeOffset = engine::Vec3(std::sin(t * 47.0f) + 0.5f * std::sin(t * 83.0f),
                                        std::sin(t * 59.0f + 1.3f) + 0.5f * std::sin(t * 97.0f),
                                        0.5f * std::sin(t * 71.0f + 0.7f)) *
                           (a * maxOffset / 1.5f);
    camera_->shakeAngles = engine::Vec3(std::sin(t * 53.0f + 2.1f), std::sin(t * 41.0f + 0.4f),
                                        std::sin(t * 67.0f + 1.7f)) *
                           (a * maxAngle);
}

// ---------------------------------------------------------------- "1 / 3" over the target

void HitPopup::describe(engine::TypeBuilder<HitPopup>& t) {
    t.field("label", &HitPopup::label)
        .field("view", &HitPopup::view)
        .field("seconds", &HitPopup::seconds)
        .field("height", &HitPopup::height);
}

void HitPopup::show(const engine::Object& target, const std::string& text) {
    if (!label) return;
    target_ = &target;
    left_ = seconds;
    label->setText(text);
    place();
}

void HitPopup::lateUpdate() {
    if (left_ <= 0.0f) return;
    left_ -= engine().time().unscaledDeltaTime;
    if (left_ <= 0.0f) {
        if (label) label->object().setActive(false);
        target_ = nullptr;
        return;
    }
    place();
}

void HitPopup::place() {
    if (!label) return;
    const engine::Camera* camera = view ? view->getComponent<engine::Camera>() : nullptr;
    auto* rect = label->object().getComponent<engine::RectTransform>();
    if (!camera || !rect || !target_) return;
    engine::ViewSetup v;
    v.position = view->position();
    v.rotation = view->rotation();
    v.fieldOfView = camera->fieldOfView;
    v.nearPlane = camera->nearClipPlane;
    v.farPlane = camera->farClipPlane;
    // The HUD is laid out for 16:9; on other shapes the label sits a little off, never lost.
    const glm::vec4 clip = engine::viewProjection(v, 16.0f / 9.0f) *
                           glm::vec4(target_->position() + engine::Vec3(0.0f, height, 0.0f), 1.0f);
    const bool inFront = clip.w > 0.0f;
    label->object().setActive(inFront);
    if (!inFront) return;
    const float u = std::clamp(clip.x / clip.w * 0.5f + 0.5f, 0.05f, 0.95f);
    const float w = std::clamp(0.5f - clip.y / clip.w * 0.5f, 0.08f, 0.92f);
    // It rises a little as it fades out.
    const float rise = 30.0f * (1.0f - std::max(left_, 0.0f) / std::max(seconds, 0.01f));
    rect->anchorMin = rect->anchorMax = engine::Vec3(u, w, 0.0f);
    rect->anchoredPosition = engine::Vec3(0.0f, -rise, 0.0f);
}

// ---------------------------------------------------------------- every ram

void RamFeedback::describe(engine::TypeBuilder<RamFeedback>& t) {
    t.field("impact", &RamFeedback::impact)
        .field("quietSpeed", &RamFeedback::quietSpeed)
        .field("fullSpeed", &RamFeedback::fullSpeed)
        .field("dentedMaterials", &RamFeedback::dentedMaterials)
        .field("smoke", &RamFeedback::smoke)
        .field("popup", &RamFeedback::popup);
}

void RamFeedback::awake() {
    target_ = object().getComponent<barrelHit>();
}

void RamFeedback::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.other || !collision.other->compareTag("Player")) return;
    // What the target's own handler (before this one on the object) just counted.
    const int hits = target_ ? target_->totalCount : 0;
    const bool barrelCounted = target_ && target_->oneTimeCheck && !barrelCounted_;
    if (target_) barrelCounted_ = target_->oneTimeCheck;
    const bool counted = barrelCounted || hits != shownHits_;
    const float speed = glm::length(collision.relativeVelocity);
    // Every counted hit is heard, however gently it came; other bumps only when they are rams.
    if (impact && (counted || speed > quietSpeed)) {
        const float share =
            std::clamp((speed - quietSpeed) / std::max(fullSpeed - quietSpeed, 0.1f), 0.0f, 1.0f);
        // The gentlest ram still heard, the hardest at the sound's full level.
        impact->volume = 0.35f + 0.65f * share;
        impact->play();
        engine().events().publish(CameraJolt{object().position(), 0.25f + 0.35f * share});
    }
    if (hits == shownHits_) return;
    // Cars and containers: what their counted hits did to them.
    shownHits_ = hits;
    if (hits == 1 && !dentedMaterials.empty())
        if (auto* mesh = object().getComponent<engine::MeshRenderer>())
            mesh->setMaterials(std::move(dentedMaterials)); // dented once: the list moves over
    if (hits == 2 && smoke) smoke->setActive(true);
    if (popup)
        popup->show(object(),
                    std::to_string(hits) + " / " + std::to_string(barrelHit::kHitsToBreak));
}

void RamFeedback::update() {
    if (exploded_ || !target_) return;
    const engine::Object* effect = target_->barrelBoom ? target_->barrelBoom : target_->carBoom;
    if (!effect || !effect->activeSelf()) return;
    exploded_ = true;
    engine().events().publish(CameraJolt{object().position(), 1.0f});
}

} // namespace game
