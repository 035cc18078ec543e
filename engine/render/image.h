#pragma once
// RGBA pictures: screenshots written as PNG, and read back by the screenshot tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    /// Rows top to bottom, four bytes a pixel.
    std::vector<std::uint8_t> pixels;
    bool empty() const { return width <= 0 || height <= 0; }
};

/// False with `error` naming the file when it cannot be written.
bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& error);
/// An empty image with `error` set when the file cannot be read or is not a picture.
RgbaImage readPng(const std::filesystem::path& file, std::string& error);

} // namespace engine
