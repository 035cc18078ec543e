// Input state as components read it: keys held, pressed and released this frame, named axes.
#include "tests/core/core_fixture.h"

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

TEST_F(CoreTest, KeyEdgesLastOneFrameAndHoldLastsUntilRelease) {
    std::vector<std::string> seen;
    addScene("Level", [&](engine::Scene& s) {
        probe(s, "P").onUpdate = [&seen](Probe& self) {
            const engine::Input& in = self.engine().input();
            seen.push_back(std::string(in.getKeyDown("Space") ? "down" : "") +
                           (in.getKey("Space") ? "held" : "") + (in.getKeyUp("Space") ? "up" : ""));
        };
    });
    engine.loadSceneNow("Level");
    engine.input().setKey("Space", true);
    engine.input().setKey("Space", true); // still the same press
    frames(2);
    engine.input().setKey("Space", false);
    frames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"downheld", "held", "up", ""}));
}

TEST_F(CoreTest, KeysHeldTogetherComeAndGoEachOnItsOwn) {
    engine::Input& in = engine.input();
    auto held = [&in] {
        std::string out;
        for (const char* k : {"A", "B", "C", "AVeryLongKeyNameThatIsNotShort"})
            if (in.getKey(k)) out += std::string(k).substr(0, 1);
        return out;
    };
    for (const char* k : {"A", "B", "C", "AVeryLongKeyNameThatIsNotShort"})
        in.setKey(k, true);
    EXPECT_EQ(held(), "ABCA");
    in.endFrame();
    in.setKey("A", false); // the first of four: the others stay held
    EXPECT_EQ(held(), "BCA");
    EXPECT_TRUE(in.getKeyUp("A"));
    EXPECT_FALSE(in.getKeyUp("B"));
    in.setKey("AVeryLongKeyNameThatIsNotShort", false);
    in.endFrame();
    EXPECT_EQ(held(), "BC");
    EXPECT_FALSE(in.getKeyUp("A")) << "an edge lasts one frame";
    // Pressed again after leaving: a new press, once.
    in.setKey("A", true);
    in.setKey("A", true);
    EXPECT_TRUE(in.getKeyDown("A"));
    EXPECT_EQ(held(), "ABC");
    in.setKey("B", false);
    in.setKey("C", false);
    in.setKey("A", false);
    EXPECT_EQ(held(), "");
    EXPECT_TRUE(in.getKeyDown("A") && in.getKeyUp("A")) << "down and up in one frame";
    in.endFrame();
    EXPECT_FALSE(in.getKeyDown("A") || in.getKeyUp("A") || in.getKeyUp("C"));
}

TEST_F(CoreTest, BackKeyIsEscapeGoingDown) {
    engine::Input& in = engine.input();
    EXPECT_FALSE(in.backPressed());
    in.setKey("Escape", true);
    EXPECT_TRUE(in.backPressed());
    engine.tick(kFrame);
    EXPECT_FALSE(in.backPressed());
    EXPECT_TRUE(in.getKey("Escape"));
}

TEST_F(CoreTest, NamedAxesReadZeroUntilSetAndKeepTheirValue) {
    engine::Input& in = engine.input();
    EXPECT_EQ(in.getAxis("Horizontal"), 0.0f);
    in.setAxis("Horizontal", -0.5f);
    in.setAxis("Vertical", 1.0f);
    frames(3);
    EXPECT_EQ(in.getAxis("Horizontal"), -0.5f);
    EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    in.setAxis("Horizontal", 0.25f);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.25f);
    // Names of one length, and one the start of another, are each their own axis.
    const std::pair<const char*, float> named[] = {
        {"Mouse X", 0.1f}, {"Mouse Y", 0.2f}, {"Mouse", 0.3f}, {"Mouse X2", 0.4f}, {"", 0.5f}};
    for (const auto& [name, value] : named)
        in.setAxis(name, value);
    for (const auto& [name, value] : named)
        EXPECT_EQ(in.getAxis(name), value) << '"' << name << '"';
    EXPECT_EQ(in.getAxis("Mouse Z"), 0.0f);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.25f);
    in.setMousePosition({10, 20});
    EXPECT_EQ(in.mousePosition(), (engine::Vec2{10, 20}));
}

TEST_F(CoreTest, FrameAxesAddUpWithinAFrameAndReadZeroTheNext) {
    std::vector<float> seen;
    addScene("Level", [&](engine::Scene& s) {
        probe(s, "P").onUpdate = [&seen](Probe& self) {
            seen.push_back(self.engine().input().getAxis("Mouse X"));
        };
    });
    engine.loadSceneNow("Level");
    engine::Input& in = engine.input();
    in.addFrameAxis("Mouse X", 0.5f);
    in.addFrameAxis("Mouse X", 1.0f);
    frames(2);
    // Set as a held value (a script's axis), it stays.
    in.setAxis("Mouse X", 2.0f);
    frames(2);
    EXPECT_EQ(seen, (std::vector<float>{1.5f, 0.0f, 2.0f, 2.0f}));
}

TEST_F(CoreTest, DeviceEventsReachTheListenersThereWhenTheyCame) {
    // Listeners that add, remove and deliver while an event goes round: one added waits for the
    // next event, one removed by an earlier listener hears nothing more, one removing itself
    // finishes its own call, and an event delivered from a listener goes round in full.
    engine::Input& in = engine.input();
    std::vector<std::string> heard;
    int late = 0, second = 0, third = 0;
    auto name = [](const engine::DeviceEvent& e) { return e.input; };
    const int first = in.addDeviceListener([&](const engine::DeviceEvent& e) {
        heard.push_back("first " + name(e));
        if (e.input == "key A") {
            late = in.addDeviceListener(
                [&](const engine::DeviceEvent& e2) { heard.push_back("late " + name(e2)); });
            in.removeDeviceListener(third);
        }
        if (e.input == "key B") {
            engine::DeviceEvent inner;
            inner.input = "key C";
            in.deliver(inner);
        }
    });
    second = in.addDeviceListener([&](const engine::DeviceEvent& e) {
        heard.push_back("second " + name(e));
        if (e.input == "key C") in.removeDeviceListener(second);
        heard.push_back("second done");
    });
    third = in.addDeviceListener(
        [&](const engine::DeviceEvent& e) { heard.push_back("third " + name(e)); });
    engine::DeviceEvent a;
    a.input = "key A";
    in.deliver(a);
    engine::DeviceEvent b;
    b.input = "key B";
    in.deliver(b);
    in.deliver(a); // adds a second late listener, which waits for the next event
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "first key A", "second key A", "second done", // third removed
                         "first key B",                                // delivers C inside
                         "first key C", "second key C", "second done", // second leaves
                         "late key C", "late key B",                   // B after C
                         "first key A", "late key A"}));
    in.removeDeviceListener(first);
    in.removeDeviceListener(late);
}
