// The player's devices inside the engine: device events delivered to the engine's input reach
// the bindings (unless a context claims them), the canvases' pointer and the raw keys, and the
// focus pauses the game and lets go of everything.

#include "engine/controls/device_router.h"
#include "engine/ui/canvas_frame.h"
#include "tests/ui/ui_fixture.h"

#include <optional>
#include <sstream>

using engine::DeviceEvent;
using engine::Vec2;
using Strings = std::vector<std::string>;

namespace {

DeviceEvent key(const std::string& name, bool down) {
    DeviceEvent e;
    e.kind = DeviceEvent::Kind::Button;
    e.input = "key " + name;
    e.down = down;
    return e;
}

DeviceEvent pointer(DeviceEvent::Kind kind, Vec2 p, int id = 0) {
    DeviceEvent e;
    e.kind = kind;
    e.pointer = id;
    e.x = p.x;
    e.y = p.y;
    return e;
}

DeviceEvent ofKind(DeviceEvent::Kind kind, float value = 0.0f, bool down = false) {
    DeviceEvent e;
    e.kind = kind;
    e.value = value;
    e.down = down;
    return e;
}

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

class DeviceRouterTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            clicks = &s.createObject("Manager").addComponent<ui_test::Clicks>();
            engine::Object& ok = s.createObject("Ok", &canvas);
            ui_test::centred(ok, {0, 0}, {200, 80});
            ok.addComponent<engine::Image>();
            EXPECT_EQ(ok.addComponent<engine::Button>().bind(*clicks, "click"), "");
        });
        canvases.setScreen(screen);
        router.emplace(engine, canvases, sink, table, true);
    }
    void deliver(const DeviceEvent& e) { engine.input().deliver(e); }
    Strings take() { return std::exchange(sink.lines, {}); }

    ui_test::Clicks* clicks = nullptr;
    engine::BindingTable table = bindings();
    engine::CanvasFrame canvases{engine};
    std::optional<engine::DeviceRouter> router;
    const Vec2 okCentre{640, 360};
};

} // namespace

TEST_F(DeviceRouterTest, KeysReachTheBindingsAndArrowsAreAlsoReadAsTheyAre) {
    deliver(key("Left", true));
    deliver(key("W", true));
    EXPECT_EQ(take(), (Strings{"hold Left", "hold Gas"}));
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
    deliver(key("Left", false));
    engine.input().contexts().remove(id);
    deliver(key("Left", true));
    EXPECT_EQ(take(), (Strings{"hold Left"}));
}

TEST_F(DeviceRouterTest, ATapPressesTheButtonUnderItOnTheFramesOneLayout) {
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
    router->setPressCatcher([&](const Vec2&) { return ++caught == 1; });
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre));
    EXPECT_EQ(clicks->count, 0);
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(pointer(DeviceEvent::Kind::PointerUp, okCentre));
    EXPECT_EQ(clicks->count, 1);
}

TEST_F(DeviceRouterTest, LosingTheFocusPausesAndLetsGoOfEverything) {
    deliver(key("Left", true));
    deliver(pointer(DeviceEvent::Kind::PointerDown, okCentre));
    deliver(ofKind(DeviceEvent::Kind::MouseMotion));
    take();
    engine::MemorySink log(engine.log());
    deliver(ofKind(DeviceEvent::Kind::Focus, 0.0f, false));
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
    DeviceEvent stick = ofKind(DeviceEvent::Kind::PadAxis, -1.0f);
    stick.input = "pad lefty";
    deliver(stick);
    deliver(key("Left", true));
    EXPECT_EQ(take(), (Strings{"hold Gas", "hold Left"}));
    deliver(ofKind(DeviceEvent::Kind::PadsChanged, 0.0f));
    EXPECT_EQ(take(), (Strings{"release Gas"})) << "the keyboard's keys stay held";
    EXPECT_EQ(router->padCount(), 0);
}

TEST_F(DeviceRouterTest, WithoutThePlayersDevicesOnlyTheFocusCounts) {
    router.reset();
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
