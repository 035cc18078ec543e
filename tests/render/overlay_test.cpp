// The 2D layer: draw order, textures, and the render system's event and drawer hooks, all
// without a GL context.

#include "engine/base/log.h"
#include "engine/render/overlay.h"
#include "engine/render/render_system.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::Overlay;
using engine::OverlayQuad;
using engine::TextureFormat;

// The x position serves as the quad's label: the order test reads it back to see which quad came
// where.
OverlayQuad tagged(float x, int layer) {
    OverlayQuad q;
    q.rect = {x, 0, 1, 1};
    q.layer = layer;
    return q;
}

// Layer -1 holds 4, layer 0 holds 2 then 5, and layer 2 holds 1 then 3. Quads of one layer must
// keep the order they came in, so a sort by layer has to be stable.
TEST(Overlay, DrawsByLayerThenInSubmissionOrder) {
    Overlay o;
    o.quad(tagged(1, 2));
    o.quad(tagged(2, 0));
    o.quad(tagged(3, 2));
    o.quad(tagged(4, -1));
    o.quad(tagged(5, 0));
    std::vector<float> order;
    for (const OverlayQuad& q : o.drawOrder())
        order.push_back(q.rect.x);
    EXPECT_EQ(order, (std::vector<float>{4, 2, 5, 1, 3}));
}

TEST(Overlay, KeepsACopyOfTexturePixelsAndCountsChanges) {
    Overlay o;
    // Alpha8 takes one byte a pixel, so 4 by 2 needs 8 bytes.
    std::vector<std::uint8_t> atlas(4 * 2, 7);
    const engine::TextureId id = o.createTexture(4, 2, TextureFormat::Alpha8, atlas.data());
    ASSERT_NE(id, 0u);
    atlas.assign(atlas.size(), 9); // the caller's buffer may change or go away
    const engine::OverlayTexture* t = o.texture(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixels, std::vector<std::uint8_t>(8, 7));
    const std::uint32_t before = t->version;

    // An update may change the size but keeps the format: 8 by 2 is still read at one byte a
    // pixel, giving 16 bytes.
    std::vector<std::uint8_t> bigger(8 * 2, 1);
    ASSERT_TRUE(o.updateTexture(id, 8, 2, bigger.data()));
    t = o.texture(id);
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->format, TextureFormat::Alpha8);
    EXPECT_EQ(t->pixels.size(), 16u);
    EXPECT_GT(t->version, before);
}

struct BadTexture {
    const char* name;
    int width;
    int height;
    bool nullPixels;
};

class OverlayRefuses : public ::testing::TestWithParam<BadTexture> {};

TEST_P(OverlayRefuses, ATextureItCannotHold) {
    Overlay o;
    // 64 bytes are plenty for 2 by 2 at four bytes a pixel, but HugeSide would need 400,000, so it
    // must be refused before its pixels are read.
    std::vector<std::uint8_t> pixels(64, 0);
    const BadTexture& c = GetParam();
    EXPECT_EQ(o.createTexture(c.width, c.height, TextureFormat::Rgba8,
                              c.nullPixels ? nullptr : pixels.data()),
              0u);
    EXPECT_EQ(o.textureCount(), 0u);
    const engine::TextureId id = o.createTexture(2, 2, TextureFormat::Rgba8, pixels.data());
    // A refused update must leave the texture's size as it was.
    EXPECT_FALSE(o.updateTexture(id, c.width, c.height, c.nullPixels ? nullptr : pixels.data()));
    EXPECT_EQ(o.texture(id)->width, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayRefuses,
                         ::testing::Values(BadTexture{"ZeroWidth", 0, 2, false},
                                           BadTexture{"NegativeHeight", 2, -1, false},
                                           BadTexture{"HugeSide", 100000, 1, false},
                                           BadTexture{"NoPixels", 2, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Overlay, UnknownTextureIdsHaveNoTexture) {
    Overlay o;
    // Id 0 is what a failed createTexture returns, so it must not name a texture; 3 was not handed
    // out by this overlay.
    EXPECT_EQ(o.texture(0), nullptr);
    EXPECT_EQ(o.texture(3), nullptr);
    std::uint8_t px[4] = {};
    EXPECT_FALSE(o.updateTexture(3, 1, 1, px));
}

TEST(RenderSystem, DrawersFillAFreshOverlayAtTheFramesSize) {
    engine::Log log;
    engine::RenderSystem rs(log);
    int runs = 0;
    const int id = rs.addOverlayDrawer([&](Overlay& o) {
        ++runs;
        o.quad({0, 0, static_cast<float>(o.width()), 10}, {1, 0, 0, 1});
    });
    rs.runOverlayDrawers(640, 360);
    // The second run must drop the first one's quad and set the new size before the drawer runs,
    // so the quad is 320 wide.
    rs.runOverlayDrawers(320, 200);
    ASSERT_EQ(rs.overlay().quads().size(), 1u); // last frame's quads only
    EXPECT_EQ(rs.overlay().quads()[0].rect.w, 320.0f);
    EXPECT_EQ(rs.overlay().height(), 200);
    rs.removeOverlayDrawer(id);
    // With no drawer left the run still clears the overlay: the count stays at 2 and no quads
    // remain.
    rs.runOverlayDrawers(320, 200);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(rs.overlay().quads().empty());
}

} // namespace
