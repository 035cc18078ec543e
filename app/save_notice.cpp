/*
 * Shows a one-time panel when the preferences report a failed save, and takes it down by timeout
 * or tap. update builds the objects in the persistent scene and later runs the countdown, while
 * tap ends it early. Both share left_, which is above zero only while the note is up. Hiding
 * deactivates the objects and does not destroy them, so text checks for activity as well as
 * existence.
 */
#include "app/save_notice.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/json/json_doc.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"

namespace pondrage {

namespace {

// A surviving canvas above every screen, long enough on screen to read.
constexpr const char* kNoticeName = "SaveNotice";
constexpr int kNoticeSortOrder = 1000;
constexpr float kNoticeSeconds = 8.0f;

} // namespace

// Looked up by name on each call, so no pointer is kept between frames. Null until the note has
// been built.
engine::Object* SaveNotice::root() const {
    return engine_.persistentScene().find(kNoticeName);
}

std::string SaveNotice::text() const {
    const engine::Object* r = root();
    if (!r || !r->activeInHierarchy()) return {};
    const engine::Object* text = r->find("Panel/Text");
    const auto* label = text ? text->getComponent<engine::Label>() : nullptr;
    return label ? label->text() : std::string();
}

void SaveNotice::update(float realSeconds) {
    // told_ is tested first, so the preferences are no longer asked once the note has been shown.
    if (!told_ && engine_.service<engine::Prefs>()->lastSaveFailed()) {
        // The game plays on with its progress in memory; the player hears of it once, not at
        // every save that follows.
        told_ = true;
        left_ = kNoticeSeconds;
        const auto& file = engine_.service<engine::Prefs>()->path();
        engine::Scene& scene = engine_.persistentScene();
        engine::Object& r = scene.createObject(kNoticeName);
        r.addComponent<engine::Canvas>().sortOrder = kNoticeSortOrder;
        engine::Object& panel = scene.createObject("Panel", &r);
        auto& box = panel.addComponent<engine::RectTransform>();
        box.anchorMin = box.anchorMax = {0.5f, 0.0f, 0.0f};
        box.pivot = {0.5f, 0.0f, 0.0f};
        // Below the HUD's top row (time, count, pause), above the objective box.
        box.anchoredPosition = {0.0f, 100.0f, 0.0f};
        box.sizeDelta = {920.0f, 56.0f, 0.0f};
        auto& back = panel.addComponent<engine::Image>();
        back.sprite = "rounded";
        back.color.rgba = {0.1f, 0.05f, 0.05f, 0.85f};
        engine::Object& text = scene.createObject("Text", &panel);
        auto& margin = text.addComponent<engine::RectTransform>();
        margin.anchorMin = {0.0f, 0.0f, 0.0f};
        margin.anchorMax = {1.0f, 1.0f, 0.0f};
        // The anchors span the panel, so the negative sizes act as margins: 920 by 56 leaves 888
        // by 44 for the text.
        margin.sizeDelta = {-32.0f, -12.0f, 0.0f};
        auto& label = text.addComponent<engine::Label>();
        label.fontSize = 24.0f;
        label.color.rgba = {1.0f, 0.85f, 0.6f, 1.0f};
        label.setText("Progress could not be saved: " +
                      (file ? engine::content::printable(file->string())
                            : std::string("no preferences file")));
        // Leaves before the countdown, so the frame that builds the note does not use up any of
        // its 8 seconds.
        return;
    }
    // Covers both a note never shown and one already hidden, so the deactivation below runs once.
    if (left_ <= 0.0f) return;
    left_ -= realSeconds;
    if (left_ <= 0.0f)
        if (engine::Object* r = root()) r->setActive(false);
}

bool SaveNotice::tap(const engine::Vec2& p, const std::vector<engine::UiNode>& nodes) {
    if (left_ <= 0.0f) return false;
    // The parent is compared as well as the name, since other screens may have an object called
    // "Panel".
    for (const engine::UiNode& n : nodes)
        if (n.object->name() == "Panel" && n.object->parent() == root() && n.rect.contains(p)) {
            // Clearing the time makes later updates return early and lets further presses through
            // to the game.
            left_ = 0.0f;
            root()->setActive(false);
            return true;
        }
    return false;
}

} // namespace pondrage
