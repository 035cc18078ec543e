// Markers over the world: where a point shows through the camera, and the arrow at the screen's
// edge that points toward one out of sight (behind the camera too); and what the painter draws
// for a WorldMarkers widget.
#include "engine/render/draw_list.h"
#include "engine/ui/painter.h"
#include "engine/ui/world_marks.h"
#include "ui_fixture.h"

#include <cmath>
#include <optional>

namespace {

using engine::Vec2;
using engine::Vec3;

const Vec2 kScreen{1280.0f, 720.0f};
// How far in from the screen's edges, in pixels, the arrow is kept.
constexpr float kMargin = 50.0f;

/// A camera at the origin looking along +z (the way our objects face), 60 degrees high.
glm::mat4 camera() {
    engine::ViewSetup v;
    v.position = Vec3(0.0f);
    // The scalar part comes first, so this is the identity: no turn at all.
    v.rotation = engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
    v.fieldOfView = 60.0f;
    return engine::viewProjection(v, kScreen.x / kScreen.y);
}

// One world point with what is expected of it: a place on the screen, or the arrow's place and
// angle. When shownAt is set, the arrow fields are not read.
struct MarkCase {
    const char* name;
    Vec3 world;
    std::optional<Vec2> shownAt; ///< where it shows, when it is on the screen
    Vec2 arrowAt;                ///< else where the edge arrow sits
    float arrowAngle;            ///< and which way it points (clockwise from up)
};

// Half the height the camera sees at distance 10, from half of its 60 degrees: 10 x tan 30 = 5.77.
// A point that high lies on the screen's top edge.
const float kHalfHeightAt10 = 10.0f * std::tan(glm::radians(30.0f));

// Pixels count downward from the top left. HalfWayUp is 2.89 high, half of 5.77, so it shows 180
// px above the middle, at 360 - 180 = 180. FarRight puts its arrow at x = 1280 - 50 = 1230.
const MarkCase kCases[] = {
    {"Ahead", {0, 0, 10}, Vec2(640, 360), {}, 0},
    {"HalfWayUp", {0, 0.5f * kHalfHeightAt10, 10}, Vec2(640, 180), {}, 0},
    {"FarRight", {100, 0, 10}, std::nullopt, {1280 - kMargin, 360}, 90},
    {"HighAbove", {0, 100, 10}, std::nullopt, {640, kMargin}, 0},
    {"StraightBehind", {0, 0, -10}, std::nullopt, {640, 720 - kMargin}, 180},
    {"BehindOnTheLeft", {-10, 0, -5}, std::nullopt, {kMargin, 360}, -90},
    {"BehindAndAboveStillPointsDown", {0, 8, -10}, std::nullopt, {640, 720 - kMargin}, 180},
};

class WorldMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(WorldMark, ShowsAtItsPlaceOrAnArrowPointsToIt) {
    const MarkCase& c = GetParam();
    const auto p = engine::projectToScreen(camera(), c.world, kScreen);
    const bool shown = engine::onScreen(camera(), c.world, kScreen);
    // Fatal, because the branches below rely on both agreeing: the first one reads shownAt.
    ASSERT_EQ(shown, c.shownAt.has_value());
    if (shown) {
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.shownAt->x, 0.01f);
        EXPECT_NEAR(p->y, c.shownAt->y, 0.01f);
        return;
    }
    const engine::EdgeArrow a = engine::edgeArrowToward(camera(), c.world, kScreen, kMargin);
    EXPECT_NEAR(a.position.x, c.arrowAt.x, 0.5f);
    EXPECT_NEAR(a.position.y, c.arrowAt.y, 0.5f);
    EXPECT_NEAR(a.angleDegrees, c.arrowAngle, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldMark, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorldMark, BehindTheCameraHasNoPlaceOnTheScreen) {
    EXPECT_FALSE(engine::projectToScreen(camera(), {0, 0, -10}, kScreen));
    // The depth here is 0, and a perspective projection divides by depth, so such a point has no
    // place either.
    EXPECT_FALSE(engine::projectToScreen(camera(), {3, 0, 0}, kScreen)) << "on the camera's plane";
    EXPECT_FALSE(engine::onScreen(camera(), {0, 0, -10}, kScreen));
}

TEST(WorldMark, TheArrowStaysOnTheInsetRingInEveryDirection) {
    for (float deg = 0.0f; deg < 360.0f; deg += 7.5f) {
        const float a = glm::radians(deg);
        // Circles through points out of sight, both ahead and behind, with z between -45 and 35.
        // At 0 degrees the point is (0, 30, 35), above the view, which reaches only 35 x tan 30 =
        // 20.2 up at that depth.
        const Vec3 p(std::sin(a) * 50.0f, std::cos(a) * 30.0f, -5.0f + 40.0f * std::cos(a));
        const engine::EdgeArrow e = engine::edgeArrowToward(camera(), p, kScreen, kMargin);
        const bool onRing = std::abs(e.position.x - kMargin) < 0.5f ||
                            std::abs(e.position.x - (kScreen.x - kMargin)) < 0.5f ||
                            std::abs(e.position.y - kMargin) < 0.5f ||
                            std::abs(e.position.y - (kScreen.y - kMargin)) < 0.5f;
        EXPECT_TRUE(onRing) << deg << ": " << e.position.x << ", " << e.position.y;
        // Lying on one of the four lines is not enough, as they run on past the corners; these
        // bounds keep the arrow on the rectangle itself.
        EXPECT_GE(e.position.x, kMargin - 0.5f);
        EXPECT_LE(e.position.x, kScreen.x - kMargin + 0.5f);
        EXPECT_GE(e.position.y, kMargin - 0.5f);
        EXPECT_LE(e.position.y, kScreen.y - kMargin + 0.5f);
    }
}

class MarkersPainted : public ui_test::UiTest {
protected:
    // Set by the scene's builder during SetUp and owned by the scene object, not by the fixture.
    engine::WorldMarkers* marks = nullptr;
    engine::UiPainter painter;
    engine::UiView view{camera(), kScreen};

    void SetUp() override {
        build([this](engine::Scene& s, engine::Object& canvas) {
            marks = &s.createObject("Markers", &canvas).addComponent<engine::WorldMarkers>();
        });
    }
    // Lays the canvas out again for each call, so marks and active flags changed in between are
    // taken in. A null view stands for having no camera.
    std::vector<engine::UiQuad> paint(const engine::UiView* v) {
        return painter.paint(nodes(), nullptr, v);
    }
};

TEST_F(MarkersPainted, EachMarkInSightIsDrawnWithItsTipOnThePoint) {
    marks->add({0, 0, 10}, {1, 0.8f, 0.2f, 1});
    marks->add({2, 0, 10}, {1, 0.8f, 0.2f, 1});
    const auto quads = paint(&view);
    // A shadow and the picture for each.
    ASSERT_EQ(quads.size(), 4u);
    // The shadow comes first in each pair, so the pictures are at the odd places, 1 and 3.
    const engine::UiQuad& first = quads[1];
    EXPECT_NEAR(first.rect.center().x, 640.0f, 0.01f);
    EXPECT_NEAR(first.rect.max().y, 360.0f, 0.01f) << "the tip touches the point";
    EXPECT_EQ(first.color, engine::Vec4(1, 0.8f, 0.2f, 1));
    // At distance 10 half the width seen is 5.77 x 1280 / 720 = 10.26, so x = 2 lands near 640 + 2
    // / 10.26 x 640 = 765.
    EXPECT_GT(quads[3].rect.center().x, 640.0f);
    EXPECT_EQ(quads[1].angleDegrees, 0.0f);
}

TEST_F(MarkersPainted, OneNearTheTopPointsUpAtItsFootFromBelow) {
    marks->topClear = 100.0f;
    // 20 px from the top: the picture would cover the top row. Its foot is at 60 px.
    const float y = (1.0f - 20.0f / 360.0f) * kHalfHeightAt10;
    const float foot = (1.0f - 60.0f / 360.0f) * kHalfHeightAt10;
    // The third argument is the foot, the point the turned marker touches from below. Row 20 lies
    // inside the 100 px kept clear.
    marks->add({0, y, 10}, {1, 1, 1, 1}, {0, foot, 10});
    marks->add({0, 0, 10}, {1, 1, 1, 1});
    const auto quads = paint(&view);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[1].angleDegrees, 180.0f);
    EXPECT_NEAR(quads[1].rect.min.y, 60.0f, 0.05f) << "its tip under the foot, from below";
    EXPECT_EQ(quads[3].angleDegrees, 0.0f) << "one lower down stays above its point";
}

TEST_F(MarkersPainted, NoneInSightShowsOneArrowTowardTheFirst) {
    // The two colours differ, so the colour of the one arrow tells which mark it points to.
    marks->add({0, 0, -10}, {0.3f, 1, 0.45f, 1}); // behind: the nearest, listed first
    marks->add({100, 0, 10}, {1, 1, 1, 1});       // far to the right
    const auto quads = paint(&view);
    // One arrow with its shadow, however many marks are out of sight.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].color, engine::Vec4(0.3f, 1, 0.45f, 1));
    EXPECT_NEAR(quads[1].angleDegrees, 180.0f, 0.01f);
    EXPECT_GT(quads[1].rect.center().y, 600.0f);
}

TEST_F(MarkersPainted, OneInSightIsEnoughAndNoArrowShows) {
    // Listed first but behind the camera: a mark in sight further down the list must be enough to
    // hold the arrow back.
    marks->add({0, 0, -10}, {1, 1, 1, 1});
    marks->add({0, 0, 10}, {1, 1, 1, 1});
    const auto quads = paint(&view);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].angleDegrees, 0.0f);
}

TEST_F(MarkersPainted, NothingWithoutACameraOrWithoutMarksOrWithTheArrowOff) {
    EXPECT_TRUE(paint(&view).empty()) << "no marks";
    marks->add({0, 0, -10}, {1, 1, 1, 1});
    EXPECT_TRUE(paint(nullptr).empty()) << "no camera";
    // The same mark behind the camera as before, now with a view, so the switched-off arrow is the
    // only reason left for drawing nothing.
    marks->edgeArrow = false;
    EXPECT_TRUE(paint(&view).empty()) << "out of sight and no arrow";
    marks->clear();
    // Straight ahead and in sight, so the empty result below comes from the hidden object and not
    // from the arrow being off.
    marks->add({0, 0, 10}, {1, 1, 1, 1});
    engine.findObject("Canvas/Markers")->setActive(false);
    EXPECT_TRUE(paint(&view).empty()) << "hidden";
}

} // namespace
