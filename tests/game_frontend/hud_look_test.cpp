// The HUD as a player sees it: the objective box, the countdown and count, the progress ring
// half full and the pause panel, drawn on the CPU and held against committed pictures
// (tests/data/ui). Each run leaves its pictures in the build folder's ui-shots; to take new
// references after a deliberate change of look, run with PONDRAGE_UPDATE_UI_REFS=1 and look at
// every picture before committing it.
#include "engine/controls/onscreen.h"
#include "engine/input/bindings.h"
#include "engine/render/image.h"
#include "engine/ui/widgets.h"
#include "game/objectives/water_spray.h"
#include "hud_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

using engine::Rect;

const std::filesystem::path kRefs = std::filesystem::path(PONDRAGE_TEST_DATA) / "ui";

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

Picture shoot(ui_test::HudScene& hud) {
    return Picture{static_cast<int>(hud.screen().x), static_cast<int>(hud.screen().y), hud.draw()};
}

/// Holds the picture against its reference: the same size, and few pixels visibly different
/// (a moved or missing widget changes thousands).
void expectLooksLike(const Picture& pic, const std::string& name) {
    const std::filesystem::path shots = PONDRAGE_UI_SHOTS;
    std::filesystem::create_directories(shots);
    const engine::RgbaImage shot{pic.width, pic.height, pic.rgba};
    std::string error;
    ASSERT_TRUE(engine::writePng(shots / (name + ".png"), shot, error)) << error;
    if (std::getenv("PONDRAGE_UPDATE_UI_REFS")) {
        std::filesystem::create_directories(kRefs);
        ASSERT_TRUE(engine::writePng(kRefs / (name + ".png"), shot, error)) << error;
        return;
    }
    const engine::RgbaImage ref = engine::readPng(kRefs / (name + ".png"), error);
    ASSERT_FALSE(ref.empty()) << error;
    ASSERT_EQ(ref.width, pic.width);
    ASSERT_EQ(ref.height, pic.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pic.rgba.size(); i += 4) {
        int worst = 0;
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(pic.rgba[i + k]) - int(ref.pixels[i + k])));
        if (worst > 40) ++differing;
    }
    EXPECT_LT(differing, 200u) << name << ": " << differing
                               << " pixels differ from the reference; see " << shots / name
                               << ".png";
}

/// Share of the rectangle's pixels that are near the text colour (white).
double textShare(const Picture& pic, const Rect& r) {
    std::size_t text = 0, all = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max().y); ++y)
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max().x); ++x) {
            const std::uint8_t* p = pic.at(x, y);
            ++all;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++text;
        }
    return all ? static_cast<double>(text) / all : 0.0;
}

class HudLook : public ::testing::Test {
protected:
    ui_test::HudScene hud;
    void SetUp() override { hud.seconds(1.0f); }
    void closeObjectiveAndTutorial() {
        hud.click("Canvas/ObjectiveBox/Close");
        hud.seconds(0.5f);
        hud.click("Canvas/Tutorial/Ok");
        hud.seconds(1.5f);
    }
};

} // namespace

TEST_F(HudLook, ObjectiveBoxAtTheStart) {
    const Picture pic = shoot(hud);
    expectLooksLike(pic, "objective_box");
    const Rect text = hud.rectOf("Canvas/ObjectiveBox/Text");
    EXPECT_GT(textShare(pic, text), 0.03) << "the objective is written in the box";
}

TEST_F(HudLook, CountdownAndCountWhilePlaying) {
    closeObjectiveAndTutorial();
    const Picture pic = shoot(hud);
    expectLooksLike(pic, "playing");
    EXPECT_GT(textShare(pic, hud.rectOf("Canvas/Controls/TimerShow/Text")), 0.02);
    EXPECT_GT(textShare(pic, hud.rectOf("Canvas/Controls/Count")), 0.02);
}

TEST_F(HudLook, ProgressRingHalfFull) {
    closeObjectiveAndTutorial();
    hud.engine().findObject("Canvas/RadialProgressBar")->setActive(true);
    hud.engine()
        .findObject("Canvas/RadialProgressBar/Fill")
        ->getComponent<engine::Image>()
        ->fillAmount = 0.5f;
    const Picture pic = shoot(hud);
    expectLooksLike(pic, "ring_half");
    // Filled clockwise from the top: the right half of the ring is lit, the left is not.
    const Rect ring = hud.rectOf("Canvas/RadialProgressBar/Fill");
    const engine::Vec2 c = ring.center();
    const float r = ring.size.x * 0.43f; // on the ring's band
    auto lit = [&](float dx, float dy) {
        const std::uint8_t* p = pic.at(static_cast<int>(c.x + dx), static_cast<int>(c.y + dy));
        return p[0] > 200 && p[1] > 160 && p[2] < 120; // the ring's yellow
    };
    EXPECT_TRUE(lit(r, 0)) << "right";
    EXPECT_TRUE(lit(r * 0.7f, -r * 0.7f)) << "upper right";
    EXPECT_TRUE(lit(r * 0.7f, r * 0.7f)) << "lower right";
    EXPECT_FALSE(lit(-r, 0)) << "left";
    EXPECT_FALSE(lit(-r * 0.7f, -r * 0.7f)) << "upper left";
}

TEST_F(HudLook, PausePanel) {
    closeObjectiveAndTutorial();
    hud.click("Canvas/Controls/Pause");
    hud.frames(2);
    const Picture pic = shoot(hud);
    expectLooksLike(pic, "pause_panel");
    EXPECT_GT(textShare(pic, hud.rectOf("Canvas/PausePanel/Title")), 0.02);
}

TEST(HudLookFourThree, ControlsStayInTheCornersAndTextFits) {
    ui_test::HudScene hud(1, {1024.0f, 768.0f});
    hud.seconds(1.0f);
    const Picture pic = shoot(hud);
    expectLooksLike(pic, "objective_box_4x3");
    const Rect gas = hud.rectOf("GoatControls/Pedals/Gas");
    EXPECT_LE(gas.max().x, 1024.0f);
    EXPECT_GT(gas.min.x, 1024.0f * 0.75f) << "under the right thumb";
    const Rect wheel = hud.rectOf("GoatControls/Wheel");
    EXPECT_LT(wheel.max().x, 1024.0f * 0.4f) << "under the left thumb";
    EXPECT_GT(textShare(pic, hud.rectOf("Canvas/ObjectiveBox/Text")), 0.03);
}

namespace {

struct ControlsCase {
    int level;
    bool joystick; ///< after the STEER button switched from the wheel and pedals
    engine::Vec2 screen;
};

// Failure messages name the case as the test name does, not as bytes.
void PrintTo(const ControlsCase& c, std::ostream* os) {
    *os << "level " << c.level << (c.joystick ? ", joystick, " : ", wheel, ") << c.screen.x << "x"
        << c.screen.y;
}

std::string controlsCaseName(const ::testing::TestParamInfo<ControlsCase>& info) {
    const ControlsCase& c = info.param;
    return "Level" + std::to_string(c.level) + (c.joystick ? "Joystick" : "Wheel") +
           std::to_string(static_cast<int>(c.screen.x)) + "x" +
           std::to_string(static_cast<int>(c.screen.y));
}

std::vector<ControlsCase> allControlsCases() {
    std::vector<ControlsCase> out;
    for (int level = 1; level <= 7; ++level)
        for (bool joystick : {false, true})
            for (engine::Vec2 screen : {engine::Vec2(1280, 720), engine::Vec2(1024, 768)})
                out.push_back({level, joystick, screen});
    return out;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

class HudControls : public ::testing::TestWithParam<ControlsCase> {};

} // namespace

// Every control a thumb works in a level (the pedals, wheel or stick, and the level's own action
// buttons, such as the spray on the fire levels) lies inside the window and clear of the others,
// so no button hides another.
TEST_P(HudControls, FitTheWindowAndStayClearOfEachOther) {
    const ControlsCase& c = GetParam();
    ui_test::HudScene hud(c.level, c.screen);
    hud.seconds(1.0f);
    // Close the level's opening messages as a player does, until the controls show.
    const auto shown = [&](const std::string& path) {
        for (const auto& n : hud.nodes())
            if (n.object->path() == path) return true;
        return false;
    };
    for (int i = 0; i < 20 && !shown("Canvas/Controls/ChangeControls"); ++i) {
        for (const char* dialog : {"Canvas/ObjectiveBox/Close", "Canvas/Tutorial/Ok"})
            if (shown(dialog)) hud.click(dialog);
        hud.seconds(0.5f);
    }
    if (c.joystick) {
        hud.click("Canvas/Controls/ChangeControls");
        hud.seconds(0.5f);
    }
    std::vector<engine::UiNode> controls;
    for (const auto& n : hud.nodes()) {
        const auto* button = n.object->getComponent<engine::Button>();
        if ((button && button->isLive()) || n.object->getComponent<engine::PointerWidget>())
            controls.push_back(n);
    }
    ASSERT_GE(controls.size(), 4u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Rect& r = controls[i].rect;
        const std::string name = controls[i].object->path();
        EXPECT_GE(r.min.x, 0.0f) << name;
        EXPECT_GE(r.min.y, 0.0f) << name;
        EXPECT_LE(r.max().x, c.screen.x) << name;
        EXPECT_LE(r.max().y, c.screen.y) << name;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const bool nested = controls[i].object->isDescendantOf(*controls[j].object) ||
                                controls[j].object->isDescendantOf(*controls[i].object);
            EXPECT_TRUE(nested || !overlap(r, controls[j].rect))
                << name << " and " << controls[j].object->path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, HudControls, ::testing::ValuesIn(allControlsCases()),
                         controlsCaseName);

// Every button the default keys and pad buttons name is a button of the gameplay scene, so a
// renamed button cannot leave a key silently doing nothing.
TEST(DefaultBindings, NameButtonsOfTheGameplayScene) {
    engine::BindingTable table;
    std::vector<std::string> problems;
    table.readFile(std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt", problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    ui_test::HudScene hud(7);
    for (const auto& [input, actions] : table.all())
        for (const engine::BindingAction& a : actions) {
            if (a.kind != engine::BindingAction::Kind::Press &&
                a.kind != engine::BindingAction::Kind::Control)
                continue;
            const engine::Object* o = hud.engine().findObject(a.name);
            EXPECT_TRUE(o && o->getComponent<engine::Button>()) << input << " names " << a.name;
        }
}

// On a fire level the keyboard works the spray as the on-screen button does: held to spray,
// let go to stop, and R aims it up.
TEST(DefaultBindings, TheSprayKeySpraysOnTheFireLevel) {
    engine::BindingTable table;
    std::vector<std::string> problems;
    table.readFile(std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt", problems);
    ui_test::HudScene hud(7);
    engine::InputMapper keys(table, hud.feed());
    for (int i = 0;
         i < 20 && !hud.engine().findObject("Canvas/Controls/Spray")->activeInHierarchy(); ++i) {
        for (const char* dialog : {"Canvas/ObjectiveBox/Close", "Canvas/Tutorial/Ok"})
            if (const auto* o = hud.engine().findObject(dialog); o && o->activeInHierarchy())
                hud.click(dialog);
        hud.seconds(0.5f);
    }
    auto* spray = hud.engine().findObject("Goose/Nozzle")->getComponent<game::WaterSpray>();
    ASSERT_NE(spray, nullptr);
    EXPECT_FALSE(spray->spraying());
    keys.button("key E", true);
    hud.seconds(0.2f);
    EXPECT_TRUE(spray->spraying());
    const float level = hud.engine().findObject("Goose/Nozzle")->localEulerAngles().x;
    keys.button("key R", true);
    hud.seconds(0.5f);
    EXPECT_NE(hud.engine().findObject("Goose/Nozzle")->localEulerAngles().x, level) << "aimed up";
    keys.button("key R", false);
    keys.button("key E", false);
    hud.seconds(0.2f);
    EXPECT_FALSE(spray->spraying());
}
