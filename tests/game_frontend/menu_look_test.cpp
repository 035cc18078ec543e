// The menu screens as a player sees them: laid out at two window shapes, every shown button
// inside the window and clear of the others, and a finger on a button's picture presses it.
// Each screen's picture is written beside the build to look at.

#include "app_fixture.h"
#include "engine/controls/controls_feed.h"
#include "engine/prefs/prefs.h"
#include "engine/render/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/painter.h"
#include "engine/ui/pointer.h"
#include "game/state/game_constants.h"

using frontend_test::App;
using GC = game::GameConstants;

namespace {

// One row per menu scene. The tap is a full object path compared as text with the path of each
// laid-out button, so renaming or moving that object in the content makes the test say it is not
// shown.
struct Screen {
    const char* scene;
    const char* tap;     ///< a button a player taps there
    const char* leadsTo; ///< the scene the tap loads (after its delay)
};

class MenuLook : public ::testing::TestWithParam<Screen> {};

// Keeps the laid-out nodes that carry a live button. The nodes are copied out with their
// rectangles, so the result does not depend on the list passed in.
std::vector<engine::UiNode> shownButtons(const std::vector<engine::UiNode>& nodes) {
    std::vector<engine::UiNode> out;
    for (const auto& n : nodes)
        if (auto* b = n.object->getComponent<engine::Button>(); b && b->isLive()) out.push_back(n);
    return out;
}

// Strict comparisons on both axes, so buttons that merely touch are clear of each other: with one
// spanning x 0 to 100 and the next 100 to 200, the test 100 < 100 fails and there is no overlap.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

TEST_P(MenuLook, ButtonsFitTheWindowAndATapPressesThem) {
    // One wide and one squarer window (16:9 and 4:3). The app is built anew for each, since the
    // tap at the end leaves the scene.
    for (const engine::Vec2 screen : {engine::Vec2(1280, 720), engine::Vec2(1024, 768)}) {
        App app(true);
        // With the consent question answered its panel does not cover the main menu, and with free
        // mode unlocked its tile loads the level instead of showing the locked panel.
        app.prefs().setInt(GC::privacy, 1);
        app.prefs().setInt(GC::freeModeStatus, 1);
        app.open(GetParam().scene);
        app.seconds(0.5);
        // The same laid-out nodes serve the checks, the picture and the finger, so what is
        // measured is also what is drawn and pressed.
        const auto nodes = engine::layoutCanvases(engine::canvasRoots(app.engine()), screen);
        const auto buttons = shownButtons(nodes);
        // Without this, a screen that shows no buttons would pass the loop below with nothing
        // checked.
        ASSERT_FALSE(buttons.empty());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const engine::Rect& r = buttons[i].rect;
            const std::string name = buttons[i].object->path();
            EXPECT_GE(r.min.x, 0.0f) << name;
            EXPECT_GE(r.min.y, 0.0f) << name;
            EXPECT_LE(r.max().x, screen.x) << name;
            EXPECT_LE(r.max().y, screen.y) << name;
            // Starting at i + 1 compares each pair once. A button placed inside another has to
            // overlap it, so such pairs are let through.
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const bool nested = buttons[i].object->isDescendantOf(*buttons[j].object) ||
                                    buttons[j].object->isDescendantOf(*buttons[i].object);
                EXPECT_TRUE(nested || !overlap(r, buttons[j].rect))
                    << name << " and " << buttons[j].object->path();
            }
        }
        // The picture is drawn for the wide window alone; its file name carries just the scene, so
        // a second shape would overwrite the first.
        if (screen.x == 1280) {
            engine::UiPainter painter;
            const auto quads = painter.paint(nodes, nullptr);
            const auto rgba = engine::rasterise(1280, 720, quads, painter.textures(),
                                                engine::Vec4(0.49f, 0.78f, 0.89f, 1.0f));
            const std::filesystem::path shots = PONDRAGE_UI_SHOTS;
            std::filesystem::create_directories(shots);
            std::string error;
            EXPECT_TRUE(engine::writePng(shots / (std::string("menu_") + GetParam().scene + ".png"),
                                         engine::RgbaImage{1280, 720, rgba}, error))
                << error;
        }
        // A finger on the button's picture, as on a phone.
        engine::ControlsFeed feed(app.engine());
        engine::PointerRouter router(feed);
        // Points into the buttons list, which must stay unchanged until the finger has gone up.
        const engine::Rect* target = nullptr;
        for (const auto& n : buttons)
            if (n.object->path() == GetParam().tap) target = &n.rect;
        ASSERT_NE(target, nullptr) << GetParam().tap << " is not shown";
        // Down and up use the same finger number and the same point, which makes the pair a tap
        // rather than a drag.
        router.down(0, target->center(), nodes);
        router.up(0, target->center(), nodes);
        // Four seconds leaves room for the longest wait among these taps, the 3 s delay before a
        // level or the mode screen loads.
        EXPECT_TRUE(app.until("scene", std::string("load ") + GetParam().leadsTo, 4.0))
            << GetParam().tap;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MenuLook,
    ::testing::Values(Screen{"MainMenu", "Canvas/Buttons/Play", "ModeSelection"},
                      Screen{"ModeSelection", "Canvas/Modes/FreeMode", "GamePlay"},
                      Screen{"LevelSelection", "Canvas/Levels/Level1", "GamePlay"},
                      Screen{"CharacterSelection", "Canvas/Select", "LevelSelection"},
                      Screen{"VehicleSelection", "Canvas/Home", "MainMenu"}),
    [](const auto& info) { return std::string(info.param.scene); });

/// Draws what the canvases show at 1280x720 and writes it beside the build.
std::vector<engine::UiNode> picture(App& app, const std::string& name) {
    const auto nodes =
        engine::layoutCanvases(engine::canvasRoots(app.engine()), engine::Vec2(1280, 720));
    engine::UiPainter painter;
    const auto rgba =
        engine::rasterise(1280, 720, painter.paint(nodes, nullptr), painter.textures(),
                          engine::Vec4(0.49f, 0.78f, 0.89f, 1.0f));
    const std::filesystem::path shots = PONDRAGE_UI_SHOTS;
    std::filesystem::create_directories(shots);
    std::string error;
    // A failed write is an EXPECT because this function returns a value; GoogleTest's ASSERT
    // macros can only be used in functions returning void.
    EXPECT_TRUE(
        engine::writePng(shots / (name + ".png"), engine::RgbaImage{1280, 720, rgba}, error))
        << error;
    return nodes;
}

TEST(MenuLook, TheLoadingScreenAndTheConsentPanel) {
    App app(true);
    // No consent answer is stored here, unlike in the test above, so the main menu comes up with
    // its privacy panel open.
    app.open("first");
    app.seconds(1.0);
    picture(app, "menu_Loading");
    EXPECT_TRUE(app.shown("Canvas/LoadingRing/Fill"));
    ASSERT_TRUE(app.until("scene", "load MainMenu"));
    app.frames(2);
    const auto nodes = picture(app, "menu_PrivacyPanel");
    // The consent panel's buttons are on screen.
    int shownButtons = 0;
    // Counts the panel's buttons among the laid-out nodes, so one that exists but is hidden is
    // missing from the total of three.
    for (const auto& n : nodes)
        if (n.object->isDescendantOf(app.object("Canvas/PrivacyPanel")) &&
            n.object->getComponent<engine::Button>()) {
            ++shownButtons;
            EXPECT_GE(n.rect.min.x, 0.0f);
            EXPECT_LE(n.rect.max().y, 720.0f);
        }
    EXPECT_EQ(shownButtons, 3);
    // One panel at a time: nothing of the menu beneath shows or takes a press.
    EXPECT_EQ(std::find_if(nodes.begin(), nodes.end(),
                           [&](const engine::UiNode& n) {
                               // Compared by address: the Play button still exists in the scene,
                               // but it must have no node in the layout while the panel is up.
                               return n.object == &app.object("Canvas/Buttons/Play");
                           }),
              nodes.end());
}

} // namespace
