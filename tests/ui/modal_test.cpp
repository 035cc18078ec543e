// One panel at a time: a shown modal panel hides (or fades) what is drawn beneath it and keeps
// every pointer and key from it, whatever the panels' sizes; the topmost one rules.
#include "engine/ui/modal.h"
#include "ui_fixture.h"

using engine::Vec2;
using ui_test::centred;
using ui_test::Clicks;

namespace {

class Modal : public ui_test::UiTest {
protected:
    void SetUp() override {
        engine.types().add<Clicks>();
        build([this](engine::Scene& s, engine::Object& canvas) {
            clicks = &canvas.addComponent<Clicks>();
            hud = &button(s, canvas, "Pause", {560, -300});
            // A small panel, as the rate-us box would be over a full-screen one.
            complete = &panel(s, canvas, "Complete", {1280, 720});
            button(s, *complete, "MainMenu", {0, 130});
            rate = &panel(s, canvas, "Rate", {500, 300});
            button(s, *rate, "Later", {0, 30});
            notice = &s.createObject("Notice", &canvas);
            centred(*notice, {0, 320}, {400, 60});
            notice->addComponent<engine::Label>().setText("Free mode unlocked!");
            complete->setActive(false);
            rate->setActive(false);
        });
    }

    engine::Object& panel(engine::Scene& s, engine::Object& parent, const char* name, Vec2 size) {
        engine::Object& o = s.createObject(name, &parent);
        centred(o, {0, 0}, size);
        o.addComponent<engine::Image>();
        o.addComponent<engine::ModalPanel>();
        return o;
    }
    engine::Object& button(engine::Scene& s, engine::Object& parent, const char* name, Vec2 at) {
        engine::Object& o = s.createObject(name, &parent);
        centred(o, at, {200, 60});
        o.addComponent<engine::Image>();
        auto& b = o.addComponent<engine::Button>();
        EXPECT_EQ(b.bind(*clicks, "click"), "");
        return o;
    }
    /// Laid out, and so drawn: "dimmed" when faded.
    std::string seen(const std::string& path) {
        for (const auto& n : nodes())
            if (n.object->path() == path) return n.dimmed ? "dimmed" : "shown";
        return "hidden";
    }
    void clickAt(Vec2 p) {
        down(p);
        up(p);
    }

    Clicks* clicks = nullptr;
    engine::Object* hud = nullptr;
    engine::Object* complete = nullptr;
    engine::Object* rate = nullptr;
    engine::Object* notice = nullptr;
};

} // namespace

TEST_F(Modal, WithoutAPanelEverythingIsShownAndPressable) {
    EXPECT_EQ(seen("Canvas/Pause"), "shown");
    EXPECT_TRUE(engine::reachable(engine, *hud));
    clickAt(rectOf("Canvas/Pause").center());
    EXPECT_EQ(clicks->count, 1);
}

TEST_F(Modal, TheTopmostPanelHidesWhatIsBeneathEvenOutsideItsOwnArea) {
    const Vec2 mainMenu = [&] {
        complete->setActive(true);
        return rectOf("Canvas/Complete/MainMenu").center();
    }();
    rate->setActive(true);
    // The small rate box lies over the full-screen complete panel: none of that panel shows, not
    // even its button well outside the box, nor the HUD.
    EXPECT_EQ(seen("Canvas/Complete"), "hidden");
    EXPECT_EQ(seen("Canvas/Complete/MainMenu"), "hidden");
    EXPECT_EQ(seen("Canvas/Pause"), "hidden");
    EXPECT_EQ(seen("Canvas/Rate/Later"), "shown");
    EXPECT_EQ(seen("Canvas/Notice"), "shown") << "drawn after the panel: above it";
    clickAt(mainMenu);
    clickAt(rectOf("Canvas/Rate").min + Vec2(2, 2)); // the box's own edge takes the click
    EXPECT_EQ(clicks->count, 0);
    EXPECT_FALSE(engine::reachable(engine, *engine.findObject("Canvas/Complete/MainMenu")));
    EXPECT_FALSE(engine::reachable(engine, *hud));
    EXPECT_TRUE(engine::reachable(engine, *engine.findObject("Canvas/Rate/Later")));
    clickAt(rectOf("Canvas/Rate/Later").center());
    EXPECT_EQ(clicks->count, 1);
    // Gone, the panel beneath is the one that rules.
    rate->setActive(false);
    EXPECT_EQ(seen("Canvas/Complete/MainMenu"), "shown");
    EXPECT_TRUE(engine::reachable(engine, *engine.findObject("Canvas/Complete/MainMenu")));
    EXPECT_FALSE(engine::reachable(engine, *hud));
}

TEST_F(Modal, ADimmingPanelFadesWhatIsBeneathAndStillKeepsItFromInput) {
    rate->getComponent<engine::ModalPanel>()->dimBeneath = true;
    rate->setActive(true);
    EXPECT_EQ(seen("Canvas/Pause"), "dimmed");
    EXPECT_FALSE(engine::reachable(engine, *hud));
    clickAt(rectOf("Canvas/Pause").center());
    EXPECT_EQ(clicks->count, 0);
    EXPECT_EQ(seen("Canvas/Rate/Later"), "shown");
}

TEST_F(Modal, AHeldButtonIsLetGoWhenAPanelComesOverIt) {
    auto& b = *hud->getComponent<engine::Button>();
    ASSERT_EQ(b.bind(*clicks, "lift", {}, engine::ButtonEvent::PointerUp), "");
    rate->getComponent<engine::ModalPanel>()->dimBeneath = true;
    down(rectOf("Canvas/Pause").center());
    EXPECT_TRUE(b.held());
    rate->setActive(true);
    router.update(1.0f / 60.0f, nodes());
    EXPECT_FALSE(b.held());
    EXPECT_EQ(clicks->lifts, 1);
}
