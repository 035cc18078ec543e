/*
 * Asks for privacy consent, and separately dresses and serves a row of promotion buttons.
 * GC::policyPanelOn tells other screens where consent stands: the code sets it to true when the
 * panel is hidden and to false when it is shown.
 */
#include "game/frontend/privacy_policy.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/ads/olvo_ad_handler.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

namespace game {

using GC = GameConstants;

// ---------------------------------------------------------------- consent

void PrivacyPolicy::describe(engine::TypeBuilder<PrivacyPolicy>& t) {
    t.required("privacyPanel", &PrivacyPolicy::privacyPanel)
        .required("privacyLink", &PrivacyPolicy::privacyLink);
    t.op("acceptPolicy", &PrivacyPolicy::acceptPolicy)
        .op("declinePolicy", &PrivacyPolicy::declinePolicy)
        .op("togglePrivacyPanel", &PrivacyPolicy::togglePrivacyPanel)
        .op("visitWebsite", &PrivacyPolicy::visitWebsite)
        .op("banner", &PrivacyPolicy::banner);
}

void PrivacyPolicy::start() {
    // The key's presence is tested, not its value, so a stored 0 from declining also counts as an
    // answer.
    if (engine().service<engine::Prefs>()->hasKey(GC::privacy)) {
        // Answered on an earlier start: not asked again.
        setActive(privacyPanel, false);
        GC::policyPanelOn = true;
        return;
    }
    setActive(privacyPanel, true);
    GC::policyPanelOn = false;
}

// Both buttons end here. The choice is saved at once, and the SDK receives true for 1 and false
// for 0.
void PrivacyPolicy::answer(int choice) {
    setActive(privacyPanel, false);
    GC::policyPanelOn = true;
    engine().service<engine::Prefs>()->setInt(GC::privacy, choice);
    engine().service<engine::Prefs>()->save();
    OlvoAdHandler::initializeSDK(choice == kAccepted);
}

void PrivacyPolicy::acceptPolicy() {
    answer(kAccepted);
}

void PrivacyPolicy::declinePolicy() {
    answer(kDeclined);
}

// Stores nothing: with no answer on record, hiding the panel this way means start() asks again on
// the next launch.
void PrivacyPolicy::togglePrivacyPanel(bool val) {
    setActive(privacyPanel, val);
    GC::policyPanelOn = !val;
}

void PrivacyPolicy::visitWebsite() {
    engine().platform().openUrl(privacyLink);
}

void PrivacyPolicy::banner() {
    OlvoAdHandler::showBanner(engine());
}

// ---------------------------------------------------------------- cross-promotion

void Marketing::describe(engine::TypeBuilder<Marketing>& t) {
    t.required("buttons", &Marketing::buttons)
        .required("icons", &Marketing::icons)
        .required("links", &Marketing::links);
    t.op("marketingLink", &Marketing::marketingLink);
}

void Marketing::start() {
    log("asdf");
    // The shorter list sets the limit: 4 buttons and 3 icons dress at most three buttons.
    for (std::size_t i = 0; i < icons.size() && i < buttons.size(); ++i) {
        log(std::to_string(i));
        if (!buttons[i]) continue;
        if (auto* image = buttons[i]->object().getComponent<engine::Image>())
            image->sprite = icons[i];
    }
}

void Marketing::marketingLink(int val) {
    // Button values start at 1, so value 2 opens links[1]. Testing for values below 1 first keeps
    // a negative number from reaching the unsigned cast.
    if (val < 1 || val > 3 || static_cast<std::size_t>(val) > links.size()) {
        log("MarketingLink Default");
        return;
    }
    engine().platform().openUrl(
        makeRateUsLink(GC::store, links[static_cast<std::size_t>(val - 1)]));
}

} // namespace game
