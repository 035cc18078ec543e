// Mouse and touch on the canvas: which widget takes the pointer, when a button counts as
// pressed, and the on-screen wheel, joystick and pedals.
#include "engine/ui/painter.h"
#include "ui_fixture.h"

using engine::Vec2;
using ui_test::Clicks;
using ui_test::UiTest;

namespace {

// A button in the middle of the screen, with two things that could come between it and the
// pointer: its own caption, and a panel that each test starts without.
class Buttons : public UiTest {
protected:
    Clicks* clicks = nullptr;
    engine::Button* ok = nullptr;
    engine::Object* panel = nullptr;
    // The middle of a 1280 x 720 screen at scale 1. The button covers x 540 to 740 and y 320 to
    // 400, so points such as (20, 20) are well off it.
    const Vec2 okCentre{640, 360};

    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            clicks = &s.createObject("Manager").addComponent<Clicks>();
            engine::Object& hud = s.createObject("Ok", &canvas);
            ui_test::centred(hud, {0, 0}, {200, 80});
            hud.addComponent<engine::Image>();
            ok = &hud.addComponent<engine::Button>();
            EXPECT_EQ(ok->bind(*clicks, "click"), "");
            // The caption covers the button: clicks on it go to the button.
            engine::Object& caption = s.createObject("Caption", &hud);
            caption.addComponent<engine::Label>().setText("OK");
            // A panel over the whole screen, hidden until a test shows it.
            panel = &s.createObject("Panel", &canvas);
            // With no placement of its own the panel fills the canvas, and being made after the
            // button it lies above it. The Image is what catches the pointer.
            panel->addComponent<engine::Image>();
            panel->setActive(false);
        });
    }
};

} // namespace

TEST_F(Buttons, UpOverTheSameButtonPressesItOnce) {
    down(okCentre);
    EXPECT_TRUE(router.isPressed(ok->object()));
    EXPECT_EQ(clicks->count, 0) << "nothing happens on the way down";
    // 30 across and 10 down is still within the button's half size of 100 by 40: the release has
    // to be on the same button, not on the same point.
    up(okCentre + Vec2(30, 10));
    EXPECT_EQ(clicks->count, 1);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"press Canvas/Ok"}));
    EXPECT_FALSE(router.isPressed(ok->object()));
}

// Leaving the button suspends the press and coming back restores it. Where the pointer is at the
// release decides, so the last move off the button is what cancels the click.
TEST_F(Buttons, DraggingOffBeforeLettingGoCancelsThePress) {
    down(okCentre);
    move({20, 20});
    EXPECT_FALSE(router.isPressed(ok->object())) << "drawn raised while the pointer is off it";
    move(okCentre);
    EXPECT_TRUE(router.isPressed(ok->object()));
    move({20, 20});
    up({20, 20});
    EXPECT_EQ(clicks->count, 0);
    EXPECT_TRUE(sink.lines.empty());
}

// The panel has an Image and no Button, yet the click ends there instead of falling through.
TEST_F(Buttons, APanelAboveKeepsClicksFromTheButtonBeneath) {
    panel->setActive(true);
    down(okCentre);
    up(okCentre);
    EXPECT_EQ(clicks->count, 0);
    // An image told not to catch the pointer lets it through.
    panel->getComponent<engine::Image>()->raycastTarget = false;
    // A whole new press is needed, since the first one began and ended on the panel.
    down(okCentre);
    up(okCentre);
    EXPECT_EQ(clicks->count, 1);
}

// Interactable is turned off before the press, so the button neither looks pressed nor runs its
// binding.
TEST_F(Buttons, ADisabledButtonTakesThePointerButDoesNothing) {
    ok->interactable = false;
    down(okCentre);
    EXPECT_FALSE(router.isPressed(ok->object()));
    up(okCentre);
    EXPECT_EQ(clicks->count, 0);
}

TEST_F(Buttons, AButtonHiddenWhileHeldIsNotPressedWhenShownAgain) {
    down(okCentre);
    ok->object().setActive(false);
    // In this frame the router finds the held button gone and drops the press. The release that
    // follows has nothing to complete, although the button is back under the pointer.
    router.update(1.0f / 60.0f, nodes());
    ok->object().setActive(true);
    up(okCentre);
    EXPECT_EQ(clicks->count, 0);
}

// The second argument tells the fingers apart. Finger 2 lifts while finger 1 still holds the
// button, and must neither complete that press nor cancel it.
TEST_F(Buttons, TwoFingersEachPressTheirOwnWay) {
    down(okCentre, 1);
    down({10, 10}, 2); // on nothing
    up({10, 10}, 2);
    EXPECT_EQ(clicks->count, 0);
    up(okCentre, 1);
    EXPECT_EQ(clicks->count, 1);
}

// SetUp's ordinary click binding is still there beside these two. The finger lifts away from the
// button, so the sink gets no "press" line, but PointerUp runs all the same: an action begun on
// the way down must not be left running.
TEST_F(Buttons, AHeldControlActsOnTheWayDownAndEndsWhereverTheFingerLifts) {
    engine::Object& howl = *engine.findObject("Canvas/Ok");
    engine::Button& b = *howl.getComponent<engine::Button>();
    ASSERT_EQ(b.bind(*clicks, "click", {}, engine::ButtonEvent::PointerDown), "");
    ASSERT_EQ(b.bind(*clicks, "lift", {}, engine::ButtonEvent::PointerUp), "");
    down(okCentre);
    EXPECT_EQ(clicks->count, 1) << "down runs at once";
    move({10, 10});
    up({10, 10});
    EXPECT_EQ(clicks->lifts, 1) << "lifted off the button, the action still ends";
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"down Canvas/Ok", "up Canvas/Ok"}));
}

// The hidden button gets its PointerUp from the router's next update instead of from the finger.
// The finger's own release comes later and must not end the action twice.
TEST_F(Buttons, AHeldControlHiddenUnderTheFingerEnds) {
    engine::Button& b = *engine.findObject("Canvas/Ok")->getComponent<engine::Button>();
    ASSERT_EQ(b.bind(*clicks, "lift", {}, engine::ButtonEvent::PointerUp), "");
    down(okCentre);
    b.object().setActive(false);
    router.update(1.0f / 60.0f, nodes());
    EXPECT_EQ(clicks->lifts, 1);
    up(okCentre);
    EXPECT_EQ(clicks->lifts, 1) << "once";
}

namespace {

// The three on-screen controls side by side. The wheel alone has a picture, which the tests that
// count or look up drawn quads rely on.
class Controls : public UiTest {
protected:
    engine::SteeringWheel* wheel = nullptr;
    engine::Joystick* stick = nullptr;
    engine::OnScreenButton* gas = nullptr;
    Vec2 wheelCentre, stickCentre, gasCentre;

    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            engine::Object& w = s.createObject("Wheel", &canvas);
            ui_test::centred(w, {-400, 100}, {280, 280});
            w.addComponent<engine::Image>().sprite = "wheel";
            wheel = &w.addComponent<engine::SteeringWheel>();
            engine::Object& j = s.createObject("Joystick", &canvas);
            ui_test::centred(j, {0, 100}, {200, 200});
            stick = &j.addComponent<engine::Joystick>();
            engine::Object& g = s.createObject("Gas", &canvas);
            ui_test::centred(g, {450, 150}, {130, 200});
            gas = &g.addComponent<engine::OnScreenButton>();
            // The name the pedal holds and releases in the sink, and the key under which other
            // devices press the same control.
            gas->button = "Gas";
        });
        // Read back from the layout after the build, so moving a widget in SetUp moves the points
        // the tests touch.
        wheelCentre = rectOf("Canvas/Wheel").center();
        stickCentre = rectOf("Canvas/Joystick").center();
        gasCentre = rectOf("Canvas/Gas").center();
    }
    /// A point on a circle round `c`, `deg` clockwise from straight up.
    static Vec2 around(Vec2 c, float deg, float r = 120.0f) {
        // y grows downwards, hence the minus before the cosine: 0 degrees is above the centre and
        // 90 to its right. The default radius of 120 lies inside the wheel's own 140.
        const float a = glm::radians(deg);
        return c + Vec2(std::sin(a), -std::cos(a)) * r;
    }
    // Lets time pass for the controls; the wheel needs it to spring back.
    void tick(float seconds) { router.update(seconds, nodes()); }
};

} // namespace

// The turn is the difference between pointer angles: from -90 to -45 is 45 degrees, a quarter of
// the 180 degree limit, so 0.25 is sent. Going back to -90 undoes it, and on to -135 gives -0.25.
TEST_F(Controls, WheelTurnsByTheDragNotToWhereItWasGrabbed) {
    down(around(wheelCentre, -90)); // grabbed on the left of the rim
    EXPECT_FLOAT_EQ(wheel->angle(), 0.0f) << "grabbing does not turn it";
    move(around(wheelCentre, -45));
    EXPECT_NEAR(wheel->angle(), 45.0f, 1e-3);
    EXPECT_NEAR(sink.axisValues("SteeringWheel").back(), 0.25f, 1e-4);
    move(around(wheelCentre, -90));
    move(around(wheelCentre, -135));
    EXPECT_NEAR(wheel->value(), -0.25f, 1e-4) << "and back the other way past straight";
}

TEST_F(Controls, WheelStopsAtItsLimitAndDoesNotFlipAcrossTheBottom) {
    down(around(wheelCentre, 0));
    // Small steps, so that each move is a clear short turn even where the pointer's angle wraps
    // round at the bottom.
    for (float deg = 10; deg <= 400; deg += 10)
        move(around(wheelCentre, deg));
    EXPECT_FLOAT_EQ(wheel->angle(), 180.0f);
    EXPECT_FLOAT_EQ(sink.axisValues("SteeringWheel").back(), 1.0f);
    // Turning back from past the limit starts from the limit at once.
    move(around(wheelCentre, 390));
    // The 220 degrees dragged beyond the limit are not stored up. Going from 400 to 390 takes 10
    // off the 180 at once.
    EXPECT_NEAR(wheel->angle(), 170.0f, 1e-3);
}

// A tenth of a second takes 40 off the 90 degrees and leaves 50. The next 0.2 seconds could take
// 80, so the turn has to stop at zero instead of swinging to the other side.
TEST_F(Controls, WheelSpringsBackToStraightWhenLetGo) {
    down(around(wheelCentre, 0));
    move(around(wheelCentre, 90));
    tick(1.0f);
    EXPECT_NEAR(wheel->angle(), 90.0f, 1e-3) << "held, it stays";
    up(around(wheelCentre, 90));
    tick(0.1f); // 400 degrees a second
    EXPECT_NEAR(wheel->angle(), 50.0f, 1e-3);
    tick(0.2f);
    EXPECT_FLOAT_EQ(wheel->angle(), 0.0f) << "never past straight";
    EXPECT_FLOAT_EQ(sink.axisValues("SteeringWheel").back(), 0.0f);
    // The wheel at rest must not repeat its zero each frame, so the number of values sent stays
    // the same.
    const auto sent = sink.axisValues("SteeringWheel").size();
    tick(0.5f);
    EXPECT_EQ(sink.axisValues("SteeringWheel").size(), sent) << "nothing more to send";
}

TEST_F(Controls, WheelIgnoresThePointerAtItsHub) {
    down(around(wheelCentre, 0));
    // So near the centre a pixel or two changes the angle wildly: this point would count as a turn
    // of about 117 degrees.
    move(wheelCentre + Vec2(2, 1));
    EXPECT_FLOAT_EQ(wheel->angle(), 0.0f);
}

// The pad is 200 wide, so 100 pixels from its centre is full deflection and 50 is half. The
// screen's y is turned over, which makes a finger above the centre positive.
TEST_F(Controls, JoystickFollowsWithinItsPadUpIsForward) {
    down(stickCentre + Vec2(0, -50));
    EXPECT_NEAR(stick->knob().y, 0.5f, 1e-4);
    EXPECT_NEAR(sink.axisValues("Vertical").back(), 0.5f, 1e-4);
    move(stickCentre + Vec2(300, 0)); // far outside: on the rim
    EXPECT_NEAR(stick->knob().x, 1.0f, 1e-4);
    EXPECT_NEAR(stick->knob().y, 0.0f, 1e-4);
    // Each axis is limited by itself. Limiting the distance to a circle would leave about 0.71 on
    // each in the corner.
    move(stickCentre + Vec2(-300, 300)); // the corner: full left and full reverse
    EXPECT_EQ(stick->knob(), Vec2(-1.0f, -1.0f));
    // 5 pixels sideways would be 0.05, small enough to be dropped to zero, while the 0.6 forward
    // passes unchanged.
    move(stickCentre + Vec2(5, -60)); // a little off straight ahead counts as straight
    EXPECT_EQ(stick->knob(), Vec2(0.0f, 0.6f));
    // Released far from the centre, the knob still returns to the middle, and both axes are sent
    // as zero so that no steering or drive is left behind.
    up(stickCentre + Vec2(-300, 300));
    EXPECT_EQ(stick->knob(), Vec2(0.0f));
    EXPECT_FLOAT_EQ(sink.axisValues("Horizontal").back(), 0.0f);
    EXPECT_FLOAT_EQ(sink.axisValues("Vertical").back(), 0.0f);
}

// Unlike a button's press, the hold does not depend on where the finger is: the pedal keeps it
// until that finger lifts.
TEST_F(Controls, PedalHeldFromDownToUpEvenWhenTheFingerSlidesOff) {
    down(gasCentre);
    move({5, 5});
    EXPECT_TRUE(gas->held());
    up({5, 5});
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"hold Gas", "release Gas"}));
}

TEST_F(Controls, APedalHiddenWhileHeldLetsGo) {
    down(gasCentre);
    gas->object().setActive(false);
    // Checked before any tick: hiding the pedal releases it at once, without waiting for the
    // router's next update.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"hold Gas", "release Gas"}));
    tick(0.016f);
    up(gasCentre);
    EXPECT_EQ(sink.lines.size(), 2u) << "no second release";
}

// Two controls are held by two fingers and neither finger lifts, so cancelAll() has to send the
// releases itself. The wheel goes from 60 degrees to zero with no time passing, rather than
// springing back.
TEST_F(Controls, FocusLostLetsGoOfEverything) {
    down(gasCentre, 1);
    down(around(wheelCentre, 0), 2);
    move(around(wheelCentre, 60), 2);
    router.cancelAll(nodes());
    EXPECT_FALSE(gas->held());
    EXPECT_FLOAT_EQ(wheel->angle(), 0.0f) << "straight at once";
    EXPECT_EQ(sink.lines.back(), "axis SteeringWheel");
    EXPECT_FLOAT_EQ(sink.axisValues("SteeringWheel").back(), 0.0f);
    EXPECT_FALSE(router.anyHeld());
}

TEST_F(Controls, PedalsAndWheelShowWhatAnyDeviceGives) {
    engine::UiPainter painter;
    // Finds a quad by its rectangle, which matches exactly because both come from the same layout.
    // If none matches, the failure is recorded and an empty quad returned, as a lambda with a
    // result cannot use a fatal ASSERT.
    auto quadOf = [&](const std::string& path) {
        const auto all = nodes();
        const auto quads = painter.paint(all, &router);
        const engine::Rect r = rectOf(path);
        for (const auto& q : quads)
            if (q.rect == r) return q;
        ADD_FAILURE() << path << " drew nothing";
        return engine::UiQuad{};
    };
    // SetUp gives the pedal no picture, so without this there would be no quad to look up.
    gas->object().addComponent<engine::Image>();
    const engine::Vec4 up = quadOf("Canvas/Gas").color;
    engine.input().setKey("Gas", true); // the up arrow, say
    EXPECT_LT(quadOf("Canvas/Gas").color.x, up.x) << "drawn pressed";
    engine.input().setKey("Gas", false);
    EXPECT_EQ(quadOf("Canvas/Gas").color, up);
    engine.input().setAxis("SteeringWheel", 0.5f); // a pad's stick half right
    // This goes to the engine's input and not through the router, and the wheel still turns: half
    // of 180 is 90 degrees.
    EXPECT_FLOAT_EQ(quadOf("Canvas/Wheel").angleDegrees, 90.0f);
    // Held by a finger, the wheel shows the finger's turn.
    down(around(wheelCentre, 0));
    move(around(wheelCentre, -30));
    // The axis is still at 0.5 here. The finger's turn replaces it and starts from the wheel's own
    // zero, not from the 90 shown before.
    EXPECT_NEAR(quadOf("Canvas/Wheel").angleDegrees, -30.0f, 1e-3);
}

TEST_F(Controls, TheJoysticksKnobIsDrawnWhereItStands) {
    engine::UiPainter painter;
    auto knob = [&] {
        // Drawn after the wheel's picture; the joystick has no picture of its own here.
        const auto quads = painter.paint(nodes(), &router);
        EXPECT_EQ(quads.size(), 2u) << "the wheel and the knob";
        // EXPECT does not stop the test, so an empty list must be caught before back() is called
        // on it.
        return quads.empty() ? engine::UiQuad{} : quads.back();
    };
    // Two fifths of the pad, 80 of 200 pixels, centred while nobody holds it.
    engine::UiQuad q = knob();
    // The knob's half width of 40 leaves 100 - 40 = 60 pixels of travel, at which its edge meets
    // the pad's.
    EXPECT_EQ(q.rect.size, Vec2(80.0f));
    EXPECT_EQ(q.rect.center(), stickCentre);
    const float idle = q.color.w;
    down(stickCentre + Vec2(0, -50)); // half forward
    q = knob();
    // Up on the screen by half of the 60 pixels the knob may travel, and brighter while held.
    EXPECT_NEAR(q.rect.center().x, stickCentre.x, 1e-3);
    EXPECT_NEAR(q.rect.center().y, stickCentre.y - 30.0f, 1e-3);
    EXPECT_GT(q.color.w, idle);
    up(stickCentre + Vec2(0, -50));
    EXPECT_EQ(knob().rect.center(), stickCentre);
    stick->object().setActive(false);
    EXPECT_EQ(painter.paint(nodes(), &router).size(), 1u) << "a hidden joystick draws nothing";
}

namespace {

/// A control of the game's own that the painter has never heard of: it is drawn from its look.
class Dial : public engine::PointerWidget {
    ENGINE_COMPONENT(Dial)
public:
    // Handed to the painter as it stands through look(), so a test sets the drawn state directly.
    // The empty pointer methods below leave it alone.
    engine::WidgetLook shown;
    void pointerDown(const engine::PointerEvent&, engine::ControlsSink&) override {}
    void pointerMove(const engine::PointerEvent&, engine::ControlsSink&) override {}
    void pointerUp(const engine::PointerEvent&, engine::ControlsSink&) override {}
    void cancel(engine::ControlsSink&) override {}
    engine::WidgetLook look() const override { return shown; }
    static void describe(engine::TypeBuilder<Dial>&) {}
};

// One dial with a picture, so the first quad painted is that picture.
class Looks : public UiTest {
protected:
    Dial* dial = nullptr;
    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            engine::Object& d = s.createObject("Dial", &canvas);
            ui_test::centred(d, {0, 0}, {100, 100});
            d.addComponent<engine::Image>().sprite = "ring";
            dial = &d.addComponent<Dial>();
        });
    }
};

} // namespace

TEST_F(Looks, AnyPointerWidgetIsDrawnAsItsLookSays) {
    engine::UiPainter painter;
    // at() throws when nothing was drawn, which fails the test instead of reading past the end.
    const auto quad = [&] { return painter.paint(nodes(), &router).at(0); };
    const engine::UiQuad still = quad();
    dial->shown.pressed = true;
    dial->shown.angleDegrees = 45.0f;
    engine::UiQuad q = quad();
    EXPECT_LT(q.color.x, still.color.x) << "drawn pressed";
    EXPECT_FLOAT_EQ(q.angleDegrees, 45.0f);
    // Clears the pressed state and the angle, so the knob is checked on an otherwise plain look.
    dial->shown = {};
    dial->shown.knob = Vec2(1.0f, 0.0f);
    const auto quads = painter.paint(nodes(), &router);
    // Fatal on purpose: the next check reads the second quad.
    ASSERT_EQ(quads.size(), 2u) << "the picture and its knob";
    EXPECT_GT(quads[1].rect.center().x, quads[0].rect.center().x) << "the knob at the right";
}
