// Canvas layout: the HUD keeps its proportions from 16:9 to 4:3, anchors place widgets in their
// parents, hidden subtrees are not laid out and canvases stack by sort order.
#include "ui_fixture.h"

using engine::Rect;
using engine::Vec2;
using ui_test::UiTest;

namespace {

// `match` 0 follows the width alone, 1 the height alone, and values between blend the two; `scale`
// is the factor expected for that screen.
struct ScaleCase {
    const char* name;
    Vec2 screen;
    float match;
    float scale;
};

class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

// The canvas stands alone, without a scene, and keeps its default reference size, which the rows
// take to be 1280 x 720.
TEST_P(CanvasScale, BlendsWidthAndHeight) {
    engine::Canvas c;
    c.matchWidthOrHeight = GetParam().match;
    EXPECT_NEAR(c.scaleFor(GetParam().screen), GetParam().scale, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScale,
    ::testing::Values(ScaleCase{"Reference", {1280, 720}, 0.5f, 1.0f},
                      ScaleCase{"FullHd", {1920, 1080}, 0.5f, 1.5f},
                      // 4:3 at the reference height: the geometric mean of 0.75 and 1.
                      ScaleCase{"FourThreeBlend", {960, 720}, 0.5f, 0.8660254f},
                      ScaleCase{"FourThreeByWidth", {960, 720}, 0.0f, 0.75f},
                      ScaleCase{"FourThreeByHeight", {960, 720}, 1.0f, 1.0f},
                      ScaleCase{"TwiceWideHalfHigh", {2560, 360}, 0.5f, 1.0f},
                      ScaleCase{"MinimisedWindow", {0, 0}, 0.5f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Anchors are fractions of the parent, pivot is a fraction of the widget itself, and position and
// size are in pixels. The size is added to the span between the anchors, so it is the whole size
// only where both anchors are the same point.
struct PlaceCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect expected; ///< in a parent at (100, 50) of 400 x 200
};

class Anchoring : public ::testing::TestWithParam<PlaceCase> {};

// The size is the anchored span plus sizeDelta. The pivot then lands on the anchor point moved by
// the position. For TopRightCornerInset the anchor point is (500, 50), moved to (484, 66); pivot
// (1, 0) puts the right edge there, so the left edge is 484 - 72 = 412.
TEST_P(Anchoring, PlacesInTheParent) {
    const PlaceCase& c = GetParam();
    engine::RectTransform rt;
    // The transform's fields have a third component, which plays no part in this flat placement
    // and is left at zero.
    rt.anchorMin = {c.anchorMin, 0};
    rt.anchorMax = {c.anchorMax, 0};
    rt.pivot = {c.pivot, 0};
    rt.anchoredPosition = {c.position, 0};
    rt.sizeDelta = {c.size, 0};
    // The parent is off the origin and twice as wide as high, so a lost offset or a mix-up of the
    // axes changes the result.
    const Rect r = rt.place(Rect{{100, 50}, {400, 200}});
    EXPECT_FLOAT_EQ(r.min.x, c.expected.min.x);
    EXPECT_FLOAT_EQ(r.min.y, c.expected.min.y);
    EXPECT_FLOAT_EQ(r.size.x, c.expected.size.x);
    EXPECT_FLOAT_EQ(r.size.y, c.expected.size.y);
}

// StretchedWithInset spans the whole parent: 400 - 20 = 380 wide and centred on 300, so it starts
// at 110. In NegativeSizeIsEmpty the width is cut to 0 after placing: the left edge comes from the
// raw -5, as 300 + 2.5 = 302.5.
INSTANTIATE_TEST_SUITE_P(Anchors, Anchoring,
                         ::testing::Values(PlaceCase{"CentredPoint",
                                                     {.5f, .5f},
                                                     {.5f, .5f},
                                                     {.5f, .5f},
                                                     {0, 0},
                                                     {40, 20},
                                                     Rect{{280, 140}, {40, 20}}},
                                           PlaceCase{"TopRightCornerInset",
                                                     {1, 0},
                                                     {1, 0},
                                                     {1, 0},
                                                     {-16, 16},
                                                     {72, 72},
                                                     Rect{{412, 66}, {72, 72}}},
                                           PlaceCase{"BottomLeftCornerInset",
                                                     {0, 1},
                                                     {0, 1},
                                                     {0, 1},
                                                     {10, -10},
                                                     {50, 30},
                                                     Rect{{110, 210}, {50, 30}}},
                                           PlaceCase{"StretchedWithInset",
                                                     {0, 0},
                                                     {1, 1},
                                                     {.5f, .5f},
                                                     {0, 0},
                                                     {-20, -10},
                                                     Rect{{110, 55}, {380, 190}}},
                                           PlaceCase{"TopBarStretchedAcross",
                                                     {0, 0},
                                                     {1, 0},
                                                     {.5f, 0},
                                                     {0, 0},
                                                     {0, 30},
                                                     Rect{{100, 50}, {400, 30}}},
                                           PlaceCase{"NegativeSizeIsEmpty",
                                                     {.5f, .5f},
                                                     {.5f, .5f},
                                                     {.5f, .5f},
                                                     {0, 0},
                                                     {-5, 10},
                                                     Rect{{302.5f, 145}, {0, 10}}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Insets are given in reference pixels, so on the screen they are multiplied by the canvas scale.
// At 1920 x 1080 that is 1.5: the pause button's 16 becomes 24, which puts its right edge at 1896,
// and the pedal's 20 becomes 30, which puts its corner at (1890, 1050).
TEST_F(UiTest, CornerWidgetsStayInTheirCornersAtFourThree) {
    build([](engine::Scene& s, engine::Object& canvas) {
        ui_test::place(s.createObject("Pause", &canvas), {1, 0}, {1, 0}, {1, 0}, {-16, 16},
                       {72, 72});
        ui_test::place(s.createObject("Gas", &canvas), {1, 1}, {1, 1}, {1, 1}, {-20, -20},
                       {130, 200});
    });
    for (Vec2 size : {Vec2(1280, 720), Vec2(1024, 768), Vec2(800, 600), Vec2(1920, 1080)}) {
        // Set before rectOf(), which lays the canvas out for the fixture's current screen.
        screen = size;
        const float s = engine.findObject("Canvas")->getComponent<engine::Canvas>()->scaleFor(size);
        const Rect pause = rectOf("Canvas/Pause");
        const Rect gas = rectOf("Canvas/Gas");
        EXPECT_NEAR(pause.max().x, size.x - 16 * s, 1e-3) << size.x << "x" << size.y;
        EXPECT_NEAR(pause.min.y, 16 * s, 1e-3);
        EXPECT_NEAR(gas.max().x, size.x - 20 * s, 1e-3);
        EXPECT_NEAR(gas.max().y, size.y - 20 * s, 1e-3);
        // One scale serves both axes; separate ones for width and height would stretch the pedal
        // at 4:3.
        EXPECT_NEAR(gas.size.y / gas.size.x, 200.0f / 130.0f, 1e-4) << "keeps its shape";
    }
}

// Fill is given no placement of its own and takes its parent's rectangle exactly. Inside is active
// itself but sits under an inactive parent, which is enough to leave it out.
TEST_F(UiTest, ChildrenWithoutRectFillTheirParentAndHiddenSubtreesAreLeftOut) {
    build([](engine::Scene& s, engine::Object& canvas) {
        engine::Object& panel = s.createObject("Panel", &canvas);
        ui_test::centred(panel, {0, 0}, {400, 200});
        s.createObject("Fill", &panel);
        engine::Object& hidden = s.createObject("Hidden", &canvas);
        s.createObject("Inside", &hidden);
        hidden.setActive(false);
    });
    EXPECT_EQ(rectOf("Canvas/Panel/Fill"), rectOf("Canvas/Panel"));
    std::vector<std::string> paths;
    for (const auto& n : nodes())
        paths.push_back(n.object->path());
    // Comparing the whole list checks the order as well: a parent comes before its children, so
    // children are drawn over it.
    EXPECT_EQ(paths, (std::vector<std::string>{"Canvas", "Canvas/Panel", "Canvas/Panel/Fill"}));
}

// Controls comes first with order 1. Canvas and Overlay tie at 2 and keep the order in which they
// were made. Nested follows its parent in spite of its -5, which would put it ahead of them all if
// it were sorted as a root.
TEST_F(UiTest, CanvasesDrawBySortOrderThenSceneOrder) {
    build([](engine::Scene& s, engine::Object& canvas) {
        canvas.getComponent<engine::Canvas>()->sortOrder = 2;
        // Made without a parent, so these two are roots and take part in the sorting.
        s.createObject("Controls").addComponent<engine::Canvas>().sortOrder = 1;
        s.createObject("Overlay").addComponent<engine::Canvas>().sortOrder = 2;
        // A canvas inside a canvas is part of it, not a second root.
        s.createObject("Nested", &canvas).addComponent<engine::Canvas>().sortOrder = -5;
    });
    std::vector<std::string> paths;
    for (const auto& n : nodes())
        paths.push_back(n.object->path());
    EXPECT_EQ(paths, (std::vector<std::string>{"Controls", "Canvas", "Canvas/Nested", "Overlay"}));
}
