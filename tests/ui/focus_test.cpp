// Keyboard and pad focus over the shown buttons: where it starts, where each step goes, what
// confirm and back press, and that it never lands beneath a panel.
#include "engine/ui/focus.h"
#include "engine/ui/modal.h"
#include "tests/support/param_name.h"
#include "ui_fixture.h"

using engine::Vec2;
using ui_test::centred;
using ui_test::Clicks;

namespace {

// A menu of three rows: Play alone on top, Levels and Shop side by side, Quit at the bottom.
class Focus : public ui_test::UiTest {
protected:
    // The panel is built last, so it is drawn above the menu, and is hidden at the end, so a test
    // starts on the bare menu and shows the panel itself when it needs one.
    void SetUp() override {
        engine.types().add<Clicks>();
        build([this](engine::Scene& s, engine::Object& canvas) {
            clicks = &canvas.addComponent<Clicks>();
            button(s, canvas, "Play", {0, -200});
            button(s, canvas, "Levels", {-200, 0});
            button(s, canvas, "Shop", {200, 0});
            button(s, canvas, "Quit", {0, 200});
            panel = &s.createObject("Panel", &canvas);
            centred(*panel, {0, 0}, {600, 400});
            panel->addComponent<engine::Image>();
            auto& m = panel->addComponent<engine::ModalPanel>();
            // Ok stands below Cancel, so reading order alone would choose Cancel. A ring on Ok
            // therefore proves that defaultButton decides.
            m.defaultButton = &button(s, *panel, "Ok", {0, 100});
            m.backButton = &button(s, *panel, "Cancel", {0, -100});
            panel->setActive(false);
        });
    }
    // bind() returns an empty string when it succeeds. The binding matters: a Button with nothing
    // bound does not count as something to press, as the "Unbound" one further down shows.
    engine::Object& button(engine::Scene& s, engine::Object& parent, const char* name, Vec2 at) {
        engine::Object& o = s.createObject(name, &parent);
        centred(o, at, {160, 60});
        o.addComponent<engine::Image>();
        EXPECT_EQ(o.addComponent<engine::Button>().bind(*clicks, "click"), "");
        return o;
    }
    // Asks shown(), which falls back to a starting button before any step is taken, where
    // focused() still gives null. "none" stands for no button, so a failed check prints a name
    // instead of reading through null.
    std::string ring() {
        const engine::Object* o = focus.shown(nodes());
        return o ? o->name() : "none";
    }
    // Takes the nodes afresh for the step, so a panel shown or hidden just before it counts.
    void step(Vec2 d) { focus.move(d, nodes()); }

    // Both point into the scene built in SetUp. The tests that build another scene leave them
    // alone.
    Clicks* clicks = nullptr;
    engine::Object* panel = nullptr;
    engine::UiFocus focus;
};

// One row of the table: steps taken in order from a focus that has not moved yet, so from Play,
// and the button the ring must end on.
struct Walk {
    const char* name;
    std::vector<Vec2> steps;
    const char* landsOn;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// beside the one Focus already has.
class FocusWalk : public Focus, public ::testing::WithParamInterface<Walk> {};

// Screen directions: y grows downwards, so up is negative.
const Vec2 kUp{0, -1}, kDown{0, 1}, kLeft{-1, 0}, kRight{1, 0};

} // namespace

TEST_F(Focus, StartsOnTheFirstButtonInReadingOrderAndStepsFromWhereTheRingIsSeen) {
    EXPECT_TRUE(engine::UiFocus::menuOnScreen(nodes()));
    EXPECT_EQ(ring(), "Play");
    // The ring is already seen on Play, yet no button has taken the focus; that happens with the
    // first step.
    EXPECT_EQ(focus.focused(nodes()), nullptr);
    EXPECT_EQ(focus.confirm(nodes()), "Canvas/Play") << "confirm presses what the ring shows";
    step(kDown);
    EXPECT_EQ(ring(), "Levels") << "the first step goes from the ring the player sees";
    EXPECT_EQ(focus.focused(nodes())->name(), "Levels");
    EXPECT_EQ(focus.confirm(nodes()), "Canvas/Levels");
    EXPECT_EQ(focus.back(nodes()), "") << "no panel: back is the device's back key";
}

TEST_P(FocusWalk, StepsGoToTheNearestButtonThatWay) {
    for (const Vec2& d : GetParam().steps)
        step(d);
    EXPECT_EQ(ring(), GetParam().landsOn);
}

// From Play at (0, -200), Levels and Shop at (-200, 0) and (200, 0) are equally far down, and the
// tie goes to Levels, the first in reading order. A step need not stay in its row or column: right
// from Play has no button beside it and takes Shop, the one button further right. With nothing
// that way, the ring stays put.
INSTANTIATE_TEST_SUITE_P(
    Walks, FocusWalk,
    ::testing::Values(Walk{"down from the top row", {kDown}, "Levels"},
                      Walk{"across the middle row", {kDown, kRight}, "Shop"},
                      Walk{"down to the bottom", {kDown, kDown}, "Quit"},
                      Walk{"nothing further up", {kUp}, "Play"},
                      Walk{"back up from the right", {kDown, kRight, kUp}, "Play"},
                      Walk{"past the edge stays", {kDown, kLeft, kLeft}, "Levels"},
                      Walk{"right from a lone top button to the row below", {kRight}, "Shop"}),
    [](const auto& info) { return test_support::paramName(info.param.name); });

TEST_F(Focus, APanelTakesTheFocusToItsDefaultAndKeepsItFromWhatIsBeneath) {
    step(kDown); // on Levels
    panel->setActive(true);
    EXPECT_EQ(ring(), "Ok") << "the button beneath is no longer to be pressed";
    EXPECT_EQ(focus.confirm(nodes()), "Canvas/Panel/Ok");
    EXPECT_EQ(focus.back(nodes()), "Canvas/Panel/Cancel");
    // Up goes from Ok to Cancel and down goes back; the repeated and sideways steps have nowhere
    // to go within the panel and must not slip out to the menu around it.
    for (const Vec2& d : {kUp, kUp, kLeft, kRight, kDown, kDown}) {
        step(d);
        const std::string at = ring();
        EXPECT_TRUE(at == "Ok" || at == "Cancel") << at;
    }
    panel->setActive(false);
    // The steps made inside the panel have not overwritten the place held in the menu.
    EXPECT_EQ(ring(), "Levels") << "the panel gone, the focus is back where the player left it";
}

TEST_F(Focus, APanelOpenedAgainStartsOnItsDefaultAndClosedGivesTheFocusBack) {
    // follow() comes after each change, so the focus learns of every opening and closing even when
    // no step is made in between.
    auto open = [&](bool on) {
        panel->setActive(on);
        focus.follow(nodes());
    };
    focus.follow(nodes());
    step(kDown); // on Levels
    open(true);
    EXPECT_EQ(ring(), "Ok");
    step(kUp);
    EXPECT_EQ(ring(), "Cancel");
    open(false);
    EXPECT_EQ(ring(), "Levels");
    open(true);
    EXPECT_EQ(ring(), "Ok") << "not where the ring stood the last time it was open";
    open(false);
    step(kRight);
    EXPECT_EQ(ring(), "Shop");
}

TEST_F(Focus, UnderABoxThatFadesThePlayOnlyConfirmAndBackGoToTheBox) {
    panel->getComponent<engine::ModalPanel>()->dimBeneath = true;
    panel->setActive(true);
    EXPECT_TRUE(engine::UiFocus::menuOnScreen(nodes()));
    // The box is a menu for confirm and back, but directions are not taken as focus steps while
    // the play shows faded behind it.
    EXPECT_FALSE(engine::UiFocus::stepsFocus(nodes()));
    EXPECT_EQ(focus.confirm(nodes()), "Canvas/Panel/Ok");
    // Kept in a variable because focusable() hands out pointers to nodes; those of a temporary
    // list would dangle inside the loop.
    const std::vector<engine::UiNode> shown = nodes();
    for (const engine::UiNode* n : engine::UiFocus::focusable(shown))
        EXPECT_TRUE(n->object->isDescendantOf(*panel)) << n->object->path() << " is faded beneath";
}

TEST_F(Focus, AScreenWithNothingToPressIsNoMenu) {
    build([](engine::Scene& s, engine::Object& canvas) {
        engine::Object& label = s.createObject("Title", &canvas);
        centred(label, {0, 0}, {400, 80});
        label.addComponent<engine::Image>();
        engine::Object& off = s.createObject("Unbound", &canvas);
        centred(off, {0, 200}, {160, 60});
        off.addComponent<engine::Image>();
        off.addComponent<engine::Button>();
    });
    EXPECT_FALSE(engine::UiFocus::menuOnScreen(nodes()));
    engine::UiFocus f;
    EXPECT_EQ(f.shown(nodes()), nullptr);
    EXPECT_EQ(f.confirm(nodes()), "");
}

TEST_F(Focus, AScreenWithAControlToDriveIsPlayNotAMenu) {
    build([](engine::Scene& s, engine::Object& canvas) {
        engine::Object& wheel = s.createObject("Wheel", &canvas);
        centred(wheel, {-400, 200}, {200, 200});
        wheel.addComponent<engine::SteeringWheel>();
    });
    EXPECT_FALSE(engine::UiFocus::menuOnScreen(nodes()));
}
