// UI widgets: label texts and activation in the trace, buttons running their bindings.
#include "engine/ui/shown.h"
#include "engine/ui/widgets.h"
#include "tests/core/core_fixture.h"

#include <sstream>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

// Loads a "Hud" scene with Canvas holding Panel and Score, Panel holding the button Next and the
// inactive Hidden, and Manager outside the canvas. Manager stays active when a test hides the
// panel or the canvas. The raw pointers are filled by the scene's builder, so they hold only while
// that scene and its objects live.
class Widgets : public CoreTest {
protected:
    engine::Object* canvas = nullptr;
    engine::Object* panel = nullptr;
    engine::Label* score = nullptr;
    engine::Button* button = nullptr;
    Probe* target = nullptr;

    void SetUp() override {
        // Writes UI changes into the engine's log, which the tests read back with
        // sink.texts("ui").
        engine.addObserver(std::make_unique<engine::UiTrace>(engine.log()));
        addScene("Hud", [this](engine::Scene& s) {
            canvas = &s.createObject("Canvas");
            panel = &s.createObject("Panel", canvas);
            score = &s.createObject("Score", canvas).addComponent<engine::Label>();
            // Authored start text: not an observable change.
            score->setText("0 / 2");
            button = &s.createObject("Next", panel).addComponent<engine::Button>();
            target = &probe(s, "Manager");
            s.createObject("Hidden", panel).setActive(false);
        });
        engine.loadSceneNow("Hud");
        engine.tick(kFrame);
        // Loading and the first frame may leave entries of their own; both records are emptied so
        // that a test sees just what it causes itself.
        sink.clear();
        journal.clear();
    }
};

} // namespace

TEST_F(Widgets, LabelTextIsTracedOnlyWhenItChanges) {
    EXPECT_EQ(score->text(), "0 / 2");
    // The same text as the scene set, so no line; of the five calls here, three change the text
    // and three lines follow.
    score->setText("0 / 2");
    score->setText("1 / 2");
    score->setText("1 / 2");
    score->setText("2 / 2");
    // Clearing the text is a change like the others and is traced with empty quotes.
    score->setText("");
    EXPECT_EQ(sink.texts("ui"),
              (std::vector<std::string>{"text Canvas/Score \"1 / 2\"",
                                        "text Canvas/Score \"2 / 2\"", "text Canvas/Score \"\""}));
    EXPECT_EQ(score->text(), "");
}

TEST_F(Widgets, LabelChangeOnAnInactiveObjectIsStillTraced) {
    canvas->setActive(false);
    // Drops the line that switching the canvas off has just written, leaving the text change alone
    // to be compared.
    sink.clear();
    score->setText("3");
    EXPECT_EQ(sink.texts("ui"), (std::vector<std::string>{"text Canvas/Score \"3\""}));
}

TEST_F(Widgets, OwnActiveFlagChangesAreTracedWithThePath) {
    panel->setActive(false);
    // The flag is already false, so this call adds nothing: five calls give four lines.
    panel->setActive(false);
    panel->find("Hidden")->setActive(true); // under an inactive parent: its own flag changes
    // Only Panel gets a line, though Hidden and Next become visible with it: the trace follows an
    // object's own flag, not what it inherits.
    panel->setActive(true);
    canvas->setActive(false);
    EXPECT_EQ(sink.texts("ui"), (std::vector<std::string>{
                                    "active Canvas/Panel false", "active Canvas/Panel/Hidden true",
                                    "active Canvas/Panel true", "active Canvas false"}));
}

TEST_F(Widgets, TraceLinesCarryFrameAndTime) {
    std::ostringstream out;
    // Attached after SetUp, so the stream starts empty and holds only what happens from here on.
    engine::StreamSink trace(engine.log(), out);
    engine.tick(kFrame);
    panel->setActive(false);
    score->setText("Level 1");
    // Two ticks have run, one in SetUp and one above, which gives F2 and two frame lengths, 0.033
    // s to three decimals.
    EXPECT_EQ(out.str(), "F2 T0.033 ui active Canvas/Panel false\n"
                         "F2 T0.033 ui text Canvas/Score \"Level 1\"\n");
}

TEST_F(Widgets, ButtonPressRunsEveryBindingInOrderWithItsArgument) {
    // bind() answers with an error text, so an empty string means the binding was accepted.
    EXPECT_EQ(button->bind(*target, "setFlag", true), "");
    EXPECT_EQ(button->bind(*target, "ping"), "");
    EXPECT_EQ(button->bind(*target, "addInt", 3), "");
    EXPECT_EQ(button->bind(*target, "say", std::string("GamePlay")), "");
    ASSERT_EQ(button->bindings().size(), 4u);
    EXPECT_TRUE(button->press());
    EXPECT_EQ(journal, (coretest::Journal{"Manager:setFlag(true)", "Manager:ping",
                                          "Manager:addInt(3)", "Manager:say(GamePlay)"}));
    // Bindings survive a press, so the second one runs the list again and takes pings from 1 to 2.
    EXPECT_TRUE(button->press());
    EXPECT_EQ(target->pings, 2);
}

TEST_F(Widgets, BindingToAMissingOperationOrWithTheWrongArgumentIsRefused) {
    const std::string missing = button->bind(*target, "toggleRatePanel", true);
    EXPECT_NE(missing.find("Probe"), std::string::npos) << missing;
    EXPECT_NE(missing.find("toggleRatePanel"), std::string::npos) << missing;
    // The number 1 is not taken as true: argument types must match when binding, and the message
    // names the type that was wanted.
    const std::string wrong = button->bind(*target, "setFlag", 1);
    EXPECT_NE(wrong.find("setFlag"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("bool"), std::string::npos) << wrong;
    // A refused binding leaves no entry behind, so a later press has nothing half-made to run.
    EXPECT_TRUE(button->bindings().empty());
}

TEST_F(Widgets, ButtonCannotBePressedWhileHiddenOrNotInteractable) {
    button->bind(*target, "ping");
    // Hides the button through its parent; its own active flag stays true.
    panel->setActive(false);
    EXPECT_FALSE(button->press());
    panel->setActive(true);
    button->interactable = false;
    EXPECT_FALSE(button->press());
    button->interactable = true;
    EXPECT_TRUE(button->press());
    // One ping from three presses: the two refused ones ran no binding.
    EXPECT_EQ(target->pings, 1);
}

TEST_F(Widgets, BindingRunsOnATargetThatIsInactive) {
    // Buttons call operations of managers that are often on switched-off panels.
    button->bind(*target, "ping");
    // Only the button's own state decides whether it can be pressed; the target's active flag is
    // not asked.
    target->object().setActive(false);
    EXPECT_TRUE(button->press());
    EXPECT_EQ(target->pings, 1);
}

TEST_F(Widgets, ButtonThatLoadsASceneFinishesItsBindings) {
    addScene("Menu", [](engine::Scene&) {});
    // The first binding asks for another scene while a second binding on the same target is still
    // waiting to run.
    target->onPingAction = [](Probe& self) { self.engine().loadScene("Menu"); };
    button->bind(*target, "ping");
    button->bind(*target, "pong");
    engine.tick(kFrame); // inside a frame the load waits for its end
    // Pressing from an update puts the load request inside a frame. Manager belongs to the scene
    // being left, so it has to last until both bindings are done.
    target->onUpdate = [this](Probe&) { button->press(); };
    engine.tick(kFrame);
    EXPECT_EQ(only("Manager:p"), (coretest::Journal{"Manager:ping", "Manager:pong"}));
    EXPECT_EQ(engine.activeSceneName(), "Menu");
}

// ---------------------------------------------------------------- held controls

TEST_F(Widgets, HeldControlRunsDownOnPressAndUpOnRelease) {
    using engine::ButtonEvent;
    // The empty braces stand for no argument; the event after them decides whether a binding runs
    // on touch, on release or on a tap.
    ASSERT_EQ(button->bind(*target, "ping", {}, ButtonEvent::PointerDown), "");
    ASSERT_EQ(button->bind(*target, "setFlag", false, ButtonEvent::PointerUp), "");
    EXPECT_TRUE(button->holdable());
    EXPECT_TRUE(button->bindings().empty()) << "a held control has no click bindings here";
    EXPECT_TRUE(button->pointerDown());
    EXPECT_TRUE(button->held());
    EXPECT_EQ(journal, (coretest::Journal{"Manager:ping"}));
    EXPECT_TRUE(button->pointerUp());
    EXPECT_FALSE(button->held());
    // The release adds its own entry and does not run the down binding again.
    EXPECT_EQ(journal, (coretest::Journal{"Manager:ping", "Manager:setFlag(false)"}));
    // A tap runs only the click bindings, of which there are none.
    EXPECT_TRUE(button->press());
    // Still the two entries from before: press() returned true because the button took the tap,
    // not because a binding ran.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(Widgets, ReleaseEndsTheActionEvenWhenTheControlWasHiddenMeanwhile) {
    // The goose's run control hides itself while the goose stands; lifting the finger must still
    // end the run.
    button->bind(*target, "ping", {}, engine::ButtonEvent::PointerDown);
    button->bind(*target, "pong", {}, engine::ButtonEvent::PointerUp);
    ASSERT_TRUE(button->pointerDown());
    // Hides the control between down and up. A new touch would now be refused, but the release
    // goes by the touch already held.
    panel->setActive(false);
    EXPECT_TRUE(button->pointerUp());
    EXPECT_EQ(only("Manager:p"), (coretest::Journal{"Manager:ping", "Manager:pong"}));
}

// One way of making a button refuse a touch. The name becomes the test's suffix, and prepare runs
// after binding but before the finger goes down.
struct RefusedTouch {
    const char* name;
    void (*prepare)(engine::Object& panel, engine::Button& button);
};

class WidgetsRefusedTouch : public Widgets, public ::testing::WithParamInterface<RefusedTouch> {};

TEST_P(WidgetsRefusedTouch, NeitherDownNorTheLaterUpRuns) {
    button->bind(*target, "ping", {}, engine::ButtonEvent::PointerDown);
    button->bind(*target, "pong", {}, engine::ButtonEvent::PointerUp);
    // Both events are bound by now, so an empty journal comes from the refusal and not from a lack
    // of bindings.
    GetParam().prepare(*panel, *button);
    EXPECT_FALSE(button->pointerDown());
    EXPECT_FALSE(button->held());
    // The refused down never set held(), and without it the up neither runs its binding nor
    // reports success.
    EXPECT_FALSE(button->pointerUp()) << "an up without its down is no release";
    EXPECT_TRUE(only("Manager:p").empty());
}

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
    // Lets the destruction go through, so that the binding's reference to the target reads null
    // below.
    engine.tick(kFrame);
    // The binding keeps its place with a null target. Checking this first shows that press()
    // really meets a dead target, not a shortened list.
    ASSERT_EQ(button->bindings()[0].target.get(), nullptr);
    EXPECT_TRUE(button->press());
    EXPECT_EQ(only(":p"), (coretest::Journal{"Manager:pong"}));
}

// ---------------------------------------------------------------- input in a scene's first frame

struct FirstFrameInput {
    const char* name;
    /// Gives one input between the frame that loaded the scene and the scene's first frame.
    void (*give)(engine::Engine& engine, engine::Button& select);
};

/// How the screen came: switched to at the end of a frame, or opened at once before the first
/// frame (a run that starts on it).
enum class Arrival { Switched, OpenedNow };

// Combines both arrivals with the five inputs, which makes ten cases, each on top of the Hud scene
// from SetUp.
class WidgetsFirstFrameInput
    : public Widgets,
      public ::testing::WithParamInterface<std::tuple<Arrival, FirstFrameInput>> {};

TEST_P(WidgetsFirstFrameInput, ReachesAStartedScene) {
    // A screen whose start sets what its buttons act on (the vehicle screen's current car): an
    // input in its first frame must find it set, whoever gives it.
    const auto [arrival, input] = GetParam();
    engine::Button* select = nullptr;
    // Stays 0 until the screen's start sets it to 1, so an input that came too early would note
    // "select with 0".
    int currentCar = 0;
    addScene("Garage", [&](engine::Scene& s) {
        Probe& screen = probe(s, "Garage");
        // The start also notes the input state it sees. Zeros there show that the input given
        // afterwards had not been applied yet.
        screen.onStart = [&currentCar](Probe& p) {
            const engine::Input& in = p.engine().input();
            currentCar = 1;
            p.note("start saw Fire=" + std::to_string(in.getKey("Fire")) +
                   " Steer=" + std::to_string(in.getAxis("Steer")));
        };
        screen.onPingAction = [&currentCar](Probe& p) {
            p.note("select with " + std::to_string(currentCar));
        };
        select = &s.createObject("Select").addComponent<engine::Button>();
        EXPECT_EQ(select->bind(screen, "ping"), "");
        // Bound to the touch as well as to the click, so the Press and FingerDown cases lead to
        // the same note.
        EXPECT_EQ(select->bind(screen, "ping", {}, engine::ButtonEvent::PointerDown), "");
    });
    if (arrival == Arrival::Switched) {
        // Asks for the load from inside a frame, so the switch comes at that frame's end and the
        // tick returns with Garage active.
        target->onUpdate = [](Probe& p) {
            p.engine().loadScene("Garage");
            p.onUpdate = nullptr;
        };
        engine.tick(kFrame);
    } else {
        ASSERT_TRUE(engine.loadSceneNow("Garage"));
    }
    ASSERT_EQ(engine.activeSceneName(), "Garage");
    // Taken before the input is given; no tick runs between here and the check of frameAtStart, so
    // the start must belong to this very frame.
    const std::uint64_t loadFrame = engine.time().frameCount;

    input.give(engine, *select);
    // Read before the next tick, so the start cannot be the work of a later frame. The note prints
    // Steer with six decimals because std::to_string does so for floating-point values.
    ASSERT_EQ(only("Garage:start"),
              (coretest::Journal{"Garage:start", "Garage:start saw Fire=0 Steer=0.000000"}))
        << "the scene started before the input reached it";
    EXPECT_EQ(find("Garage")->frameAtStart, loadFrame);
    const auto selected = only("Garage:select");
    // Hold, Axis and FrameAxis press nothing and leave this empty; Press and FingerDown must find
    // car 1.
    EXPECT_TRUE(selected.empty() || selected == coretest::Journal{"Garage:select with 1"});

    // The scene's first full frame: the early start must not be repeated here, and the update
    // comes once.
    engine.tick(kFrame);
    EXPECT_EQ(count("Garage:start"), 1) << "start runs once";
    EXPECT_EQ(count("Garage:update"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetsFirstFrameInput,
    ::testing::Combine(
        ::testing::Values(Arrival::Switched, Arrival::OpenedNow),
        ::testing::Values(
            FirstFrameInput{"Press", [](engine::Engine&, engine::Button& b) { b.press(); }},
            FirstFrameInput{"FingerDown",
                            [](engine::Engine&, engine::Button& b) { b.pointerDown(); }},
            FirstFrameInput{
                "Hold", [](engine::Engine& e, engine::Button&) { e.input().setKey("Fire", true); }},
            FirstFrameInput{
                "Axis", [](engine::Engine& e, engine::Button&) { e.input().setAxis("Steer", 1); }},
            FirstFrameInput{"FrameAxis",
                            [](engine::Engine& e,
                               engine::Button&) { e.input().addFrameAxis("Steer", 0.5f); }})),
    [](const auto& info) {
        // The arrival goes in front because the same five input names occur under both, and test
        // names must differ: SwitchedPress, OpenedNowPress.
        return std::string(std::get<0>(info.param) == Arrival::Switched ? "Switched"
                                                                        : "OpenedNow") +
               std::get<1>(info.param).name;
    });

TEST_F(Widgets, ASceneSwitchedToHasStartedBeforeTheFrameEnds) {
    // Whatever is drawn or looked at after the frame that switched (the picture, the bot's eye)
    // shows the screen as its start set it up, before its first update.
    addScene("Garage", [&](engine::Scene& s) { probe(s, "Garage"); });
    // Requests the switch during the frame, so both the loading and the start of the new scene
    // have to fit into the single tick below.
    target->onUpdate = [](Probe& p) {
        p.engine().loadScene("Garage");
        p.onUpdate = nullptr;
    };
    engine.tick(kFrame);
    // No update entry: the new scene was woken, enabled and started, but its first update is left
    // to the next frame.
    EXPECT_EQ(only("Garage:"),
              (coretest::Journal{"Garage:awake", "Garage:enable", "Garage:start"}));
    // The frame counter has not moved on since the switch, so equal numbers place the start in the
    // switching frame itself.
    EXPECT_EQ(find("Garage")->frameAtStart, engine.time().frameCount);
}

TEST_F(Widgets, APanelShownByAPressHasStartedBeforeTheNextPress) {
    // Two taps before one frame: the first shows a panel, the second presses a button on it,
    // whose owner sets up what it acts on when it starts.
    Probe* owner = nullptr;
    engine::Button* confirm = nullptr;
    // Set by the owner's start and read by its ping, so the note tells which of the two came
    // first.
    bool ready = false;
    {
        engine::Object& shop = engine.activeScene()->createObject("Shop", panel);
        // Switched off before the Probe is added, so the owner is not live until the first press
        // shows it.
        shop.setActive(false);
        owner = &shop.addComponent<Probe>();
        // The component is added directly here, so its journal and id are set by hand; the
        // expected "Shop:" entries depend on both.
        owner->journal = &journal;
        owner->id = "Shop";
        owner->onStart = [&ready](Probe&) { ready = true; };
        owner->onPingAction = [&ready](Probe& p) { p.note(ready ? "buy ready" : "buy unready"); };
        confirm =
            &engine.activeScene()->createObject("Confirm", &shop).addComponent<engine::Button>();
        ASSERT_EQ(confirm->bind(*owner, "ping"), "");
    }
    // The first press does no more than show the panel; nothing here starts the owner explicitly.
    target->onPingAction = [owner](Probe&) { owner->object().setActive(true); };
    ASSERT_EQ(button->bind(*target, "ping"), "");
    ASSERT_TRUE(button->press());
    // No tick lies between the two presses, so the owner's start has to be caught up before this
    // press runs its binding.
    ASSERT_TRUE(confirm->press());
    EXPECT_EQ(notes("Shop"), (coretest::Journal{"Shop:ping", "Shop:buy ready"}));
}

TEST_F(Widgets, InputInsideAFrameLeavesStartsToTheFrame) {
    // A press given by a component during a frame (a button pressing another) does not start
    // what became live in that same step: those start in the next frame, as the order says.
    Probe* late = &probe(*engine.activeScene(), "Late");
    // Switched off again at once, before a frame or an input could start it.
    late->object().setActive(false);
    button->bind(*target, "pong");
    // Makes Late live and then gives two kinds of input in the same update. Given between frames,
    // such inputs would first start what is waiting.
    target->onUpdate = [&](Probe&) {
        late->object().setActive(true);
        button->press();
        engine.input().setKey("Fire", true);
    };
    engine.tick(kFrame);
    // The press did run, as the pong below shows, yet it left Late unstarted.
    EXPECT_EQ(count("Late:start"), 0);
    EXPECT_EQ(count("Manager:pong"), 1);
    // Stops the update from pressing again, so the second tick shows only the start that was put
    // off.
    target->onUpdate = nullptr;
    engine.tick(kFrame);
    EXPECT_EQ(count("Late:start"), 1);
}

// ---------------------------------------------------------------- what is on show

namespace {

/// The shown-widget index of the Hud scene, asked as a reader of the screen asks it.
class ShownWidgets : public Widgets {
protected:
    // Borrowed from the engine, which hands it out as a service; the fixture does not own it.
    engine::ShownWidgets* shown = nullptr;
    engine::Button* second = nullptr; ///< "Canvas/Panel/Also", after Next in tree order

    void SetUp() override {
        Widgets::SetUp();
        shown = engine.service<engine::ShownWidgets>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a null index.
        ASSERT_NE(shown, nullptr);
        button->bind(*target, "addInt", 1);
        // Shares its operation with Next but has another argument, so a search can tell them apart
        // by argument or fall back on tree order. Its ping sits on PointerDown alone.
        second = &engine.activeScene()->createObject("Also", panel).addComponent<engine::Button>();
        second->bind(*target, "addInt", 2);
        second->bind(*target, "ping", {}, engine::ButtonEvent::PointerDown);
    }
    // Turns the search result into a path that can be compared, or "none". Without an argument, a
    // button bound to the operation with any argument matches.
    std::string found(std::string_view op, std::optional<int> arg = std::nullopt) const {
        const engine::Button* b = shown->findButton(*engine.activeScene(), op, arg);
        return b ? b->object().path() : "none";
    }
    bool showing(std::string_view text) const {
        return shown->showsText(*engine.activeScene(), text);
    }
};

} // namespace

TEST_F(ShownWidgets, ButtonsAreFoundByOperationArgumentAndTreeOrder) {
    EXPECT_EQ(found("addInt"), "Canvas/Panel/Next");
    EXPECT_EQ(found("addInt", 1), "Canvas/Panel/Next");
    EXPECT_EQ(found("addInt", 2), "Canvas/Panel/Also");
    // Both buttons bind addInt, but neither with 3: a given argument must match as well as the
    // operation.
    EXPECT_EQ(found("addInt", 3), "none");
    // What a held finger starts is on show as much as what a tap does.
    EXPECT_EQ(found("ping"), "Canvas/Panel/Also");
    EXPECT_EQ(found("pong"), "none");
    // Shown last, the first wins by tree order wherever it was made.
    engine.activeScene()->createObject("Top").addComponent<engine::Button>().bind(*target, "addInt",
                                                                                  2);
    // Top binds the same pair but comes after Canvas among the roots, so the earlier button keeps
    // its place.
    EXPECT_EQ(found("addInt", 2), "Canvas/Panel/Also");
    // A parent comes before its children in tree order, so this button wins although it was made
    // last.
    canvas->addComponent<engine::Button>().bind(*target, "addInt", 2);
    EXPECT_EQ(found("addInt", 2), "Canvas");
    engine::Object& first = engine.activeScene()->createObject("First", canvas);
    // Moves the whole panel under another parent; the index must still find Next there, and its
    // path now runs through First.
    panel->setParent(&first);
    EXPECT_EQ(found("addInt", 1), "Canvas/First/Panel/Next");
}

// A change that makes Next impossible to press and the step that takes it back; the test runs both
// on one scene, to see the index follow in each direction.
struct ShownCase {
    const char* name;
    void (*change)(engine::Object& panel, engine::Button& next);
    void (*undo)(engine::Object& panel, engine::Button& next);
};

class ShownWidgetsHidden : public ShownWidgets, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownWidgetsHidden, AButtonThatCannotBePressedIsNotFoundUntilItCanAgain) {
    GetParam().change(*panel, *button);
    EXPECT_EQ(found("addInt", 1), "none");
    // Hiding the panel takes Also away too. The other two cases touch Next alone, so a search
    // without an argument moves on to Also.
    EXPECT_EQ(found("addInt"), panel->activeInHierarchy() ? "Canvas/Panel/Also" : "none");
    GetParam().undo(*panel, *button);
    EXPECT_EQ(found("addInt", 1), "Canvas/Panel/Next");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownWidgetsHidden,
    ::testing::Values(ShownCase{"PanelHidden",
                                [](engine::Object& p, engine::Button&) { p.setActive(false); },
                                [](engine::Object& p, engine::Button&) { p.setActive(true); }},
                      ShownCase{"ButtonDisabled",
                                [](engine::Object&, engine::Button& b) { b.setEnabled(false); },
                                [](engine::Object&, engine::Button& b) { b.setEnabled(true); }},
                      ShownCase{"NotInteractable",
                                [](engine::Object&, engine::Button& b) { b.interactable = false; },
                                [](engine::Object&, engine::Button& b) { b.interactable = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShownWidgets, LabelTextsAreSeenAsTheyChangeAndOnlyWhileShown) {
    EXPECT_TRUE(showing("0 / 2"));
    score->setText("1 / 2");
    EXPECT_FALSE(showing("0 / 2"));
    EXPECT_TRUE(showing("1 / 2"));
    canvas->setActive(false);
    EXPECT_FALSE(showing("1 / 2"));
    score->setText("2 / 2"); // changed while hidden: seen as it is once shown again
    canvas->setActive(true);
    EXPECT_TRUE(showing("2 / 2"));
    score->object().destroy();
    // The tick carries out the destruction, after which the index must hold no entry for the
    // label.
    engine.tick(kFrame);
    EXPECT_FALSE(showing("2 / 2"));
    EXPECT_TRUE(shown->labels().empty());
}

TEST_F(ShownWidgets, ATextTwoLabelsShowIsSeenUntilBothChange) {
    auto& other = engine.activeScene()->createObject("Other", canvas).addComponent<engine::Label>();
    other.setText("0 / 2");
    // Both labels read "0 / 2" until here; from now on each text is shown by one of them.
    score->setText("1 / 2");
    EXPECT_TRUE(showing("0 / 2")) << "the other one still shows it";
    EXPECT_TRUE(showing("1 / 2"));
    other.setText("1 / 2");
    // Both now read "1 / 2", so the old text has lost its last label.
    EXPECT_FALSE(showing("0 / 2"));
    score->setText("2 / 2");
    EXPECT_TRUE(showing("1 / 2"));
    // Hiding a label takes its text off show just as changing it would; only Score with "2 / 2" is
    // left.
    other.object().setActive(false);
    EXPECT_FALSE(showing("1 / 2"));
    EXPECT_TRUE(showing("2 / 2"));
    EXPECT_FALSE(showing("2 / 2 ")) << "the whole text, not a part";
    EXPECT_FALSE(showing(""));
}

TEST_F(ShownWidgets, OnlyTheAskedScenesWidgetsCount) {
    // A surviving overlay's label and button belong to no screen the reader asked about.
    engine::Object& overlay = engine.activeScene()->createObject("Overlay");
    overlay.addComponent<engine::Label>().setText("Loading");
    overlay.addComponent<engine::Button>().bind(*target, "pong");
    // Moves the overlay out of the active scene into the persistent one, so questions about the
    // active scene no longer reach it.
    overlay.dontDestroyOnLoad();
    EXPECT_FALSE(showing("Loading"));
    EXPECT_EQ(found("pong"), "none");
    EXPECT_TRUE(shown->showsText(engine.persistentScene(), "Loading"));
    EXPECT_NE(shown->findButton(engine.persistentScene(), "pong"), nullptr);
    // The next screen's widgets replace the last one's.
    addScene("Menu", [](engine::Scene& s) {
        s.createObject("Title").addComponent<engine::Label>().setText("Main Menu");
    });
    engine.loadSceneNow("Menu");
    EXPECT_TRUE(showing("Main Menu"));
    EXPECT_FALSE(showing("0 / 2"));
    // Next and Also went with the Hud scene, and Menu brings no button of its own.
    EXPECT_EQ(shown->buttons().size(), 1u) << "only the overlay's button is left";
}
