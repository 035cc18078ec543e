// UI widgets: label texts and activation in the trace, buttons running their bindings.
#include "core_fixture.h"
#include "engine/ui/widgets.h"

#include <sstream>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

// Drives a label and a button in a small scene and checks what they leave behind: "ui" lines in
// the log and notes in the journal. SetUp builds the scene, keeps pointers into it, runs one frame
// and clears both records, so a test starts with them empty. Label and active-flag tests compare
// the sink's lines. Button tests bind operations of the target probe by name, press or hold the
// button, and read the probe's notes or its ping count.
class Widgets : public CoreTest {
protected:
    engine::Object* canvas = nullptr;
    engine::Object* panel = nullptr;
    engine::Label* score = nullptr;
    engine::Button* button = nullptr;
    Probe* target = nullptr;

    void SetUp() override {
        // Writes to the same log the fixture's sink was built on, which is how its lines reach
        // sink.texts("ui").
        engine.addObserver(std::make_unique<engine::UiTrace>(engine.log()));
        addScene("Hud", [this](engine::Scene& s) {
            canvas = &s.createObject("Canvas");
            panel = &s.createObject("Panel", canvas);
            score = &s.createObject("Score", canvas).addComponent<engine::Label>();
            // Authored start text: not an observable change.
            score->setText("0 / 2");
            button = &s.createObject("Next", panel).addComponent<engine::Button>();
            // A root object outside Canvas, so switching off the panel or the canvas leaves the
            // bindings' target active.
            target = &probe(s, "Manager");
            s.createObject("Hidden", panel).setActive(false);
        });
        engine.loadSceneNow("Hud");
        // Gets the probe's first hooks over with, so the clears below drop their notes and a test
        // that runs no frame finds only operations in the journal.
        engine.tick(kFrame);
        sink.clear();
        journal.clear();
    }
};

} // namespace

TEST_F(Widgets, LabelTextIsTracedOnlyWhenItChanges) {
    EXPECT_EQ(score->text(), "0 / 2");
    // Equal to the authored text, so no line. Of the five calls here three change the text, the
    // one to an empty string included.
    score->setText("0 / 2");
    score->setText("1 / 2");
    score->setText("1 / 2");
    score->setText("2 / 2");
    score->setText("");
    EXPECT_EQ(sink.texts("ui"),
              (std::vector<std::string>{"text Canvas/Score \"1 / 2\"",
                                        "text Canvas/Score \"2 / 2\"", "text Canvas/Score \"\""}));
    EXPECT_EQ(score->text(), "");
}

TEST_F(Widgets, LabelChangeOnAnInactiveObjectIsStillTraced) {
    canvas->setActive(false);
    // Drops the line about the canvas going inactive, which would otherwise come first in the list
    // compared below.
    sink.clear();
    score->setText("3");
    EXPECT_EQ(sink.texts("ui"), (std::vector<std::string>{"text Canvas/Score \"3\""}));
}

TEST_F(Widgets, OwnActiveFlagChangesAreTracedWithThePath) {
    panel->setActive(false);
    panel->setActive(false);
    panel->find("Hidden")->setActive(true); // under an inactive parent: its own flag changes
    panel->setActive(true);
    // Gives one line only: Panel and its children go inactive with the canvas, but their own flags
    // stay as they were.
    canvas->setActive(false);
    EXPECT_EQ(sink.texts("ui"), (std::vector<std::string>{
                                    "active Canvas/Panel false", "active Canvas/Panel/Hidden true",
                                    "active Canvas/Panel true", "active Canvas false"}));
}

TEST_F(Widgets, TraceLinesCarryFrameAndTime) {
    std::ostringstream out;
    engine::StreamSink trace(engine.log(), out);
    // The second frame, after the one in SetUp: hence F2, and 2/60 s printed as T0.033.
    engine.tick(kFrame);
    panel->setActive(false);
    score->setText("Level 1");
    EXPECT_EQ(out.str(), "F2 T0.033 ui active Canvas/Panel false\n"
                         "F2 T0.033 ui text Canvas/Score \"Level 1\"\n");
}

TEST_F(Widgets, ButtonPressRunsEveryBindingInOrderWithItsArgument) {
    // An empty string means the binding was accepted; a refusal returns its message instead.
    EXPECT_EQ(button->bind(*target, "setFlag", true), "");
    EXPECT_EQ(button->bind(*target, "ping"), "");
    EXPECT_EQ(button->bind(*target, "addInt", 3), "");
    EXPECT_EQ(button->bind(*target, "say", std::string("GamePlay")), "");
    ASSERT_EQ(button->bindings().size(), 4u);
    EXPECT_TRUE(button->press());
    EXPECT_EQ(journal, (coretest::Journal{"Manager:setFlag(true)", "Manager:ping",
                                          "Manager:addInt(3)", "Manager:say(GamePlay)"}));
    // Bindings stay after a press and run again, so pings reaches 2.
    EXPECT_TRUE(button->press());
    EXPECT_EQ(target->pings, 2);
}

TEST_F(Widgets, BindingToAMissingOperationOrWithTheWrongArgumentIsRefused) {
    const std::string missing = button->bind(*target, "toggleRatePanel", true);
    EXPECT_NE(missing.find("Probe"), std::string::npos) << missing;
    EXPECT_NE(missing.find("toggleRatePanel"), std::string::npos) << missing;
    // The int 1 is not taken for a bool, although C++ itself would convert it: the argument kinds
    // have to match.
    const std::string wrong = button->bind(*target, "setFlag", 1);
    EXPECT_NE(wrong.find("setFlag"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("bool"), std::string::npos) << wrong;
    EXPECT_TRUE(button->bindings().empty());
}

TEST_F(Widgets, ButtonCannotBePressedWhileHiddenOrNotInteractable) {
    button->bind(*target, "ping");
    // Hides the button through its parent; the button object's own active flag stays true.
    panel->setActive(false);
    EXPECT_FALSE(button->press());
    panel->setActive(true);
    button->interactable = false;
    EXPECT_FALSE(button->press());
    button->interactable = true;
    EXPECT_TRUE(button->press());
    // Three presses, one ping: the two refused ones ran no binding.
    EXPECT_EQ(target->pings, 1);
}

TEST_F(Widgets, BindingRunsOnATargetThatIsInactive) {
    // Buttons call operations of managers that are often on switched-off panels.
    button->bind(*target, "ping");
    target->object().setActive(false);
    EXPECT_TRUE(button->press());
    EXPECT_EQ(target->pings, 1);
}

TEST_F(Widgets, ButtonThatLoadsASceneFinishesItsBindings) {
    addScene("Menu", [](engine::Scene&) {});
    // The first binding asks for another scene while the press is still going through its list;
    // pong, bound after it, must still run.
    target->onPingAction = [](Probe& self) { self.engine().loadScene("Menu"); };
    button->bind(*target, "ping");
    button->bind(*target, "pong");
    engine.tick(kFrame); // inside a frame the load waits for its end
    target->onUpdate = [this](Probe&) { button->press(); };
    engine.tick(kFrame);
    // The prefix picks out ping and pong and leaves the frame hooks such as "Manager:update". From
    // here on only the journal and the engine are read, since the fixture's pointers belong to the
    // scene just left.
    EXPECT_EQ(only("Manager:p"), (coretest::Journal{"Manager:ping", "Manager:pong"}));
    EXPECT_EQ(engine.activeSceneName(), "Menu");
}

// ---------------------------------------------------------------- held controls

TEST_F(Widgets, HeldControlRunsDownOnPressAndUpOnRelease) {
    using engine::ButtonEvent;
    // The braces stand for no argument; the last parameter chooses the event, and without it a
    // binding belongs to the click.
    ASSERT_EQ(button->bind(*target, "ping", {}, ButtonEvent::PointerDown), "");
    ASSERT_EQ(button->bind(*target, "setFlag", false, ButtonEvent::PointerUp), "");
    EXPECT_TRUE(button->holdable());
    EXPECT_TRUE(button->bindings().empty()) << "a held control has no click bindings here";
    EXPECT_TRUE(button->pointerDown());
    EXPECT_TRUE(button->held());
    EXPECT_EQ(journal, (coretest::Journal{"Manager:ping"}));
    EXPECT_TRUE(button->pointerUp());
    EXPECT_FALSE(button->held());
    EXPECT_EQ(journal, (coretest::Journal{"Manager:ping", "Manager:setFlag(false)"}));
    // A tap runs only the click bindings, of which there are none.
    EXPECT_TRUE(button->press());
    // Still the two notes from down and up, so the press added nothing, though it returned true.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(Widgets, ReleaseEndsTheActionEvenWhenTheControlWasHiddenMeanwhile) {
    // The goose's run control hides itself while the goose stands; lifting the finger must still
    // end the run.
    button->bind(*target, "ping", {}, engine::ButtonEvent::PointerDown);
    button->bind(*target, "pong", {}, engine::ButtonEvent::PointerUp);
    ASSERT_TRUE(button->pointerDown());
    panel->setActive(false);
    // A release depends on the down accepted earlier, not on whether the button is active now. A
    // new pointerDown would be refused here.
    EXPECT_TRUE(button->pointerUp());
    EXPECT_EQ(only("Manager:p"), (coretest::Journal{"Manager:ping", "Manager:pong"}));
}

// One way to make the button refuse a touch. prepare is a plain function pointer, so its lambdas
// can capture nothing and get the panel and the button as arguments.
struct RefusedTouch {
    const char* name;
    void (*prepare)(engine::Object& panel, engine::Button& button);
};

// Adds the parameter through WithParamInterface because Widgets already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class WidgetsRefusedTouch : public Widgets, public ::testing::WithParamInterface<RefusedTouch> {};

TEST_P(WidgetsRefusedTouch, NeitherDownNorTheLaterUpRuns) {
    button->bind(*target, "ping", {}, engine::ButtonEvent::PointerDown);
    button->bind(*target, "pong", {}, engine::ButtonEvent::PointerUp);
    GetParam().prepare(*panel, *button);
    EXPECT_FALSE(button->pointerDown());
    EXPECT_FALSE(button->held());
    EXPECT_FALSE(button->pointerUp()) << "an up without its down is no release";
    EXPECT_TRUE(only("Manager:p").empty());
}

// Three separate switches: the parent's active flag, the button's interactable member and the
// component's enabled state. The names end up in the test names, so googletest needs them unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetsRefusedTouch,
    ::testing::Values(
        RefusedTouch{"Hidden", [](engine::Object& p, engine::Button&) { p.setActive(false); }},
        RefusedTouch{"NotInteractable",
                     [](engine::Object&, engine::Button& b) { b.interactable = false; }},
        RefusedTouch{"Disabled", [](engine::Object&, engine::Button& b) { b.setEnabled(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Widgets, BindingToADestroyedTargetIsSkippedAndTheRestRun) {
    Probe& other = probe(*engine.activeScene(), "Other");
    button->bind(other, "ping");
    button->bind(*target, "pong");
    other.object().destroy();
    engine.tick(kFrame);
    // The binding keeps its place in the list, but its target now reads as null instead of
    // pointing at the destroyed probe.
    ASSERT_EQ(button->bindings()[0].target.get(), nullptr);
    EXPECT_TRUE(button->press());
    // Matches the notes of both probes, so a ping from Other would show up here as well.
    EXPECT_EQ(only(":p"), (coretest::Journal{"Manager:pong"}));
}
