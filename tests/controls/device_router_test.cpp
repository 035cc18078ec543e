// The player's devices inside the engine: device events delivered to the engine's input reach
// the bindings (unless a context claims them), the canvases' pointer and the raw keys, and the
// focus pauses the game and lets go of everything. On a menu the "menus" context takes the
// arrows, the pad and confirm and back, and moves a focus ring over what may be pressed.

#include "engine/controls/device_router.h"
#include "engine/ui/canvas_frame.h"
#include "engine/ui/modal.h"
#include "tests/ui/ui_fixture.h"

#include <optional>
#include <sstream>

using engine::DeviceEvent;
using engine::Vec2;
using Strings = std::vector<std::string>;

namespace {

// The prefix makes the name that bindings and claims are written with: key("Left", true) gives the
// input "key Left" going down.
DeviceEvent key(const std::string& name, bool down) {
    DeviceEvent e;
    e.kind = DeviceEvent::Kind::Button;
    e.input = "key " + name;
    e.down = down;
    return e;
}

// Id 0, the default, acts as the mouse and also drives the raw key Mouse0; the tests pass 1 for a
// finger, which does not.
DeviceEvent pointer(DeviceEvent::Kind kind, Vec2 p, int id = 0) {
    DeviceEvent e;
    e.kind = kind;
    e.pointer = id;
    e.x = p.x;
    e.y = p.y;
    return e;
}

// Which argument matters depends on the kind: PadsChanged carries the number of pads in value,
// while Focus uses down, true for gained and false for lost.
DeviceEvent ofKind(DeviceEvent::Kind kind, float value = 0.0f, bool down = false) {
    DeviceEvent e;
    e.kind = kind;
    e.value = value;
    e.down = down;
    return e;
}

// A hold binding gives a "hold" line on the press and a "release" line on letting go; a press
// binding names a button by its path. The trailing minus picks the negative side of the axis, so
// lefty at -1 holds Gas.
engine::BindingTable bindings() {
    engine::BindingTable t;
    std::istringstream in("key Left = hold Left\n"
                          "key W = hold Gas\n"
                          "key Return = press Canvas/Ok\n"
                          "pad lefty = hold Gas -\n");
    std::vector<std::string> problems;
    t.read(in, "bindings.txt", problems);
    EXPECT_TRUE(problems.empty());
    return t;
}

// Each test delivers device events to the engine's input and checks what comes out: lines in the
// sink, clicks counted on the buttons, and the raw keys. No menus context is in the way here, so
// the keys go straight to the bindings.
class DeviceRouterTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            clicks = &s.createObject("Manager").addComponent<ui_test::Clicks>();
            engine::Object& ok = s.createObject("Ok", &canvas);
            ui_test::centred(ok, {0, 0}, {200, 80});
            ok.addComponent<engine::Image>();
            // bind answers with an error text, so an empty string means the binding was made.
            EXPECT_EQ(ok.addComponent<engine::Button>().bind(*clicks, "click"), "");
            // A held control: this is a screen of play, where the keys drive.
            engine::Object& run = s.createObject("Run", &canvas);
            ui_test::centred(run, {500, 250}, {120, 120});
            run.addComponent<engine::Image>();
            EXPECT_EQ(run.addComponent<engine::Button>().bind(*clicks, "click", {},
                                                              engine::ButtonEvent::PointerDown),
                      "");
        });
        canvases.setScreen(screen);
        router.emplace(engine, canvases, sink, table, true);
    }
    void deliver(const DeviceEvent& e) { engine.input().deliver(e); }
    // Empties the sink as it reads it, so each check sees only the lines since the last take.
    Strings take() { return std::exchange(sink.lines, {}); }

    // Points to a component owned by the scene that SetUp builds; it is not to be deleted here.
    ui_test::Clicks* clicks = nullptr;
    engine::BindingTable table = bindings();
    engine::CanvasFrame canvases{engine};
    // Optional because it is built in SetUp, after the scene and the screen size, and because a
    // test may rebuild it with the devices off. Declared after the table and the canvases it is
    // given, so it is destroyed before them.
    std::optional<engine::DeviceRouter> router;
    // The button sits at offset 0,0 and is 200 by 80, so it reaches from 540 to 740 across and a
    // move of 5 stays on it.
    const Vec2 okCentre{640, 360};
};

} // namespace

TEST_F(DeviceRouterTest, KeysReachTheBindingsAndArrowsAreAlsoReadAsTheyAre) {
    deliver(key("Left", true));
    deliver(key("W", true));
    EXPECT_EQ(take(), (Strings{"hold Left", "hold Gas"}));
    // The raw keys use their own names: the input "key Left" is read as LeftArrow.
    EXPECT_TRUE(engine.input().getKey("LeftArrow"));
    deliver(key("Left", false));
    EXPECT_EQ(take(), (Strings{"release Left"}));
    EXPECT_FALSE(engine.input().getKey("LeftArrow"));
}

TEST_F(DeviceRouterTest, AContextThatClaimsTheArrowsKeepsThemFromTheBindingsOnly) {
    engine::InputContext camera;
    camera.name = "free camera";
    camera.claims = {"key Left"};
    const auto id = engine.input().contexts().push(camera);
    deliver(key("Left", true));
    deliver(key("W", true));
    EXPECT_EQ(take(), (Strings{"hold Gas"}));
    EXPECT_TRUE(engine.input().getKey("LeftArrow")) << "the camera still reads the key";
    // Let go while still claimed. The last check finds "hold Left" alone, so this release sent no
    // line of its own to the bindings.
    deliver(key("Left", false));
    engine.input().contexts().remove(id);
    deliver(key("Left", true));
    EXPECT_EQ(take(), (Strings{"hold Left"}));
}

TEST_F(DeviceRouterTest, ATapPressesTheButtonUnderItOnTheFramesOneLayout) {
    // The count is taken first because only the difference matters, whatever layouts were made
    // during set-up.
    const std::uint64_t before = canvases.layouts();
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    EXPECT_TRUE(engine.input().getKey("Mouse0"));
    deliver(pointer(DeviceEvent::Kind::PointerMove, okCentre + Vec2{5, 0}));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre + Vec2{5, 0}));
    EXPECT_EQ(clicks->count, 1);
    EXPECT_EQ(take(), (Strings{"press Canvas/Ok"}));
    EXPECT_FALSE(engine.input().getKey("Mouse0"));
    EXPECT_EQ(canvases.layouts(), before + 1) << "three events, one layout";
    // A finger in the next frame: laid out again, once.
    engine.tick(1.0f / 60.0f);
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre, 1));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre, 1));
    EXPECT_EQ(clicks->count, 2);
    EXPECT_EQ(canvases.layouts(), before + 2);
    EXPECT_FALSE(engine.input().getKey("Mouse0")) << "only the mouse holds the primary button";
}

TEST_F(DeviceRouterTest, APressCatcherTakesThePressBeforeTheCanvases) {
    int caught = 0;
    // Returning true claims the press. The counter makes that happen for the first press only, so
    // the second tap passes through and clicks.
    router->setPressCatcher([&](const Vec2&) { return ++caught == 1; });
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre));
    // The lift was not caught, yet it clicks nothing, because the canvases never saw the press
    // that belongs to it.
    EXPECT_EQ(clicks->count, 0);
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre));
    EXPECT_EQ(clicks->count, 1);
}

TEST_F(DeviceRouterTest, LosingTheFocusPausesAndLetsGoOfEverything) {
    deliver(key("Left", true));
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(ofKind(DeviceEvent::Kind::MouseMotion));
    // Drops the "hold Left" line, so the next check shows only what losing the focus causes.
    take();
    engine::MemorySink log(engine.log());
    deliver(ofKind(DeviceEvent::Kind::Focus, 0.0f, false));
    // No key-up event was delivered: the router itself releases what is held, or the control would
    // stay on while the game is away.
    EXPECT_EQ(take(), (Strings{"release Left"}));
    EXPECT_EQ(log.texts("app"), (Strings{"pause"}));
    EXPECT_FALSE(engine.input().getKey("LeftArrow"));
    EXPECT_FALSE(engine.input().getKey("Mouse0"));
    // The button held when the focus went is not pressed by a lift that comes later.
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre));
    EXPECT_EQ(clicks->count, 0);
    deliver(ofKind(DeviceEvent::Kind::Focus, 0.0f, true));
    EXPECT_EQ(log.texts("app"), (Strings{"pause", "resume"}));
}

TEST_F(DeviceRouterTest, TheLastPadUnpluggedLetsGoOfWhatItHeld) {
    deliver(ofKind(DeviceEvent::Kind::PadsChanged, 1.0f));
    // The axis is at -1 and its binding is for the negative side, so this holds Gas just as the W
    // key would.
    DeviceEvent stick = ofKind(DeviceEvent::Kind::PadAxis, -1.0f);
    stick.input = "pad lefty";
    deliver(stick);
    deliver(key("Left", true));
    EXPECT_EQ(take(), (Strings{"hold Gas", "hold Left"}));
    // The value is the number of pads left. At zero, what a pad held is released, since no further
    // axis event will come to do it.
    deliver(ofKind(DeviceEvent::Kind::PadsChanged, 0.0f));
    EXPECT_EQ(take(), (Strings{"release Gas"})) << "the keyboard's keys stay held";
    EXPECT_EQ(router->padCount(), 0);
}

TEST_F(DeviceRouterTest, WithoutThePlayersDevicesOnlyTheFocusCounts) {
    router.reset();
    // The last argument turns the player's devices off. W and the button, both working in the
    // other tests, then do nothing, while the focus still pauses the game.
    router.emplace(engine, canvases, sink, table, false);
    engine::MemorySink log(engine.log());
    deliver(key("W", true));
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre));
    EXPECT_EQ(take(), Strings{});
    EXPECT_EQ(clicks->count, 0);
    deliver(ofKind(DeviceEvent::Kind::Focus, 0.0f, false));
    EXPECT_TRUE(log.has("app", "pause"));
}

namespace {

DeviceEvent padAxis(const std::string& name, float value) {
    DeviceEvent e = ofKind(DeviceEvent::Kind::PadAxis, value);
    e.input = "pad " + name;
    return e;
}

// Built on key() for the kind and the down state, then the input is renamed: padButton("a", true)
// ends as "pad a".
DeviceEvent padButton(const std::string& name, bool down) {
    DeviceEvent e = key(name, down);
    e.input = "pad " + name;
    return e;
}

/// A menu of three buttons in a column (Play, Levels, Quit) with a hidden panel (Sure?) over it
/// that has Yes and No, No its back button, Yes its default; and a play screen's held control
/// that can be shown instead of the menu.
class MenusContextTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            clicks = &s.createObject("Manager").addComponent<ui_test::Clicks>();
            // Offsets grow downwards, so -200, 0 and 200 put Play on top and Quit at the bottom,
            // the order in which the ring steps down.
            button(s, canvas, "Play", {0, -200});
            button(s, canvas, "Levels", {0, 0});
            button(s, canvas, "Quit", {0, 200});
            panel = &s.createObject("Sure", &canvas);
            ui_test::centred(*panel, {0, 0}, {600, 400});
            panel->addComponent<engine::Image>();
            auto& m = panel->addComponent<engine::ModalPanel>();
            // The panel keeps pointers to its two buttons; the objects themselves belong to the
            // scene.
            m.defaultButton = &button(s, *panel, "Yes", {-150, 100});
            m.backButton = &button(s, *panel, "No", {150, 100});
            panel->setActive(false);
            control = &s.createObject("Run", &canvas);
            ui_test::centred(*control, {500, 250}, {120, 120});
            control->addComponent<engine::Image>();
            EXPECT_EQ(control->addComponent<engine::Button>().bind(
                          *clicks, "click", {}, engine::ButtonEvent::PointerDown),
                      "");
            // Hidden at first because a held control on show makes this a screen of play, and the
            // menus context would then be off.
            control->setActive(false);
        });
        canvases.setScreen(screen);
        router.emplace(engine, canvases, sink, table, true);
        // Lets the router look at the new screen once, so the menus context is in place before the
        // first event.
        router->update(0.0f);
    }
    engine::Object& button(engine::Scene& s, engine::Object& parent, const char* name, Vec2 at) {
        engine::Object& o = s.createObject(name, &parent);
        ui_test::centred(o, at, {200, 80});
        o.addComponent<engine::Image>();
        EXPECT_EQ(o.addComponent<engine::Button>().bind(*clicks, "click"), "");
        return o;
    }
    void deliver(const DeviceEvent& e) { engine.input().deliver(e); }
    // Press and release come within one frame; nothing ticks between them.
    void tap(const std::string& name) {
        deliver(key(name, true));
        deliver(key(name, false));
    }
    void padTap(const std::string& name) {
        deliver(padButton(name, true));
        deliver(padButton(name, false));
    }
    /// A frame: the screen changes by what was pressed, and the router sees it.
    void frame() {
        // The order matters: the engine moves on first, then the router looks at the result. After
        // a setActive, the contexts and the ring are checked only once this has run.
        engine.tick(1.0f / 60.0f);
        router->update(1.0f / 60.0f);
    }
    std::string ring() {
        const engine::Object* o = router->focusRing();
        return o ? o->name() : "none";
    }
    Strings take() { return std::exchange(sink.lines, {}); }
    // Listed from the bottom of the stack to the top, so the last name is the context that hears
    // an input first.
    Strings contexts() {
        Strings out;
        for (const engine::InputContext* c : engine.input().contexts().stack())
            out.push_back(c->name);
        return out;
    }

    ui_test::Clicks* clicks = nullptr;
    engine::Object* panel = nullptr;
    engine::Object* control = nullptr;
    engine::BindingTable table = bindings();
    engine::CanvasFrame canvases{engine};
    std::optional<engine::DeviceRouter> router;
};

} // namespace

TEST_F(MenusContextTest, OnAMenuTheArrowsMoveTheRingAndConfirmPressesWhereItIs) {
    EXPECT_EQ(contexts(), Strings{"menus"});
    EXPECT_EQ(ring(), "none") << "no ring before a key or a pad is used";
    tap("Down");
    EXPECT_EQ(ring(), "Play") << "the first step shows where the focus stands";
    tap("Down");
    EXPECT_EQ(ring(), "Levels");
    padTap("dpdown");
    EXPECT_EQ(ring(), "Quit");
    tap("Up");
    // The ring went Play, Levels, Quit and back up to Levels. Return is also bound to Canvas/Ok in
    // the table, and the absence of that line shows the menu claimed the key.
    tap("Return");
    EXPECT_EQ(take(), (Strings{"press Canvas/Levels"})) << "nothing reached the bindings";
    EXPECT_EQ(clicks->count, 1);
    padTap("a");
    tap("Space");
    // The pad's a and Space confirm as Return does: one click before, two more now.
    EXPECT_EQ(clicks->count, 3);
}

TEST_F(MenusContextTest, TheStickStepsOncePerPushPastHalfWay) {
    deliver(padAxis("lefty", 0.3f));
    EXPECT_EQ(ring(), "none") << "under half way: no step, and no ring yet";
    deliver(padAxis("lefty", 0.8f));
    EXPECT_EQ(ring(), "Play") << "the first push shows the ring";
    // Returning to rest arms the stick again. Without it the next 0.8 would count as the same
    // push.
    deliver(padAxis("lefty", 0.0f));
    deliver(padAxis("lefty", 0.8f));
    deliver(padAxis("lefty", 1.0f));
    EXPECT_EQ(ring(), "Levels") << "held down, one step";
    deliver(padAxis("lefty", 0.0f));
    deliver(padAxis("lefty", 0.9f));
    EXPECT_EQ(ring(), "Quit");
    // No rest comes between 0.9 and -1.0, so a change of side must count as a new push. This value
    // would also hold Gas through the table, which the empty sink rules out.
    deliver(padAxis("lefty", -1.0f));
    EXPECT_EQ(ring(), "Levels") << "straight from down to up is a push up";
    EXPECT_EQ(take(), Strings{}) << "the stick drives nothing in a menu";
}

TEST_F(MenusContextTest, APanelTakesTheRingAndBackPressesItsBackButton) {
    tap("Down"); // the ring shown, on Play
    tap("Down"); // on Levels
    panel->setActive(true);
    frame();
    EXPECT_EQ(ring(), "Yes") << "the panel's default";
    // Yes and No stand side by side, with the menu's own buttons beneath, so steps up and down
    // have nowhere to go within the panel. The ring may end on either button but must not leave
    // them.
    for (const char* k : {"Up", "Up", "Left", "Down", "Down"}) {
        tap(k);
        EXPECT_TRUE(ring() == "Yes" || ring() == "No") << "beneath the panel: " << ring();
    }
    take();
    padTap("b");
    EXPECT_EQ(take(), (Strings{"press Canvas/Sure/No"}));
    // Pressing No only counts a click here, so the test closes the panel itself.
    panel->setActive(false);
    frame();
    EXPECT_EQ(ring(), "Levels") << "back where the player left it";
    tap("Escape");
    EXPECT_EQ(take(), (Strings{"back"})) << "no panel: the device's back key";
}

TEST_F(MenusContextTest, UnderABoxThatFadesThePlayTheArrowsStillDrive) {
    control->setActive(true);
    auto* m = panel->getComponent<engine::ModalPanel>();
    // With the play's control on show, a dimming panel without a back button leaves the arrows to
    // the bindings; confirm still goes to the panel's default button.
    m->dimBeneath = true;
    m->backButton = nullptr;
    panel->setActive(true);
    frame();
    deliver(key("Left", true));
    EXPECT_EQ(take(), (Strings{"hold Left"}));
    tap("Return");
    // The table would have sent Return to Canvas/Ok, so this line shows that the menus still took
    // it.
    EXPECT_EQ(take(), (Strings{"press Canvas/Sure/Yes"}));
    deliver(key("Left", false));
    EXPECT_EQ(take(), (Strings{"release Left"}));
}

TEST_F(MenusContextTest, InPlayTheContextIsOffAndAFreeCameraBelowGetsTheArrowsBack) {
    control->setActive(true);
    frame();
    EXPECT_EQ(contexts(), Strings{});
    EXPECT_EQ(ring(), "none");
    engine::InputContext camera;
    camera.name = "free camera";
    camera.claims = {"key Left"};
    int heard = 0;
    // Counts only values above zero, so a tap, which is a press and a release, adds one.
    camera.onInput = [&](const std::string&, float v) { heard += v > 0.0f; };
    const auto id = engine.input().contexts().push(camera);
    // Not claimed by the camera, so it holds Gas. It stays down while the panel opens and closes,
    // and the sink shows its release only when the key is let go.
    deliver(key("W", true));
    tap("Left");
    EXPECT_EQ(heard, 1);
    // A panel opens over the play (a pause): the menus stand over the camera.
    panel->setActive(true);
    frame();
    EXPECT_EQ(contexts(), (Strings{"free camera", "menus"}));
    tap("Left");
    // Unchanged, because the menus stand above the camera and took this tap.
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ring(), "Yes");
    padTap("b");
    frame();
    panel->setActive(false);
    frame();
    EXPECT_EQ(contexts(), Strings{"free camera"});
    tap("Left");
    // Closing the panel removed the menus context, so the camera, never taken off the stack, hears
    // the arrow again.
    EXPECT_EQ(heard, 2);
    deliver(key("W", false));
    EXPECT_EQ(take(), (Strings{"hold Gas", "press Canvas/Sure/No", "release Gas"}));
    // The context must be removed by the id that push returned. Its handler refers to a local
    // counter, which ends with this test.
    engine.input().contexts().remove(id);
}

TEST_F(MenusContextTest, AKeyHeldInPlayLetsGoWhereItWasHeldWhenAMenuOpens) {
    control->setActive(true);
    frame();
    deliver(key("Left", true));
    panel->setActive(true);
    frame();
    // The press went to the bindings, so the release has to follow it there although the menus now
    // claim the arrow; otherwise Left would stay held.
    deliver(key("Left", false));
    EXPECT_EQ(take(), (Strings{"hold Left", "release Left"}));
    // The ring shows at once because a key was already used in play, and it stands on the panel's
    // default.
    EXPECT_EQ(ring(), "Yes") << "the release stepped nothing";
}

TEST_F(MenusContextTest, AFingerHidesTheRingAndAKeyOrAPushedStickShowsItAgain) {
    tap("Down");
    tap("Down");
    EXPECT_EQ(ring(), "Levels");
    // A tap on empty canvas: nothing is pressed, but the player is on the touch screen now.
    deliver(pointer(DeviceEvent::Kind::PointerDown, {900, 500}));
    deliver(pointer(DeviceEvent::Kind::PointerUp, {900, 500}));
    EXPECT_EQ(ring(), "none");
    deliver(key("Down", false));
    EXPECT_EQ(ring(), "none") << "a key let go is not a key used";
    // Below the half-way mark that counts as a push, so it neither moves nor shows the ring.
    deliver(padAxis("leftx", 0.2f));
    EXPECT_EQ(ring(), "none") << "a resting stick's drift";
    deliver(padAxis("leftx", 0.0f));
    tap("Return");
    EXPECT_EQ(take(), (Strings{"press Canvas/Levels"})) << "hidden, the focus stayed where it was";
    // Tapped again so that the ring is hidden before the stick is tried, whatever Return did to
    // it.
    deliver(pointer(DeviceEvent::Kind::PointerDown, {900, 500}));
    deliver(pointer(DeviceEvent::Kind::PointerUp, {900, 500}));
    deliver(padAxis("lefty", 0.9f));
    EXPECT_EQ(ring(), "Levels") << "shown again where it stood, not moved";
}

TEST_F(MenusContextTest, WithoutThePlayersDevicesThereIsNoMenusContextNorRing) {
    router.reset();
    router.emplace(engine, canvases, sink, table, false);
    // The update still runs with the devices off, and even on a menu screen it must not put the
    // context in place.
    router->update(0.0f);
    EXPECT_EQ(contexts(), Strings{});
    EXPECT_EQ(router->focusRing(), nullptr);
}
