#pragma once
// The renderer's shaders. Written to the common ground of OpenGL 3.3 core and OpenGL ES 3.0:
// only the first line (the version and, on ES, the default precision) differs.

namespace engine::shaders {

/// Lit, fogged, shadowed models. Lighting is worked out per vertex: the faces are flat, so the
/// picture is the same and the pixels stay cheap. A face's three corners share its normal and
/// its colour, so its light is the same at each: handed over flat, a software rasteriser need
/// not interpolate it over the face's pixels.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in int aSlot;
layout(location = 3) in mat4 iWorld;
layout(location = 7) in vec4 iColor0;
layout(location = 8) in vec4 iColor1;
layout(location = 9) in vec4 iColor2;
layout(location = 10) in vec4 iColor3;
layout(location = 11) in float iFade;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uNormalOffset;
uniform vec3 uCameraPosition;
flat out vec3 vAmbient;
flat out vec3 vSun;
out vec3 vShadow;
// From the camera: the fog's distance per pixel (the ground is a few huge triangles).
out vec3 vFromCamera;
flat out float vFade;
void main() {
    vec4 world = iWorld * vec4(aPosition, 1.0);
    mat3 m = mat3(iWorld);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / s2));
    vec4 c = aSlot == 0 ? iColor0 : aSlot == 1 ? iColor1 : aSlot == 2 ? iColor2 : iColor3;
    float diffuse = max(dot(n, -uSunDirection), 0.0);
    // A little light from below-behind keeps faces away from the sun readable.
    float sky = 0.85 + 0.15 * n.y;
    vec3 base = c.rgb;
    vAmbient = mix(base * uAmbient * sky, base, c.a);
    vSun = base * uSunColor * diffuse * (1.0 - c.a);
    // Moving the lookup point out along the normal keeps lit faces free of self-shadowing.
    vec4 ls = uLightViewProjection * vec4(world.xyz + n * uNormalOffset, 1.0);
    vShadow = ls.xyz * 0.5 + 0.5;
    vFromCamera = world.xyz - uCameraPosition;
    vFade = iFade;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
flat in vec3 vAmbient;
flat in vec3 vSun;
in vec3 vShadow;
in vec3 vFromCamera;
flat in float vFade;
uniform mediump sampler2DShadow uShadowMap;
// The fog's share at a distance d is d * x + y (clamped): the ramp from its start to its end.
uniform vec2 uFog;
uniform vec3 uFogColor;
out vec4 fragColor;
// An ordered 4x4 pattern: its first n cells spread evenly over the square.
const int kScreenDoor[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
void main() {
    // Something in the way of the camera's focus leaves out a share of its pixels, in a
    // pattern fixed to the screen: the goose shows through, with no blending or sorting. Built
    // apart (FADE) for the few faded things: a shader that may discard loses the early depth
    // test on a software rasteriser.
#ifdef FADE
    ivec2 p = ivec2(gl_FragCoord.xy) & 3;
    if (float(kScreenDoor[p.y * 4 + p.x]) + 0.5 >= vFade * 16.0) discard;
#endif
    float lit = 1.0;
    // Built twice, with and without SHADOWS: a branch on a uniform still costs a software
    // rasteriser the taps.
#ifdef SHADOWS
    // One filtered tap: the hardware blends the four nearest depth tests, an edge about a
    // texel (a few centimetres) soft. More taps cost a software rasteriser a frame rate. A face
    // turned from the sun (or glowing) has no sunlight to shade: its pixels skip the tap.
    if (vSun != vec3(0.0)) lit = texture(uShadowMap, vShadow);
#endif
    vec3 color = vAmbient + vSun * lit;
    float fog = clamp(length(vFromCamera) * uFog.x + uFog.y, 0.0, 1.0);
    fragColor = vec4(mix(color, uFogColor, fog), 1.0);
}
)";

/// Depth alone, from the camera, for the half-size effects layer: the scene's models drawn again
/// at the layer's size, so the smoke stays behind what stands in front of it without waiting for
/// the picture to be filled and copied down. Only the position: nothing is lit or shaded. The
/// thinned-out things leave out the same share of their pixels as in the picture (FADE).
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 iWorld;
layout(location = 11) in float iFade;
uniform mat4 uViewProjection;
flat out float vFade;
void main() {
    vFade = iFade;
    gl_Position = uViewProjection * (iWorld * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kDepthFragment = R"(
flat in float vFade;
const int kScreenDoor[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
void main() {
#ifdef FADE
    ivec2 p = ivec2(gl_FragCoord.xy) & 3;
    if (float(kScreenDoor[p.y * 4 + p.x]) + 0.5 >= vFade * 16.0) discard;
#endif
}
)";

/// Depth alone for the layer, of an effect's particles drawn as models (the hose's drops): each
/// a square about its centre, at its centre's depth, of about the area its model covers. At the
/// layer's half size a drop is a few pixels: one vertex each, where its model takes two dozen.
inline constexpr const char* kDepthPointVertex = R"(
layout(location = 3) in mat4 iWorld;
uniform mat4 uViewProjection;
// The square's side in pixels at one metre's depth.
uniform float uPointScale;
void main() {
    gl_Position = uViewProjection * vec4(iWorld[3].xyz, 1.0);
    gl_PointSize = clamp(uPointScale / gl_Position.w, 1.0, 64.0);
}
)";

/// Depth from the sun. The corners are rounded onto the sun's own grid of texels, to the
/// rasteriser's sub-texel step, before the square is placed over them: the subtraction and the
/// scaling are then exact, so a caster lands on the same texels with the same depths wherever
/// the square stands, and a map copied along as the square steps matches one drawn afresh.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 iWorld;
uniform mat4 uLightView;
uniform float uGrid;
uniform vec2 uCentre;
uniform float uInverseHalf;
uniform vec2 uDepth;
void main() {
    vec3 p = (uLightView * (iWorld * vec4(aPosition, 1.0))).xyz;
    vec2 onGrid = floor(p.xy * uGrid + 0.5) * (1.0 / 256.0);
    gl_Position = vec4((onGrid - uCentre) * uInverseHalf, p.z * uDepth.x + uDepth.y, 1.0);
}
)";

/// Depth only: no colour is written, so a software rasteriser has nothing to shade.
inline constexpr const char* kShadowFragment = R"(
void main() {
}
)";

/// The sky: one triangle over the screen, drawn last at the far plane so only uncovered pixels
/// pay for it.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uSunColor;
uniform vec3 uSunDirection;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 color = mix(uHorizon, uZenith, pow(up, 0.6));
    float sun = max(dot(dir, -uSunDirection), 0.0);
    color += uSunColor * (pow(sun, 400.0) * 0.8 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(color, 1.0);
}
)";

/// Effects' particles: a sprite per particle facing the camera, a soft round falloff to its rim.
/// The caller blends: over the picture, or added. Smoke fills the screen several times over
/// when a car blows up, and every pixel a sprite covers is a blend, so a sprite covers only
/// what it can change: an octagon around its round rim (a square's corners show nothing), shrunk
/// to where its falloff still moves a pixel by half a level of 255 at this particle's alpha.
inline constexpr const char* kBillboardVertex = R"(
layout(location = 0) in vec4 iCentreSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
// One colour for the whole sprite: nothing to interpolate over its pixels. (Its corner keeps
// the perspective-correct interpolation: a screen-space one drifts on sprites far bigger than
// the screen.)
flat out vec4 vColor;
// The octagon whose sides touch the unit circle (its corners at 1 / cos(22.5 degrees)), in the
// order a triangle strip takes it: 0, 1, 7, 2, 6, 3, 5, 4 around the rim.
const vec2 kRim[8] = vec2[8](vec2(1.0, 0.414214), vec2(0.414214, 1.0), vec2(1.0, -0.414214),
                             vec2(-0.414214, 1.0), vec2(0.414214, -1.0), vec2(-1.0, 0.414214),
                             vec2(-0.414214, -1.0), vec2(-1.0, -0.414214));
// Below this the blend rounds to the pixel as it was (half of the half level, for margin).
const float kUnseen = 0.25 / 255.0;
void main() {
    // alpha * (1 - r^2)^2 at r from the centre: unseen past r^2 = 1 - sqrt(kUnseen / alpha).
    float reach2 = iColor.a > kUnseen ? 1.0 - sqrt(kUnseen / iColor.a) : 0.0;
    vec2 corner = kRim[gl_VertexID] * sqrt(reach2);
    vCorner = corner;
    vColor = iColor;
    vec3 p = iCentreSize.xyz + (uRight * corner.x + uUp * corner.y) * (0.5 * iCentreSize.w);
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

inline constexpr const char* kBillboardFragment = R"(
in vec2 vCorner;
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);
    if (d <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * d * d);
}
)";

/// The effects' layer, drawn at half the picture's size when smoke fills the screen, laid over
/// the picture: its colour is what the sprites added (already weighted by their alpha) and its
/// alpha what still shows through of the picture behind.
inline constexpr const char* kLayerVertex = R"(
layout(location = 0) in vec2 aPosition;
void main() {
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

inline constexpr const char* kLayerFragment = R"(
uniform sampler2D uLayer;
uniform vec2 uPixel;
out vec4 fragColor;
void main() {
    fragColor = texture(uLayer, gl_FragCoord.xy * uPixel);
}
)";

/// The 2D layer: screen pixels in, a white texel for flat colours, one-channel atlases as alpha.
inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0,
                       0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (uAlphaOnly != 0) t = vec4(1.0, 1.0, 1.0, t.r);
    fragColor = vColor * t;
}
)";

} // namespace engine::shaders
