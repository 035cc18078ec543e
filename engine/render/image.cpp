/*
 * Writes RGBA pictures as PNG files and reads them back through stb, with the whole encoded file
 * held in memory. writePng encodes into a byte vector by way of append and hands it to
 * writeWholeFile in one piece; readPng decodes the file's bytes and copies the pixels into an
 * RgbaImage. Both report failure through `error`, which they leave alone on success.
 */
#include "engine/render/image.h"

#include "engine/core/output_file.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <fstream>
#include <iterator>

namespace engine {

namespace {
// stb may deliver the file in several chunks, so each goes at the end; `context` is writePng's
// vector.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& error) {
    // The encoder trusts the sizes it is given, so the buffer must match them: 2 by 3 pixels need
    // exactly 24 bytes.
    if (image.empty() || image.pixels.size() != static_cast<std::size_t>(image.width) *
                                                    static_cast<std::size_t>(image.height) * 4) {
        error = "no picture to write to " + file.string();
        return false;
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4)) {
        error = "cannot encode the picture for " + file.string();
        return false;
    }
    std::string why;
    if (!writeWholeFile(
            file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
        error = "cannot write " + file.string() + ": " + why;
        return false;
    }
    return true;
}

RgbaImage readPng(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return {};
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, so the buffer is w * h * 4 bytes.
    unsigned char* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        error = file.string() + " is not a PNG picture";
        return {};
    }
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    // The pixels were copied above; stb's own buffer is released here.
    stbi_image_free(data);
    return image;
}

} // namespace engine
