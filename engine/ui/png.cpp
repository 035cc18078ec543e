/*
 * Saves RGBA bytes to a PNG and loads one back through stb, with four bytes per pixel and no
 * padding between rows either way.
 */
#include "engine/ui/png.h"

// Private copies of the implementations, so no other user of stb clashes with ours.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine {

bool writePng(const std::filesystem::path& path, int width, int height,
              const std::vector<std::uint8_t>& rgba) {
    // The sign test comes first because a negative size cast to size_t would turn huge. A 2 by 3
    // picture must bring exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    return stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

bool readPng(const std::filesystem::path& path, PngImage& out, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb convert to RGBA, so n, the file's own channel count, goes unused.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        error =
            path.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

} // namespace engine
