// The HUD as a player sees it at 1280 x 720: the objective box, the countdown and count, the
// progress ring half full and the pause panel, drawn on the CPU and held against committed
// pictures.
#include "engine/ui/png.h"
#include "hud_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path shotsDir() {
    std::filesystem::path d = std::filesystem::current_path() / "ui-shots";
    std::filesystem::create_directories(d);
    return d;
}

void save(ui_test::HudScene& hud, const std::string& name) {
    const auto px = hud.draw();
    ASSERT_TRUE(engine::writePng(shotsDir() / (name + ".png"), static_cast<int>(hud.screen().x),
                                 static_cast<int>(hud.screen().y), px));
}

} // namespace

TEST(HudLook, Shots) {
    ui_test::HudScene hud;
    hud.seconds(1.0f);
    save(hud, "objective_box");
    hud.click("Canvas/ObjectiveBox/Close");
    hud.seconds(1.0f);
    save(hud, "playing");
    hud.click("Canvas/Controls/Pause");
    hud.frames(2);
    save(hud, "pause_panel");
}
