#pragma once
// Low-poly models as data: each model is a few parts (a goose's body, neck, wings, legs), each
// part a few flat-shaded shapes (boxes, cylinders, cones, balls, wedges) coloured by slot. The
// models file names the materials and the models; this turns it into triangles the renderer
// uploads once. No GL here, so the content checks and tests use it headless.

#include "engine/base/math.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Colour slots a model may have (the renderer passes one colour per slot per instance).
inline constexpr int kMaxMaterialSlots = 4;
/// The most triangles one models file may make: the game's own take under 4,000, and a file far
/// past this is a mistake (or a hostile file) that would fill the memory before it drew.
inline constexpr std::size_t kMaxModelTriangles = 100'000;

struct Material {
    Vec3 color{1.0f};
    /// 0: lit by the sun; 1: glows at its own colour (flames, lamps, the blast).
    float glow = 0.0f;
};

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    std::uint8_t slot = 0;
};

struct ModelPart {
    std::string name;
    /// Index of the parent part, or -1: a part turns with its parent.
    int parent = -1;
    /// The point the part turns about, in model space.
    Vec3 pivot{0.0f};
    /// Triangles in model space, three vertices each, outward faces counter-clockwise.
    std::vector<MeshVertex> vertices;
};

/// A part's turn at a moment of a clip: `at` is the share of the clip's length (0 to 1).
struct PartKey {
    float at = 0.0f;
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// How a model's parts move while a clip of that name plays (the goose's walk, its flap):
/// keys per part, turned in between, wrapping round at the end.
struct ModelClip {
    std::vector<std::pair<int, std::vector<PartKey>>> tracks; ///< part index, keys by `at`
};

/// The turn of a track at `phase` (0 to 1).
Quat sampleTrack(const std::vector<PartKey>& keys, float phase);

struct Model {
    std::string name;
    std::map<std::string, ModelClip, std::less<>> clips;
    /// The model's own material for each slot.
    std::vector<std::string> slots;
    std::vector<ModelPart> parts;
    /// Bounds of all parts at rest, in model space.
    Vec3 boundsMin{0.0f};
    Vec3 boundsMax{0.0f};
    int partIndex(std::string_view part) const;
};

class ModelLibrary {
public:
    /// Reads a models file under the scene files' rules (a regular file of bounded size and
    /// nesting, see engine/json/json_doc.h), every number finite, at most
    /// `kMaxModelTriangles` triangles. Problems go to `errors` as "FILE: /json/pointer: what"; a
    /// library with errors should not be used.
    static ModelLibrary load(const std::filesystem::path& file, std::vector<std::string>& errors);
    /// Same, from text already read (`fileName` names it in messages).
    static ModelLibrary parse(std::string_view text, const std::string& fileName,
                              std::vector<std::string>& errors);

    const Model* find(std::string_view name) const;
    const Material* material(std::string_view name) const;
    const std::map<std::string, Model, std::less<>>& models() const { return models_; }
    const std::map<std::string, Material, std::less<>>& materials() const { return materials_; }

private:
    std::map<std::string, Model, std::less<>> models_;
    std::map<std::string, Material, std::less<>> materials_;
};

} // namespace engine
