#pragma once
// Draws a frame: shadow map, the lit models in instanced groups, the sky, then the 2D layer,
// into the renderer's own framebuffer (multisampled where the GPU makes that cheap), which is
// copied to the window or read back for a screenshot. Needs a current OpenGL 3.3 context.

#include "engine/render/draw_list.h"
#include "engine/render/model.h"
#include "engine/render/shadow_map.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Overlay;

struct RendererConfig {
    /// Multisampling; 0 turns it off (on software rasterisers ask for 0: 1 becomes 4).
    int samples = 0;
    int shadowMapSize = 1024;
    /// Side of the square around the view's focus that the shadow map covers, in metres.
    float shadowRange = 70.0f;
    /// Frames a shadow caster must stand still before the shadow map keeps it from frame to
    /// frame (until then it is drawn over the map each frame).
    int shadowRestFrames = 30;
    Vec3 horizon{0.80f, 0.88f, 0.93f};
    Vec3 zenith{0.36f, 0.60f, 0.86f};
    /// Fog from this distance to the far one (metres); fog takes the horizon's colour.
    float fogStart = 45.0f;
    float fogEnd = 160.0f;
    /// Effects' sprites covering more than this many screens (their areas summed) are drawn at
    /// half the picture's size and laid over it: a blended pixel each costs a software
    /// rasteriser as much as a lit one. Only without multisampling; 0: never.
    float halfSizeEffectsCover = 2.0f;
};

struct RenderStats {
    int drawCalls = 0;
    std::size_t instances = 0;
    std::size_t triangles = 0;
    /// The effects' sprites went through the half-size layer.
    bool effectsAtHalfSize = false;
};

class Renderer {
public:
    /// Uploads every model of the library. Null with `error` set when a shader does not build.
    static std::unique_ptr<Renderer> create(const ModelLibrary& library, RendererConfig config,
                                            std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the list and the overlay into the frame buffer of `width` x `height` pixels.
    void draw(const DrawList& list, const Overlay& overlay, int width, int height);
    /// Copies the last frame to the window's buffer (scaled to `width` x `height`).
    void present(int width, int height);
    /// The last frame as RGBA rows, top row first.
    std::vector<std::uint8_t> readPixels(int& width, int& height);

    const PartTable& parts() const { return parts_; }
    const RenderStats& stats() const { return stats_; }
    const RendererConfig& config() const { return config_; }
    /// The sun's shadow map as last drawn (tests compare a kept map with one drawn afresh).
    const ShadowMap& shadowMap() const { return shadow_; }
    ShadowMap& shadowMap() { return shadow_; }
    /// From the next frame on (see RendererConfig::halfSizeEffectsCover).
    void setHalfSizeEffectsCover(float screens) { config_.halfSizeEffectsCover = screens; }

private:
    Renderer(const ModelLibrary& library, RendererConfig config);
    bool init(std::string& error);
    void resizeTargets(int width, int height);
    /// Packs each group's runs into the instance buffer, leaving out what `viewProjection`
    /// cannot see.
    void uploadInstances(const DrawList& list, const glm::mat4& viewProjection);
    /// Which instances of each group a pass draws.
    enum class Pass { Whole, Faded };
    void drawModels(const DrawList& list, Pass pass, const std::vector<std::size_t>& order);
    /// The particle groups' instances as squares into the half-size layer's depth.
    void drawParticleDepth(const DrawList& list, const glm::mat4& viewProjection, int layerHeight);
    struct InstanceRun {
        std::size_t first = 0; ///< in the instance buffer
        std::size_t count = 0;
    };
    void drawRange(const DrawGroup& group, const InstanceRun& run);
    void setSceneUniforms(unsigned program, const DrawList& list, const glm::mat4& viewProjection,
                          const glm::mat4& lightViewProjection);
    void drawSky(const DrawList& list, const glm::mat4& viewProjection);
    /// The effects' sprites, sorted far to near, into the layer (`half`) or the picture.
    void drawBillboards(const DrawList& list, const glm::mat4& viewProjection, bool half);
    /// How many screens the effects' sprites cover (their visible discs' areas summed, each
    /// at most the screen), and the box of pixels they may touch.
    struct EffectsCover {
        double screens = 0.0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< ends excluded
    };
    /// Also marks, in `coverCells_`, the squares of the screen a sprite may change once laid
    /// over from the half-size layer.
    EffectsCover effectsCover(const DrawList& list, const glm::mat4& viewProjection, int width,
                              int height);
    /// Whether this frame has sprites to draw, and whether they go through the half-size layer.
    struct EffectsPlan {
        EffectsCover cover;
        bool any = false;
        bool half = false;
    };
    EffectsPlan planEffects(const DrawList& list, const glm::mat4& viewProjection, int width,
                            int height);
    /// Runs the half-size layer once over nothing but the scene's depth, so its shaders are
    /// built.
    void warmEffectsLayer(const DrawList& list, const glm::mat4& viewProjection, int width,
                          int height);
    /// Readies the half-size layer (sized, cleared to "nothing added, all shows through", the
    /// scene's models drawn into its depth) and binds it.
    void beginEffectsLayer(const DrawList& list, const glm::mat4& viewProjection, int width,
                           int height, bool warming = false);
    /// Lays the layer over the picture, within the box.
    void endEffectsLayer(const EffectsCover& cover, int width, int height, bool warming = false);
    void drawBillboardBatch(const std::vector<Billboard>& batch);
    void drawOverlay(const Overlay& overlay, int width, int height);
    void bindInstances(std::size_t firstInstance);

    const ModelLibrary& library_;
    RendererConfig config_;
    PartTable parts_;
    RenderStats stats_;
    struct PartRange {
        int first = 0;
        int count = 0;
    };
    std::vector<PartRange> ranges_;
    /// Where each group's instances in view (but the faded) and its faded ones in view lie in
    /// the instance buffer this frame.
    struct GroupRuns {
        InstanceRun whole, faded;
    };
    std::vector<GroupRuns> runs_;
    /// The box about each part's vertices in its model's space: centre and half sizes.
    struct PartBox {
        Vec3 centre{0.0f};
        Vec3 half{0.0f};
    };
    std::vector<PartBox> boxes_;
    std::vector<std::size_t> drawOrder_;
    /// Groups of particles drawn as models (never faded: no renderer owns them).
    std::vector<std::size_t> particleOrder_;

    unsigned sceneProgram_ = 0, shadowedProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0,
             overlayProgram_ = 0;
    /// The same two for what is thinned out.
    unsigned fadedProgram_ = 0, shadowedFadedProgram_ = 0;
    unsigned meshVao_ = 0, meshVbo_ = 0, instanceVbo_ = 0;
    unsigned emptyVao_ = 0;
    unsigned billboardProgram_ = 0, billboardVao_ = 0, billboardVbo_ = 0;
    unsigned layerProgram_ = 0, layerFbo_ = 0, layerColor_ = 0, layerDepth_ = 0;
    /// The scene's depth alone, whole and thinned out, for the half-size layer.
    unsigned depthProgram_ = 0, depthFadedProgram_ = 0;
    /// The particles drawn as models, as squares, into the half-size layer's depth.
    unsigned depthPointProgram_ = 0;
    int layerWidth_ = 0, layerHeight_ = 0;
    /// The laying over touches only these squares of the screen (kCoverCell pixels a side, in
    /// rows from the bottom): where no sprite reaches, the layer shows the picture as it is.
    std::vector<std::uint8_t> coverCells_;
    int coverColumns_ = 0, coverRows_ = 0;
    /// The squares' rows of runs, as triangles in clip space.
    std::vector<float> coverVertices_;
    unsigned coverVao_ = 0, coverVbo_ = 0;
    bool effectsWereHalfSize_ = false; ///< the last frame's effects went through the layer
    std::uint64_t picturesDrawn_ = 0;
    std::size_t billboardCapacity_ = 0;
    /// The blended billboards sorted far to near (reused each frame).
    std::vector<std::pair<float, std::uint32_t>> billboardDepth_;
    std::vector<Billboard> billboardSorted_;
    unsigned overlayVao_ = 0, overlayVbo_ = 0;
    ShadowMap shadow_;
    unsigned frameFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;
    std::size_t instanceCapacity_ = 0;
    unsigned whiteTexture_ = 0;
    struct GlTexture {
        unsigned id = 0;
        std::uint32_t version = 0;
        bool alphaOnly = false;
    };
    std::map<std::uint32_t, GlTexture> textures_;
    struct OverlayVertex {
        float x = 0, y = 0, u = 0, v = 0;
        std::uint8_t color[4] = {};
    };
    std::vector<OverlayVertex> overlayVertices_;
    std::vector<unsigned char> instanceBytes_;
};

} // namespace engine
