#include "engine/render/shadow_map.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

/// The sun looks along its direction; the depth window is this far either side of a centre
/// that moves in steps of `kDepthStep`, so it always reaches at least 60 m either side of the
/// focus and a camera crossing the town draws the whole map again only now and then.
constexpr float kDepthHalf = 100.0f;
constexpr float kDepthStep = 40.0f;
/// The rasteriser's sub-texel step: corners rounded onto it stay where it would put them.
constexpr float kSubTexels = 256.0f;

std::uint64_t hashCaster(int part, const glm::mat4& world) {
    // FNV-1a over the part and the matrix's bits.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    mix(&part, sizeof part);
    mix(glm::value_ptr(world), sizeof(float) * 16);
    return h;
}

bool overlaps(int ax0, int ay0, int ax1, int ay1, int bx0, int by0, int bx1, int by1) {
    return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
}

} // namespace

ShadowMap::~ShadowMap() {
    glDeleteTextures(2, textures_);
    glDeleteFramebuffers(2, fbos_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool ShadowMap::init(const ShadowMapSettings& settings, unsigned program, unsigned meshVbo,
                     int vertexStride, std::vector<ShadowPart> parts, std::string& error) {
    settings_ = settings;
    program_ = program;
    parts_ = std::move(parts);
    uLightView_ = glGetUniformLocation(program_, "uLightView");
    uGrid_ = glGetUniformLocation(program_, "uGrid");
    uCentre_ = glGetUniformLocation(program_, "uCentre");
    uInverseHalf_ = glGetUniformLocation(program_, "uInverseHalf");
    uDepth_ = glGetUniformLocation(program_, "uDepth");

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vertexStride, nullptr);
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(static_cast<GLuint>(3 + c));
        glVertexAttribDivisor(static_cast<GLuint>(3 + c), 1);
    }
    glBindVertexArray(0);

#if !defined(PONDRAGE_GLES)
    copyImage_ = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
#endif
    glGenTextures(2, textures_);
    glGenFramebuffers(2, fbos_);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, settings_.size, settings_.size, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, fbos_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textures_[i], 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the shadow map framebuffer is not supported by this driver";
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void ShadowMap::forget() {
    valid_ = false;
    dirty_.clear();
    kept_.clear();
    lastMoving_ = 0;
}

bool ShadowMap::sameCaster(const Caster& a, const Caster& b) {
    return a.hash == b.hash && a.part == b.part &&
           std::memcmp(glm::value_ptr(a.world), glm::value_ptr(b.world), sizeof(float) * 16) == 0;
}

bool ShadowMap::casterLess(const Caster& a, const Caster& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.part != b.part) return a.part < b.part;
    return std::memcmp(glm::value_ptr(a.world), glm::value_ptr(b.world), sizeof(float) * 16) < 0;
}

ShadowMap::Rect ShadowMap::boxOf(int part, const glm::mat4& world) const {
    // The part's box placed in the world, then its reach across the sun's grid, two texels
    // over on each side against rounding.
    const ShadowPart& p = parts_[static_cast<std::size_t>(part)];
    const Vec3 centre(world * Vec4(p.centre, 1.0f));
    const Vec3 half = glm::abs(Vec3(world[0])) * p.half.x + glm::abs(Vec3(world[1])) * p.half.y +
                      glm::abs(Vec3(world[2])) * p.half.z;
    const float perTexel = static_cast<float>(settings_.size) / settings_.range;
    const glm::mat4 t = glm::transpose(lightView_); // its rows as columns
    Rect r;
    for (int axis = 0; axis < 2; ++axis) {
        const Vec3 row(t[axis]);
        const float mid = glm::dot(row, centre);
        const float reach = glm::dot(glm::abs(row), half);
        // Far beyond any square: clamped so the sums stay in range.
        const float lo = std::clamp(std::floor((mid - reach) * perTexel) - 2.0f, -1e8f, 1e8f);
        const float hi = std::clamp(std::ceil((mid + reach) * perTexel) + 2.0f, -1e8f, 1e8f);
        (axis == 0 ? r.x0 : r.y0) = static_cast<int>(lo);
        (axis == 0 ? r.x1 : r.y1) = static_cast<int>(hi);
    }
    return r;
}

ShadowMap::Rect ShadowMap::square() const {
    return {originX_, originY_, originX_ + settings_.size, originY_ + settings_.size};
}

void ShadowMap::addRect(std::vector<Rect>& to, const Rect& r) const {
    const Rect s = square();
    const Rect c{std::max(r.x0, s.x0), std::max(r.y0, s.y0), std::min(r.x1, s.x1),
                 std::min(r.y1, s.y1)};
    if (!c.empty()) to.push_back(c);
}

void ShadowMap::mergeRects(std::vector<Rect>& rects) {
    // Boxes whose joint box wastes little become one: fewer clears and fewer draws of the
    // casters over them. (Overlapping boxes may stay apart: clearing and drawing a texel twice
    // leaves it the same.)
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                const Rect& a = rects[i];
                const Rect& b = rects[j];
                const Rect u{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                             std::max(a.y1, b.y1)};
                if (u.area() <= (a.area() + b.area()) * 5 / 4) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
}

void ShadowMap::addPieces(std::vector<Piece>& to, const Rect& r) const {
    const int size = settings_.size;
    // The wrap's turn of the box's first texel; a box of the square reaches into one more.
    auto turn = [size](int v) { return (v >= 0 ? v / size : -((-v + size - 1) / size)) * size; };
    const int wx = turn(r.x0), wy = turn(r.y0);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int kx = wx + i * size, ky = wy + j * size;
            const Rect c{std::max(r.x0, kx), std::max(r.y0, ky), std::min(r.x1, kx + size),
                         std::min(r.y1, ky + size)};
            if (!c.empty()) to.push_back({c, kx, ky});
        }
}

void ShadowMap::setLight(const Vec3& direction, const Vec3& focus) {
    if (direction != sunDirection_) {
        sunDirection_ = direction;
        valid_ = false;
        const Quat turn = lookRotation(direction, std::abs(direction.y) > 0.99f ? kForward : kUp);
        // Eye space looks down -z in GL; our objects look along +z.
        lightView_ = glm::scale(glm::mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) *
                     glm::inverse(glm::mat4_cast(turn));
    }
    const Vec4 c = lightView_ * Vec4(focus, 1.0f);
    const float perTexel = static_cast<float>(settings_.size) / settings_.range;
    const int half = settings_.size / 2;
    // In steps of a few texels: the square is copied along a few times a second, not every
    // frame, while the focus drifts less than a metre from its middle.
    const int step = std::max(settings_.stepTexels, 1);
    auto snap = [&](float at) {
        return static_cast<int>(std::floor(at * perTexel / static_cast<float>(step))) * step - half;
    };
    originX_ = snap(c.x);
    originY_ = snap(c.y);
    const float depthCentre = std::round(c.z / kDepthStep) * kDepthStep;
    if (depthCentre != depthCentre_) {
        depthCentre_ = depthCentre;
        valid_ = false;
    }
    // For the picture's lookups: x and y from -1 to 1 across the square, the depth window from
    // -1 (nearest the sun) to 1.
    const float scale = 2.0f * perTexel / static_cast<float>(settings_.size);
    glm::mat4 m(1.0f);
    m[0][0] = scale;
    m[1][1] = scale;
    m[3][0] = -static_cast<float>(originX_ + half) / static_cast<float>(half);
    m[3][1] = -static_cast<float>(originY_ + half) / static_cast<float>(half);
    m[2][2] = -1.0f / kDepthHalf;
    m[3][2] = depthCentre_ / kDepthHalf;
    lightViewProjection_ = m * lightView_;
}

void ShadowMap::gatherCasters(const DrawList& list, const std::vector<std::size_t>& groups) {
    casters_.clear();
    for (std::size_t g : groups) {
        const DrawGroup& group = list.groups[g];
        if (group.partId < 0 || static_cast<std::size_t>(group.partId) >= parts_.size()) continue;
        if (parts_[static_cast<std::size_t>(group.partId)].count == 0) continue;
        for (std::size_t i = 0; i < group.casterCount; ++i) {
            Caster c;
            c.part = group.partId;
            c.world = group.instances[i].world;
            c.hash = hashCaster(c.part, c.world);
            c.box = boxOf(c.part, c.world);
            // Seen just so last frame: one frame stiller.
            const auto it =
                std::lower_bound(lastCasters_.begin(), lastCasters_.end(), c, casterLess);
            if (it != lastCasters_.end() && sameCaster(*it, c))
                c.still = std::min(it->still + 1, 1 << 30);
            casters_.push_back(c);
        }
    }
    std::sort(casters_.begin(), casters_.end(), casterLess);
}

void ShadowMap::update(const DrawList& list, const std::vector<std::size_t>& groups,
                       const Vec3& focus) {
    stats_ = ShadowPassStats{};
    const int oldX = originX_, oldY = originY_;
    setLight(list.sun.direction, focus);
    gatherCasters(list, groups);
    const Rect sq = square();
    const int dx = originX_ - oldX, dy = originY_ - oldY;
    const bool stepped = dx != 0 || dy != 0;
    bool whole = !valid_ || std::abs(dx) >= settings_.size || std::abs(dy) >= settings_.size;

    // The casters kept from now on: all that have stood still long enough, in the square or
    // not (the square may come to them).
    nextKept_.clear();
    for (const Caster& c : casters_)
        if (c.still >= settings_.restFrames) nextKept_.push_back(c);
    std::size_t moving = 0;
    bool movingUnchanged = true;
    for (const Caster& c : casters_)
        if (c.still < settings_.restFrames &&
            overlaps(c.box.x0, c.box.y0, c.box.x1, c.box.y1, sq.x0, sq.y0, sq.x1, sq.y1)) {
            ++moving;
            movingUnchanged = movingUnchanged && c.still > 0;
        }

    keptRects_.clear();
    copyRects_.clear();
    if (!whole) {
        // The strips the square uncovered: the kept map still holds what fell out of the other
        // side there.
        if (dx > 0) addRect(keptRects_, {oldX + settings_.size, sq.y0, sq.x1, sq.y1});
        if (dx < 0) addRect(keptRects_, {sq.x0, sq.y0, oldX, sq.y1});
        if (dy > 0) addRect(keptRects_, {sq.x0, oldY + settings_.size, sq.x1, sq.y1});
        if (dy < 0) addRect(keptRects_, {sq.x0, sq.y0, sq.x1, oldY});
        // Kept casters gone (moved, hidden) and new ones (come to rest): their texels again.
        auto a = kept_.begin(), b = nextKept_.begin();
        while (a != kept_.end() || b != nextKept_.end()) {
            if (b == nextKept_.end() || (a != kept_.end() && casterLess(*a, *b))) {
                addRect(keptRects_, (a++)->box);
            } else if (a == kept_.end() || casterLess(*b, *a)) {
                addRect(keptRects_, (b++)->box);
            } else {
                ++a;
                ++b;
            }
        }
        // The same moving casters where they were, on the same square: the map is as it was.
        if (keptRects_.empty() && !stepped && movingUnchanged && moving == lastMoving_) {
            kept_.swap(nextKept_);
            lastCasters_.swap(casters_);
            stats_.kept = kept_.size();
            stats_.moving = moving;
            return;
        }
        mergeRects(keptRects_);
        long long area = 0;
        for (const Rect& r : keptRects_)
            area += r.area();
        // Beyond half the map, the whole of it costs about the same.
        if (2 * area > 1LL * settings_.size * settings_.size) whole = true;
    }
    if (whole) {
        keptRects_.clear();
        keptRects_.push_back(sq);
    }
    // The picture's map takes the whole square from the kept map after a step; else what
    // changed there and where last frame's moving casters were drawn.
    if (whole || stepped) {
        copyRects_.push_back(sq);
    } else {
        copyRects_ = keptRects_;
        for (const Rect& r : dirty_)
            addRect(copyRects_, r);
        mergeRects(copyRects_);
    }
    pieces_.clear();
    for (const Rect& r : keptRects_)
        addPieces(pieces_, r);
    copyPieces_.clear();
    for (const Rect& r : copyRects_)
        addPieces(copyPieces_, r);

    // Each piece's kept casters, then the moving ones over the picture's map.
    items_.clear();
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        const Rect& box = pieces_[p].box;
        for (std::size_t k = 0; k < nextKept_.size(); ++k) {
            const Rect& b = nextKept_[k].box;
            if (overlaps(b.x0, b.y0, b.x1, b.y1, box.x0, box.y0, box.x1, box.y1))
                items_.push_back(
                    {static_cast<int>(p), nextKept_[k].part, static_cast<std::uint32_t>(k), false});
        }
    }
    nextDirty_.clear();
    for (std::size_t k = 0; k < casters_.size(); ++k) {
        const Caster& c = casters_[k];
        if (c.still >= settings_.restFrames ||
            !overlaps(c.box.x0, c.box.y0, c.box.x1, c.box.y1, sq.x0, sq.y0, sq.x1, sq.y1))
            continue;
        items_.push_back(
            {static_cast<int>(pieces_.size()), c.part, static_cast<std::uint32_t>(k), true});
        nextDirty_.push_back(c.box);
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.piece != b.piece ? a.piece < b.piece : a.part < b.part;
    });
    planInstances();

    glUseProgram(program_);
    glUniformMatrix4fv(uLightView_, 1, GL_FALSE, glm::value_ptr(lightView_));
    glUniform1f(uGrid_, kSubTexels * static_cast<float>(settings_.size) / settings_.range);
    glUniform1f(uInverseHalf_, 2.0f / static_cast<float>(settings_.size));
    glUniform2f(uDepth_, -1.0f / kDepthHalf, depthCentre_ / kDepthHalf);
    glViewport(0, 0, settings_.size, settings_.size);
    glDepthMask(GL_TRUE);
    // Slope-scaled bias against acne on faces that graze the light.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    drawKept();
    copyToPicture();
    drawMoving();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    for (const Rect& r : keptRects_)
        stats_.texelsRedrawn += static_cast<std::size_t>(r.area());
    stats_.scrolled = stepped && !whole;
    stats_.kept = nextKept_.size();
    stats_.moving = moving;
    dirty_.swap(nextDirty_);
    kept_.swap(nextKept_);
    lastCasters_.swap(casters_);
    lastMoving_ = moving;
    valid_ = true;
}

void ShadowMap::planInstances() {
    instances_.clear();
    runs_.clear();
    for (const Item& it : items_) {
        const Caster& c = it.moving ? casters_[it.caster] : nextKept_[it.caster];
        if (runs_.empty() || runs_.back().piece != it.piece || runs_.back().part != it.part)
            runs_.push_back({it.piece, it.part, instances_.size() / 16, 0});
        ++runs_.back().count;
        const float* f = glm::value_ptr(c.world);
        instances_.insert(instances_.end(), f, f + 16);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t bytes = instances_.size() * sizeof(float);
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max<std::size_t>(bytes * 2, 64 * 256);
    // Orphaned: the driver need not wait for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                 GL_STREAM_DRAW);
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

void ShadowMap::drawRun(const Run& u) {
    const ShadowPart& part = parts_[static_cast<std::size_t>(u.part)];
    const std::size_t base = u.first * sizeof(float) * 16;
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(static_cast<GLuint>(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(float) * 16,
                              reinterpret_cast<void*>(base + sizeof(float) * 4 * c));
    glDrawArraysInstanced(GL_TRIANGLES, part.first, part.count, static_cast<GLsizei>(u.count));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<std::size_t>(part.count / 3) * u.count;
}

void ShadowMap::drawKept() {
    const int half = settings_.size / 2;
    glBindFramebuffer(GL_FRAMEBUFFER, fbos_[kKept]);
    glEnable(GL_SCISSOR_TEST);
    std::size_t run = 0;
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        const Piece& piece = pieces_[p];
        glScissor(piece.box.x0 - piece.wrapX, piece.box.y0 - piece.wrapY,
                  piece.box.x1 - piece.box.x0, piece.box.y1 - piece.box.y0);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The grid's texels of this turn of the wrap land on the map's.
        glUniform2f(uCentre_, static_cast<float>(piece.wrapX + half),
                    static_cast<float>(piece.wrapY + half));
        for (; run < runs_.size() && runs_[run].piece == static_cast<int>(p); ++run)
            drawRun(runs_[run]);
    }
    glDisable(GL_SCISSOR_TEST);
}

void ShadowMap::copyToPicture() {
    if (copyImage_ && !copyByBlit_) {
#if !defined(PONDRAGE_GLES)
        for (const Piece& p : copyPieces_)
            glCopyImageSubData(textures_[kKept], GL_TEXTURE_2D, 0, p.box.x0 - p.wrapX,
                               p.box.y0 - p.wrapY, 0, textures_[kPicture], GL_TEXTURE_2D, 0,
                               p.box.x0 - originX_, p.box.y0 - originY_, 0, p.box.x1 - p.box.x0,
                               p.box.y1 - p.box.y0, 1);
        return;
#endif
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos_[kKept]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos_[kPicture]);
    for (const Piece& p : copyPieces_)
        glBlitFramebuffer(p.box.x0 - p.wrapX, p.box.y0 - p.wrapY, p.box.x1 - p.wrapX,
                          p.box.y1 - p.wrapY, p.box.x0 - originX_, p.box.y0 - originY_,
                          p.box.x1 - originX_, p.box.y1 - originY_, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
}

void ShadowMap::drawMoving() {
    const int half = settings_.size / 2;
    glBindFramebuffer(GL_FRAMEBUFFER, fbos_[kPicture]);
    glUniform2f(uCentre_, static_cast<float>(originX_ + half), static_cast<float>(originY_ + half));
    const int piece = static_cast<int>(pieces_.size());
    for (const Run& u : runs_)
        if (u.piece == piece) drawRun(u);
}

std::vector<std::uint32_t> ShadowMap::readDepth() const {
    std::vector<std::uint32_t> depth;
    if constexpr (!gl::kEs) {
        depth.resize(static_cast<std::size_t>(settings_.size) * settings_.size);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos_[kPicture]);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, settings_.size, settings_.size, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     depth.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    return depth;
}

} // namespace engine
