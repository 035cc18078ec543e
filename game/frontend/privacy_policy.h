#pragma once
// The privacy-consent panel and the cross-promotion buttons.
//
// Consent is the player's: with no stored answer the panel is shown and waits; accepting stores
// "privacy" = 1, declining stores 0, and a stored answer is respected on later starts without
// asking again. The ad SDK is told the answer (no consent: no personalised ads).

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class Object;
} // namespace engine

namespace game {

class PrivacyPolicy : public engine::Component {
    ENGINE_COMPONENT(PrivacyPolicy)
public:
    engine::Object* privacyPanel = nullptr;
    std::string privacyLink;

    /// Stored under "privacy" when the player declines.
    static constexpr int kDeclined = 0;
    static constexpr int kAccepted = 1;

    void start() override;

    void acceptPolicy();
    void declinePolicy();
    void togglePrivacyPanel(bool val);
    void visitWebsite();
    void banner();

    static void describe(engine::TypeBuilder<PrivacyPolicy>& t);

private:
    void answer(int choice);
};

/// A row of buttons that open other apps' store pages.
class Marketing : public engine::Component {
    ENGINE_COMPONENT(Marketing)
public:
    std::vector<engine::Button*> buttons;
    std::vector<std::string> icons;
    /// Package identifiers: entry 0 for button value 1, 1 for 2, 2 for 3.
    std::vector<std::string> links;

    void start() override;
    void marketingLink(int val);

    static void describe(engine::TypeBuilder<Marketing>& t);
};

} // namespace game
