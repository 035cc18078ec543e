#include "engine/render/renderer.h"

#include "engine/render/gl.h"
#include "engine/render/overlay.h"
#include "engine/render/shaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// Below this share a sprite's blend rounds to the pixel as it was (the billboard shader's
// kUnseen: half of half a level of 255).
constexpr float kUnseenShare = 0.25f / 255.0f;

// The side of the squares the half-size layer is laid over in, in pixels.
constexpr int kCoverCell = 16;
// How far past a sprite's reach the layer may differ from "nothing": its half-size pixels reach a
// picture's pixel further, and the laying over blends the four nearest of them.
constexpr float kCoverMargin = 5.0f;

// World matrix, a colour per slot, the share of pixels drawn (and three bytes of padding).
constexpr std::size_t kInstanceStride = sizeof(float) * 16 + kMaxMaterialSlots * 4 + 4;

unsigned compile(GLenum kind, const char* source, const char* defines, std::string& error) {
    const std::string full = std::string(gl::kShaderPreamble) + defines + source;
    const char* text = full.c_str();
    const unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not build: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned program(const char* vertex, const char* fragment, std::string& error,
                 const char* defines = "") {
    const unsigned vs = compile(GL_VERTEX_SHADER, vertex, defines, error);
    if (!vs) return 0;
    const unsigned fs = compile(GL_FRAGMENT_SHADER, fragment, defines, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLint loc(unsigned p, const char* name) {
    return glGetUniformLocation(p, name);
}

void setMat4(unsigned p, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(loc(p, name), 1, GL_FALSE, glm::value_ptr(m));
}
void setVec3(unsigned p, const char* name, const Vec3& v) {
    glUniform3f(loc(p, name), v.x, v.y, v.z);
}

/// The six planes of what a view-projection matrix keeps (GL clip space: -w to w on each
/// axis), each scaled to a unit normal so a distance can be compared with a box's reach.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        const glm::mat4 t = glm::transpose(m); // its rows as columns
        for (int axis = 0; axis < 3; ++axis) {
            planes[axis * 2] = t[3] + t[axis];
            planes[axis * 2 + 1] = t[3] - t[axis];
        }
        for (Vec4& p : planes)
            p /= std::max(glm::length(Vec3(p)), 1e-20f);
    }
    /// False only when the box (its centre and half sizes along the world's axes) lies wholly
    /// outside one plane: nothing of it can be drawn.
    bool touches(const Vec3& centre, const Vec3& half) const {
        for (const Vec4& p : planes) {
            const Vec3 n(p);
            // A little over, against rounding: a part is left out only when plainly outside.
            const float reach = glm::dot(glm::abs(n), half) * 1.01f + 0.01f;
            if (glm::dot(n, centre) + p.w < -reach) return false;
        }
        return true;
    }
};

/// Whether something in the list is thinned out (drawn by the faded programs, after the rest).
bool anyFaded(const DrawList& list) {
    return std::any_of(list.groups.begin(), list.groups.end(),
                       [](const DrawGroup& g) { return g.fadedCount > 0; });
}

} // namespace

std::unique_ptr<Renderer> Renderer::create(const ModelLibrary& library, RendererConfig config,
                                           std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer(library, config));
    if (!r->init(error)) return nullptr;
    return r;
}

Renderer::Renderer(const ModelLibrary& library, RendererConfig config)
    : library_(library), config_(config), parts_(library) {}

Renderer::~Renderer() {
    for (auto& [id, t] : textures_)
        glDeleteTextures(1, &t.id);
    const unsigned textures[] = {resolveColor_, whiteTexture_, layerColor_};
    glDeleteTextures(3, textures);
    const unsigned buffers[] = {meshVbo_, instanceVbo_, overlayVbo_, billboardVbo_, coverVbo_};
    glDeleteBuffers(5, buffers);
    const unsigned vaos[] = {meshVao_, emptyVao_, overlayVao_, billboardVao_, coverVao_};
    glDeleteVertexArrays(5, vaos);
    const unsigned fbos[] = {frameFbo_, resolveFbo_, layerFbo_};
    glDeleteFramebuffers(3, fbos);
    const unsigned rbs[] = {frameColor_, frameDepth_, layerDepth_};
    glDeleteRenderbuffers(3, rbs);
    for (unsigned p : {sceneProgram_, shadowedProgram_, fadedProgram_, shadowedFadedProgram_,
                       shadowProgram_, skyProgram_, overlayProgram_, billboardProgram_,
                       layerProgram_, depthProgram_, depthFadedProgram_, depthPointProgram_})
        if (p) glDeleteProgram(p);
}

bool Renderer::init(std::string& error) {
    sceneProgram_ = program(shaders::kSceneVertex, shaders::kSceneFragment, error);
    if (!sceneProgram_) return false;
    shadowedProgram_ =
        program(shaders::kSceneVertex, shaders::kSceneFragment, error, "#define SHADOWS 1\n");
    if (!shadowedProgram_) return false;
    fadedProgram_ =
        program(shaders::kSceneVertex, shaders::kSceneFragment, error, "#define FADE 1\n");
    if (!fadedProgram_) return false;
    shadowedFadedProgram_ = program(shaders::kSceneVertex, shaders::kSceneFragment, error,
                                    "#define SHADOWS 1\n#define FADE 1\n");
    if (!shadowedFadedProgram_) return false;
    shadowProgram_ = program(shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (!shadowProgram_) return false;
    skyProgram_ = program(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProgram_) return false;
    overlayProgram_ = program(shaders::kOverlayVertex, shaders::kOverlayFragment, error);
    if (!overlayProgram_) return false;
    billboardProgram_ = program(shaders::kBillboardVertex, shaders::kBillboardFragment, error);
    if (!billboardProgram_) return false;
    layerProgram_ = program(shaders::kLayerVertex, shaders::kLayerFragment, error);
    if (!layerProgram_) return false;
    depthProgram_ = program(shaders::kDepthVertex, shaders::kDepthFragment, error);
    if (!depthProgram_) return false;
    depthFadedProgram_ =
        program(shaders::kDepthVertex, shaders::kDepthFragment, error, "#define FADE 1\n");
    if (!depthFadedProgram_) return false;
    depthPointProgram_ = program(shaders::kDepthPointVertex, shaders::kShadowFragment, error);
    if (!depthPointProgram_) return false;

    // Every part of every model in one buffer: position, normal, slot.
    struct Packed {
        float p[3];
        float n[3];
        std::int32_t slot;
    };
    std::vector<Packed> vertices;
    for (const auto& [name, model] : library_.models())
        for (const ModelPart& part : model.parts) {
            ranges_.push_back(
                {static_cast<int>(vertices.size()), static_cast<int>(part.vertices.size())});
            Vec3 lo(0.0f), hi(0.0f);
            if (!part.vertices.empty()) lo = hi = part.vertices.front().position;
            for (const MeshVertex& v : part.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
            boxes_.push_back({(lo + hi) * 0.5f, (hi - lo) * 0.5f});
            for (const MeshVertex& v : part.vertices)
                vertices.push_back({{v.position.x, v.position.y, v.position.z},
                                    {v.normal.x, v.normal.y, v.normal.z},
                                    v.slot});
        }
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    glGenBuffers(1, &meshVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Packed)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Packed),
                          reinterpret_cast<void*>(offsetof(Packed, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Packed),
                          reinterpret_cast<void*>(offsetof(Packed, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribIPointer(2, 1, GL_INT, sizeof(Packed),
                           reinterpret_cast<void*>(offsetof(Packed, slot)));
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int i = 3; i <= 11; ++i) {
        glEnableVertexAttribArray(static_cast<GLuint>(i));
        glVertexAttribDivisor(static_cast<GLuint>(i), 1);
    }
    bindInstances(0);
    glBindVertexArray(0);

    glGenVertexArrays(1, &emptyVao_);

    // Billboards: one instance each (centre and size, colour), the quad's corners from the
    // vertex number.
    glGenVertexArrays(1, &billboardVao_);
    glBindVertexArray(billboardVao_);
    glGenBuffers(1, &billboardVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Billboard),
                          reinterpret_cast<void*>(offsetof(Billboard, position)));
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Billboard),
                          reinterpret_cast<void*>(offsetof(Billboard, color)));
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);

    glGenVertexArrays(1, &coverVao_);
    glBindVertexArray(coverVao_);
    glGenBuffers(1, &coverVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, coverVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 2, nullptr);
    glBindVertexArray(0);

    glGenVertexArrays(1, &overlayVao_);
    glBindVertexArray(overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    constexpr GLsizei kOverlayStride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kOverlayStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kOverlayStride,
                          reinterpret_cast<void*>(sizeof(float) * 2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kOverlayStride,
                          reinterpret_cast<void*>(sizeof(float) * 4));
    glBindVertexArray(0);

    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::vector<ShadowPart> shadowParts;
    for (std::size_t i = 0; i < ranges_.size(); ++i)
        shadowParts.push_back(
            {ranges_[i].first, ranges_[i].count, boxes_[i].centre, boxes_[i].half});
    ShadowMapSettings shadowSettings;
    shadowSettings.size = config_.shadowMapSize;
    shadowSettings.range = config_.shadowRange;
    shadowSettings.restFrames = config_.shadowRestFrames;
    if (!shadow_.init(shadowSettings, shadowProgram_, meshVbo_, sizeof(Packed),
                      std::move(shadowParts), error))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void Renderer::bindInstances(std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t base = firstInstance * kInstanceStride;
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(static_cast<GLuint>(3 + c), 4, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(kInstanceStride),
                              reinterpret_cast<void*>(base + sizeof(float) * 4 * c));
    for (int s = 0; s < kMaxMaterialSlots; ++s)
        glVertexAttribPointer(static_cast<GLuint>(7 + s), 4, GL_UNSIGNED_BYTE, GL_TRUE,
                              static_cast<GLsizei>(kInstanceStride),
                              reinterpret_cast<void*>(base + sizeof(float) * 16 + 4 * s));
    glVertexAttribPointer(
        11, 1, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(kInstanceStride),
        reinterpret_cast<void*>(base + sizeof(float) * 16 + kMaxMaterialSlots * 4));
}

void Renderer::resizeTargets(int width, int height) {
    if (width == frameWidth_ && height == frameHeight_ && frameFbo_) return;
    frameWidth_ = width;
    frameHeight_ = height;
    if (!frameFbo_) {
        glGenFramebuffers(1, &frameFbo_);
        glGenRenderbuffers(1, &frameColor_);
        glGenRenderbuffers(1, &frameDepth_);
    }
    const int samples = std::max(0, config_.samples);
    glBindRenderbuffer(GL_RENDERBUFFER, frameColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
    if (samples > 0) {
        if (!resolveFbo_) {
            glGenFramebuffers(1, &resolveFbo_);
            glGenTextures(1, &resolveColor_);
        }
        glBindTexture(GL_TEXTURE_2D, resolveColor_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_,
                               0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::uploadInstances(const DrawList& list, const glm::mat4& viewProjection) {
    // Each group's instances the camera can see (the faded ones apart), each run packed
    // together: what lies outside is never sent. The shadow map sends its own casters.
    const Frustum view(viewProjection);
    auto inside = [this](const PartInstance& inst, int partId, const Frustum& frustum) {
        if (partId < 0 || static_cast<std::size_t>(partId) >= boxes_.size()) return true;
        const PartBox& box = boxes_[static_cast<std::size_t>(partId)];
        // The part's box placed in the world, and the world box about that.
        const glm::mat4& m = inst.world;
        const Vec3 centre(m * Vec4(box.centre, 1.0f));
        const Vec3 half = glm::abs(Vec3(m[0])) * box.half.x + glm::abs(Vec3(m[1])) * box.half.y +
                          glm::abs(Vec3(m[2])) * box.half.z;
        return frustum.touches(centre, half);
    };
    std::size_t most = 0;
    for (const DrawGroup& group : list.groups)
        most += group.instances.size();
    instanceBytes_.resize(most * kInstanceStride);
    runs_.assign(list.groups.size(), GroupRuns{});
    std::size_t at = 0;
    auto put = [&](const PartInstance& inst) {
        unsigned char* dst = instanceBytes_.data() + at * kInstanceStride;
        std::memcpy(dst, glm::value_ptr(inst.world), sizeof(float) * 16);
        std::memcpy(dst + sizeof(float) * 16, inst.colors, sizeof inst.colors);
        dst[sizeof(float) * 16 + sizeof inst.colors] = inst.fade;
        ++at;
    };
    for (std::size_t g = 0; g < list.groups.size(); ++g) {
        const DrawGroup& group = list.groups[g];
        GroupRuns& runs = runs_[g];
        const std::size_t fadedEnd = group.fadedFirst + group.fadedCount;
        runs.whole.first = at;
        for (std::size_t i = 0; i < group.instances.size(); ++i)
            if ((i < group.fadedFirst || i >= fadedEnd) &&
                inside(group.instances[i], group.partId, view))
                put(group.instances[i]);
        runs.whole.count = at - runs.whole.first;
        runs.faded.first = at;
        for (std::size_t i = group.fadedFirst; i < fadedEnd; ++i)
            if (inside(group.instances[i], group.partId, view)) put(group.instances[i]);
        runs.faded.count = at - runs.faded.first;
    }
    instanceBytes_.resize(at * kInstanceStride);
    const std::size_t count = at;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (count > instanceCapacity_) {
        instanceCapacity_ = std::max<std::size_t>(count * 2, 256);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * kInstanceStride),
                     nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for the last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * kInstanceStride),
                     nullptr, GL_STREAM_DRAW);
    }
    if (count)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceBytes_.size()),
                        instanceBytes_.data());
}

void Renderer::drawRange(const DrawGroup& group, const InstanceRun& run) {
    if (run.count == 0 || group.partId < 0 ||
        static_cast<std::size_t>(group.partId) >= ranges_.size())
        return;
    const PartRange& range = ranges_[static_cast<std::size_t>(group.partId)];
    if (range.count == 0) return;
    bindInstances(run.first);
    glDrawArraysInstanced(GL_TRIANGLES, range.first, range.count, static_cast<GLsizei>(run.count));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<std::size_t>(range.count / 3) * run.count;
}

void Renderer::drawModels(const DrawList& list, Pass pass, const std::vector<std::size_t>& order) {
    glBindVertexArray(meshVao_);
    for (std::size_t g : order) {
        const DrawGroup& group = list.groups[g];
        const GroupRuns& runs = runs_[g];
        switch (pass) {
        case Pass::Whole:
            // Everything in view but the faded run, in one call.
            drawRange(group, runs.whole);
            break;
        case Pass::Faded:
            drawRange(group, runs.faded);
            break;
        }
    }
    glBindVertexArray(0);
}

void Renderer::drawParticleDepth(const DrawList& list, const glm::mat4& viewProjection,
                                 int layerHeight) {
    glUseProgram(depthPointProgram_);
    setMat4(depthPointProgram_, "uViewProjection", viewProjection);
    const float pixelsAtOneMetre = 0.5f * static_cast<float>(layerHeight) /
                                   std::tan(glm::radians(list.view.fieldOfView) * 0.5f);
#if !defined(PONDRAGE_GLES)
    // The shader sets each square's size (ES always lets it).
    glEnable(GL_PROGRAM_POINT_SIZE);
#endif
    glBindVertexArray(meshVao_);
    for (std::size_t g : particleOrder_) {
        const DrawGroup& group = list.groups[g];
        const InstanceRun& run = runs_[g].whole;
        if (run.count == 0 || group.partId < 0 ||
            static_cast<std::size_t>(group.partId) >= boxes_.size())
            continue;
        // A square of the area of a round drop of the model's size seen from the side.
        const PartBox& box = boxes_[static_cast<std::size_t>(group.partId)];
        const float side = 1.6f * std::sqrt(box.half.x * box.half.y);
        glUniform1f(loc(depthPointProgram_, "uPointScale"), side * pixelsAtOneMetre);
        bindInstances(run.first);
        glDrawArraysInstanced(GL_POINTS, 0, 1, static_cast<GLsizei>(run.count));
        ++stats_.drawCalls;
    }
    glBindVertexArray(0);
#if !defined(PONDRAGE_GLES)
    glDisable(GL_PROGRAM_POINT_SIZE);
#endif
}

void Renderer::setSceneUniforms(unsigned p, const DrawList& list, const glm::mat4& viewProjection,
                                const glm::mat4& lightViewProjection) {
    const ViewSetup& v = list.view;
    setMat4(p, "uViewProjection", viewProjection);
    setMat4(p, "uLightViewProjection", lightViewProjection);
    setVec3(p, "uSunDirection", list.sun.direction);
    setVec3(p, "uSunColor", list.sun.color);
    setVec3(p, "uAmbient", list.sun.ambient);
    setVec3(p, "uCameraPosition", v.position);
    setVec3(p, "uFogColor", config_.horizon);
    const float fogEnd = std::min(config_.fogEnd, v.farPlane);
    const float span = fogEnd - config_.fogStart;
    const float perMetre = span != 0.0f ? 1.0f / span : 1e6f;
    glUniform2f(loc(p, "uFog"), perMetre, -config_.fogStart * perMetre);
    glUniform1f(loc(p, "uNormalOffset"),
                1.5f * config_.shadowRange / static_cast<float>(config_.shadowMapSize));
    glUniform1i(loc(p, "uShadowMap"), 0);
}

void Renderer::drawSky(const DrawList& list, const glm::mat4& viewProjection) {
    glUseProgram(skyProgram_);
    setMat4(skyProgram_, "uInverseViewProjection", glm::inverse(viewProjection));
    setVec3(skyProgram_, "uHorizon", config_.horizon);
    setVec3(skyProgram_, "uZenith", config_.zenith);
    setVec3(skyProgram_, "uSunColor", list.sun.color);
    setVec3(skyProgram_, "uSunDirection", list.sun.direction);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void Renderer::drawBillboardBatch(const std::vector<Billboard>& batch) {
    glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
    if (batch.size() > billboardCapacity_) {
        billboardCapacity_ = std::max(batch.size(), billboardCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(billboardCapacity_ * sizeof(Billboard)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batch.size() * sizeof(Billboard)),
                    batch.data());
    // The octagon of the billboard shader: eight corners, six triangles.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 8, static_cast<GLsizei>(batch.size()));
    ++stats_.drawCalls;
    stats_.triangles += batch.size() * 6;
}

Renderer::EffectsCover Renderer::effectsCover(const DrawList& list, const glm::mat4& viewProjection,
                                              int width, int height) {
    EffectsCover cover;
    coverColumns_ = (width + kCoverCell - 1) / kCoverCell;
    coverRows_ = (height + kCoverCell - 1) / kCoverCell;
    coverCells_.assign(static_cast<std::size_t>(coverColumns_) * coverRows_, 0);
    cover.x0 = width;
    cover.y0 = height;
    const ViewSetup& v = list.view;
    const Vec3 forward = v.rotation * kForward;
    // Pixels a metre across at one metre's depth.
    const float focal =
        0.5f * static_cast<float>(height) / std::tan(glm::radians(v.fieldOfView) * 0.5f);
    const double screen = static_cast<double>(width) * height;
    double area = 0.0;
    auto add = [&](const std::vector<Billboard>& sprites) {
        for (const Billboard& b : sprites) {
            // A sprite faces the camera: all of it lies at its centre's depth, so one nearer
            // than the near plane is not drawn at all.
            const float depth = glm::dot(b.position - v.position, forward);
            if (depth < v.nearPlane) continue;
            // As the billboard shader shrinks it: out to where its falloff still shows.
            const float alpha = static_cast<float>(b.color[3]) / 255.0f;
            const float reach2 =
                alpha > kUnseenShare ? 1.0f - std::sqrt(kUnseenShare / alpha) : 0.0f;
            const float radius = 0.5f * b.size * std::sqrt(reach2) * focal / depth;
            // The octagon about the disc.
            area += std::min(3.3137085 * static_cast<double>(radius) * radius, screen);
            const Vec4 clip = viewProjection * Vec4(b.position, 1.0f);
            const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
            const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height);
            // The octagon's corners reach 1.0824 of the radius; a pixel over, against rounding.
            const float reach = radius * 1.0824f + 1.0f;
            auto clampTo = [](float f, int hi) {
                return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(hi)));
            };
            cover.x0 = std::min(cover.x0, clampTo(std::floor(x - reach), width));
            cover.y0 = std::min(cover.y0, clampTo(std::floor(y - reach), height));
            cover.x1 = std::max(cover.x1, clampTo(std::ceil(x + reach), width));
            cover.y1 = std::max(cover.y1, clampTo(std::ceil(y + reach), height));
            // The squares the disc about the octagon reaches, row by row: a big puff's box
            // corners hold nothing of it.
            const float wide = reach + kCoverMargin;
            const int cy0 = clampTo(std::floor(y - wide), height) / kCoverCell;
            const int cy1 = (clampTo(std::ceil(y + wide), height) + kCoverCell - 1) / kCoverCell;
            for (int cy = cy0; cy < cy1; ++cy) {
                // The row's nearest line to the centre, and the disc's reach along it.
                const float rowLo = static_cast<float>(cy * kCoverCell);
                const float dy = std::max({rowLo - y, y - (rowLo + kCoverCell), 0.0f});
                const float across = std::sqrt(std::max(wide * wide - dy * dy, 0.0f));
                const int cx0 = clampTo(std::floor(x - across), width) / kCoverCell;
                const int cx1 =
                    (clampTo(std::ceil(x + across), width) + kCoverCell - 1) / kCoverCell;
                if (cx1 > cx0)
                    std::fill_n(coverCells_.begin() + cy * coverColumns_ + cx0, cx1 - cx0,
                                std::uint8_t{1});
            }
        }
    };
    add(list.blended);
    add(list.added);
    cover.screens = area / screen;
    return cover;
}

void Renderer::warmEffectsLayer(const DrawList& list, const glm::mat4& viewProjection, int width,
                                int height) {
    const RenderStats kept = stats_;
    beginEffectsLayer(list, viewProjection, width, height, true);
    glUseProgram(billboardProgram_);
    glBindVertexArray(billboardVao_);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    // A puff that shows nothing, laid over an empty box: the picture stays as it is.
    Billboard nothing;
    nothing.size = 0.0f;
    nothing.color[3] = 0;
    billboardSorted_.assign(1, nothing);
    drawBillboardBatch(billboardSorted_);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    endEffectsLayer(EffectsCover{}, width, height, true);
    glDisable(GL_BLEND);
    stats_ = kept;
}

void Renderer::beginEffectsLayer(const DrawList& list, const glm::mat4& viewProjection, int width,
                                 int height, bool warming) {
    const int w = (width + 1) / 2, h = (height + 1) / 2;
    if (!layerFbo_) {
        glGenFramebuffers(1, &layerFbo_);
        glGenTextures(1, &layerColor_);
        glGenRenderbuffers(1, &layerDepth_);
    }
    if (w != layerWidth_ || h != layerHeight_) {
        layerWidth_ = w;
        layerHeight_ = h;
        glBindTexture(GL_TEXTURE_2D, layerColor_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, layerDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerColor_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  layerDepth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // What stands in front of the smoke still hides it: the scene's models (the drops too, as
    // squares) drawn again into the layer's own depth. Copying the picture's depth down instead
    // would wait for the picture to be filled first, and a software rasteriser copies a scaled
    // depth slowly, a pixel at a time.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(depthProgram_);
    setMat4(depthProgram_, "uViewProjection", viewProjection);
    drawModels(list, Pass::Whole, drawOrder_);
    drawParticleDepth(list, viewProjection, h);
    if (anyFaded(list) || warming) {
        glUseProgram(depthFadedProgram_);
        setMat4(depthFadedProgram_, "uViewProjection", viewProjection);
        drawModels(list, Pass::Faded, drawOrder_);
    }
    if (warming) {
        // Both depth shaders drawn once over an instance placed nowhere (all its corners at the
        // origin of clip space: nothing is drawn), whatever the scene holds now.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        if (instanceCapacity_ == 0) {
            instanceCapacity_ = 256;
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(instanceCapacity_ * kInstanceStride), nullptr,
                         GL_STREAM_DRAW);
        }
        const unsigned char nowhere[kInstanceStride] = {};
        glBufferSubData(GL_ARRAY_BUFFER, 0, kInstanceStride, nowhere);
        glBindVertexArray(meshVao_);
        bindInstances(0);
        for (unsigned p : {depthProgram_, depthFadedProgram_}) {
            glUseProgram(p);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
        }
        // And the drops' squares: one of a pixel at the world's origin, in the layer's depth
        // only (cleared before its next use).
        glUseProgram(depthPointProgram_);
        glUniform1f(loc(depthPointProgram_, "uPointScale"), 0.0f);
        glDrawArraysInstanced(GL_POINTS, 0, 1, 1);
        glBindVertexArray(0);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::endEffectsLayer(const EffectsCover& cover, int width, int height, bool warming) {
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The picture times what shows through, plus what the sprites added; its alpha kept.
    glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(cover.x0, cover.y0, cover.x1 - cover.x0, cover.y1 - cover.y0);
    glUseProgram(layerProgram_);
    glUniform1i(loc(layerProgram_, "uLayer"), 0);
    glUniform2f(loc(layerProgram_, "uPixel"), 1.0f / static_cast<float>(width),
                1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layerColor_);
    // Only over the squares some sprite reaches: each pixel laid over costs a software
    // rasteriser a filtered lookup and a blend, and a cloud seldom covers its whole box.
    coverVertices_.clear();
    auto ndc = [](int at, int size) {
        return static_cast<float>(std::min(at * kCoverCell, size)) / static_cast<float>(size) *
                   2.0f -
               1.0f;
    };
    for (int cy = 0; cy < coverRows_; ++cy)
        for (int cx = 0; cx < coverColumns_;) {
            if (!coverCells_[static_cast<std::size_t>(cy * coverColumns_ + cx)]) {
                ++cx;
                continue;
            }
            int end = cx;
            while (end < coverColumns_ &&
                   coverCells_[static_cast<std::size_t>(cy * coverColumns_ + end)])
                ++end;
            const float x0 = ndc(cx, width), x1 = ndc(end, width);
            const float y0 = ndc(cy, height), y1 = ndc(cy + 1, height);
            for (float f : {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1})
                coverVertices_.push_back(f);
            cx = end;
        }
    if (warming) {
        // Nothing is laid over (the box is empty), but the shaders are built.
        for (float f : {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f})
            coverVertices_.push_back(f);
    }
    glBindVertexArray(coverVao_);
    glBindBuffer(GL_ARRAY_BUFFER, coverVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(coverVertices_.size() * sizeof(float)),
                 coverVertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(coverVertices_.size() / 2));
    ++stats_.drawCalls;
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}

Renderer::EffectsPlan Renderer::planEffects(const DrawList& list, const glm::mat4& viewProjection,
                                            int width, int height) {
    EffectsPlan plan;
    if (list.blended.empty() && list.added.empty()) {
        effectsWereHalfSize_ = false;
        return plan;
    }
    plan.cover = effectsCover(list, viewProjection, width, height);
    if (plan.cover.x1 <= plan.cover.x0 || plan.cover.y1 <= plan.cover.y0) {
        effectsWereHalfSize_ = false;
        return plan;
    }
    plan.any = true;
    // Smoke filling the screen many times over goes to the half-size layer; a few puffs are
    // drawn straight into the picture. Once at half size, smoke thinning out stays there down
    // to three quarters of the cover, so a cloud hovering about the limit does not switch back
    // and forth frame by frame.
    const float limit = config_.halfSizeEffectsCover * (effectsWereHalfSize_ ? 0.75f : 1.0f);
    plan.half =
        config_.samples <= 0 && config_.halfSizeEffectsCover > 0.0f && plan.cover.screens > limit;
    effectsWereHalfSize_ = plan.half;
    stats_.effectsAtHalfSize = plan.half;
    return plan;
}

void Renderer::drawBillboards(const DrawList& list, const glm::mat4& viewProjection, bool half) {
    const Quat& turn = list.view.rotation;
    glUseProgram(billboardProgram_);
    setMat4(billboardProgram_, "uViewProjection", viewProjection);
    setVec3(billboardProgram_, "uRight", turn * kRight);
    setVec3(billboardProgram_, "uUp", turn * kUp);
    glBindVertexArray(billboardVao_);
    // Seen through the scene's depth but writing none: they never hide one another by order.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!list.blended.empty()) {
        const Vec3 forward = turn * kForward;
        billboardDepth_.clear();
        for (std::size_t i = 0; i < list.blended.size(); ++i)
            billboardDepth_.emplace_back(
                glm::dot(list.blended[i].position - list.view.position, forward),
                static_cast<std::uint32_t>(i));
        std::sort(billboardDepth_.begin(), billboardDepth_.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        billboardSorted_.clear();
        for (const auto& [depth, i] : billboardDepth_)
            billboardSorted_.push_back(list.blended[i]);
        // Into the layer, each sprite also takes its share of what shows through.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO,
                            half ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        drawBillboardBatch(billboardSorted_);
    }
    if (!list.added.empty()) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        drawBillboardBatch(list.added);
    }
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void Renderer::draw(const DrawList& list, const Overlay& overlay, int width, int height) {
    stats_ = RenderStats{};
    stats_.instances = list.instanceCount();
    width = std::max(width, 1);
    height = std::max(height, 1);
    resizeTargets(width, height);
    // Standing things first, then what lies flat under them (groups that cast no shadow: the
    // ground, the roads), so the depth test spares the pixels they hide. Particles drawn as
    // models come apart, last.
    drawOrder_.clear();
    particleOrder_.clear();
    for (std::size_t g = 0; g < list.groups.size(); ++g)
        if (list.groups[g].casterCount > 0) drawOrder_.push_back(g);
    for (std::size_t g = 0; g < list.groups.size(); ++g)
        if (list.groups[g].casterCount == 0 && !list.groups[g].instances.empty())
            (list.groups[g].particles ? particleOrder_ : drawOrder_).push_back(g);

    const ViewSetup& v = list.view;
    const glm::mat4 viewProjection =
        engine::viewProjection(v, static_cast<float>(width) / static_cast<float>(height));

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Faces wind counter-clockwise seen from outside in world space; the view's mirror turns
    // that clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    // The shadow map covers a square around a point ahead of the camera, on the ground; it
    // keeps what it can from the last frame.
    glm::mat4 lightViewProjection(1.0f);
    const bool shadows = list.sun.shadows;
    if (shadows) {
        const float half = config_.shadowRange * 0.5f;
        Vec3 focus = v.position + (v.rotation * kForward) * (half * 0.8f);
        focus.y = 0.0f;
        shadow_.update(list, drawOrder_, focus);
        lightViewProjection = shadow_.lightViewProjection();
        stats_.drawCalls += shadow_.stats().drawCalls;
        stats_.triangles += shadow_.stats().triangles;
    } else {
        shadow_.forget();
    }
    uploadInstances(list, viewProjection);
    // The half-size effects layer needs nothing of the picture (its depth is the scene's
    // models drawn again), so it is sent first: a software rasteriser fills it while the
    // picture is sent, the shadow map is filled by the time the picture samples it, and the
    // layer is ready when it is laid over the picture at the end.
    const EffectsPlan effects = planEffects(list, viewProjection, width, height);
    if (effects.half) {
        beginEffectsLayer(list, viewProjection, width, height);
        drawBillboards(list, viewProjection, true);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, width, height);
    glClearColor(config_.horizon.x, config_.horizon.y, config_.horizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const unsigned scene = shadows ? shadowedProgram_ : sceneProgram_;
    glUseProgram(scene);
    setSceneUniforms(scene, list, viewProjection, lightViewProjection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_.texture());
    drawModels(list, Pass::Whole, drawOrder_);
    // The thinned-out things last: few pixels, and the rest kept their early depth test.
    if (anyFaded(list)) {
        const unsigned faded = shadows ? shadowedFadedProgram_ : fadedProgram_;
        glUseProgram(faded);
        setSceneUniforms(faded, list, viewProjection, lightViewProjection);
        drawModels(list, Pass::Faded, drawOrder_);
    }
    drawSky(list, viewProjection);
    // A software rasteriser fills the picture only once it is handed over: hand it the scene
    // so far, and it fills that while the thousands of drops (slow to send, a few pixels each)
    // and the effects' sprites are sent. Opaque drops after the sky show the same picture.
    if (!particleOrder_.empty()) {
        glFlush();
        glUseProgram(scene);
        drawModels(list, Pass::Whole, particleOrder_);
    }
    if (effects.half) {
        glEnable(GL_BLEND);
        endEffectsLayer(effects.cover, width, height);
        glDisable(GL_BLEND);
    } else if (effects.any) {
        drawBillboards(list, viewProjection, false);
    }
    // A software rasteriser builds a shader's code at its first draw: the half-size layer's
    // (its depth pass, its sprites' blend, its laying over) are built on the second picture
    // (the first counts for the start-up), not as a stall the first time smoke fills the
    // screen.
    if (++picturesDrawn_ == 2 && !stats_.effectsAtHalfSize && config_.samples <= 0 &&
        config_.halfSizeEffectsCover > 0.0f)
        warmEffectsLayer(list, viewProjection, width, height);

    drawOverlay(overlay, width, height);

    if (config_.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::drawOverlay(const Overlay& overlay, int width, int height) {
    const std::vector<OverlayQuad> quads = overlay.drawOrder();
    if (quads.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlayProgram_);
    glUniform2f(loc(overlayProgram_, "uScreen"), static_cast<float>(width),
                static_cast<float>(height));
    glUniform1i(loc(overlayProgram_, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);

    // Textures new or changed since the last frame go up now.
    for (const OverlayQuad& q : quads) {
        const OverlayTexture* t = overlay.texture(q.texture);
        if (!t) continue;
        GlTexture& gt = textures_[q.texture];
        if (gt.id && gt.version == t->version) continue;
        if (!gt.id) glGenTextures(1, &gt.id);
        glBindTexture(GL_TEXTURE_2D, gt.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gt.alphaOnly = t->format == TextureFormat::Alpha8;
        if (gt.alphaOnly)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         t->pixels.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, t->pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gt.version = t->version;
    }

    overlayVertices_.clear();
    struct Batch {
        std::uint32_t texture;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Batch> batches;
    for (const OverlayQuad& q : quads) {
        const std::uint32_t tex = overlay.texture(q.texture) ? q.texture : 0;
        if (batches.empty() || batches.back().texture != tex)
            batches.push_back({tex, overlayVertices_.size(), 0});
        const float cx = q.rect.x + q.rect.w * 0.5f, cy = q.rect.y + q.rect.h * 0.5f;
        const float a = glm::radians(q.angleDegrees), ca = std::cos(a), sa = std::sin(a);
        OverlayVertex vtx;
        vtx.color[0] = static_cast<std::uint8_t>(std::clamp(q.color.x, 0.0f, 1.0f) * 255.0f + 0.5f);
        vtx.color[1] = static_cast<std::uint8_t>(std::clamp(q.color.y, 0.0f, 1.0f) * 255.0f + 0.5f);
        vtx.color[2] = static_cast<std::uint8_t>(std::clamp(q.color.z, 0.0f, 1.0f) * 255.0f + 0.5f);
        vtx.color[3] = static_cast<std::uint8_t>(std::clamp(q.color.w, 0.0f, 1.0f) * 255.0f + 0.5f);
        auto corner = [&](float dx, float dy, float u, float v) {
            const float x = dx * q.rect.w * 0.5f, y = dy * q.rect.h * 0.5f;
            vtx.x = cx + x * ca - y * sa;
            vtx.y = cy + x * sa + y * ca;
            vtx.u = u;
            vtx.v = v;
            overlayVertices_.push_back(vtx);
        };
        corner(-1, -1, q.uv.u0, q.uv.v0);
        corner(1, -1, q.uv.u1, q.uv.v0);
        corner(1, 1, q.uv.u1, q.uv.v1);
        corner(-1, -1, q.uv.u0, q.uv.v0);
        corner(1, 1, q.uv.u1, q.uv.v1);
        corner(-1, 1, q.uv.u0, q.uv.v1);
        batches.back().count += 6;
    }
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(overlayVertices_.size() * sizeof(OverlayVertex)),
                 overlayVertices_.data(), GL_STREAM_DRAW);
    for (const Batch& b : batches) {
        const bool alphaOnly = b.texture && textures_[b.texture].alphaOnly;
        glBindTexture(GL_TEXTURE_2D, b.texture ? textures_[b.texture].id : whiteTexture_);
        glUniform1i(loc(overlayProgram_, "uAlphaOnly"), alphaOnly ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++stats_.drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void Renderer::present(int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, config_.samples > 0 ? resolveFbo_ : frameFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlitFramebuffer(0, 0, frameWidth_, frameHeight_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      frameWidth_ == width && frameHeight_ == height ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) {
    width = frameWidth_;
    height = frameHeight_;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // Every pixel finished first: a software rasteriser's threads may still be filling this
    // picture (a run writing frames from a window draws each frame twice), and its read does
    // not always wait for them, handing back squares of an unfinished picture.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, config_.samples > 0 ? resolveFbo_ : frameFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL's first row is the bottom one.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped.data() + static_cast<std::size_t>(y) * row,
                    pixels.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    return flipped;
}

} // namespace engine
