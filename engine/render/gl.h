#pragma once
// The OpenGL the renderer draws with. Desktop builds use OpenGL 3.3 core through libepoxy; the
// browser build (PONDRAGE_GLES) uses OpenGL ES 3.0, which is WebGL 2 there. Every call the
// renderer makes exists in both; only the shaders' first lines and the context differ.

#if defined(PONDRAGE_GLES)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::gl {

#if defined(PONDRAGE_GLES)
constexpr bool kEs = true;
// SDL made the context with the version asked for (ES 3.0) or failed.
constexpr int kNeededVersion = 30;
inline int contextVersion() {
    return kNeededVersion;
}
// ES has no default float precision in fragment shaders and none for shadow samplers.
constexpr const char* kShaderPreamble = "#version 300 es\n"
                                        "precision highp float;\n"
                                        "precision highp int;\n"
                                        "precision highp sampler2D;\n"
                                        "precision highp sampler2DShadow;\n";
#else
constexpr bool kEs = false;
constexpr int kNeededVersion = 33;
/// The context's version as major * 10 + minor.
inline int contextVersion() {
    return epoxy_gl_version();
}
constexpr const char* kShaderPreamble = "#version 330 core\n";
#endif

} // namespace engine::gl
