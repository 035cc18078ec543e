#pragma once
// PNG files of RGBA pictures (UI screenshots drawn on the CPU), and reading them back for
// comparisons.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

/// Writes RGBA pixels, rows top to bottom; false when the file cannot be written.
bool writePng(const std::filesystem::path& path, int width, int height,
              const std::vector<std::uint8_t>& rgba);

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
/// Reads a PNG as RGBA; false (and `error`) when it cannot.
bool readPng(const std::filesystem::path& path, PngImage& out, std::string& error);

} // namespace engine
