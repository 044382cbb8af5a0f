// OpenGL 3.3 core drawing. RenderFrame starts the frame (BeginFrame: targets and the first
// clear), then runs these passes, each its own function, for every camera by depth:
//   1. SelectLights: directional lights, then the point and spot lights whose range meets
//      the view, most important first, up to the quality level's per-pixel light count;
//   2. DrawShadowMap: depth from the first selected spot light that casts shadows;
//   3. DrawOpaque: opaque meshes (frustum culled, front to back), lit per pixel with ambient
//      light, emission and fog, each by a program built for the features it uses;
//   4. DrawTransparent: transparent meshes, back to front;
//   5. DrawParticles: camera-facing soft quads, additive or alpha blended.
// (ClearCamera, GatherDraws and BeginLitPass set up passes 3 and 4.) Then ResolveMultisamples
// resolves the multisampled image, DrawOverlay draws the 2D overlay over it, and the result is
// shown in the window (PresentToWindow) or kept for reading back (ReadPixels).
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <bit>
#include <cmath>
#include <string>
#include <map>
#include <unordered_map>
#include <utility>

#include "Camera.h"
#include "Light.h"
#include "MeshRenderer.h"
#include "ParticleSystem.h"
#include "RenderSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/scene/World.h"

namespace exposure {

namespace {
// The size of the light arrays in CameraPass and DrawLit. DrawLit also keeps one bit per light in
// a 32-bit mask and uses bit 31 for the shadow flag, so this has to stay below 32.
constexpr int kMaxLights = 16;

// The lit shader is built per draw from the features it needs (see LitKey): the software
// rasteriser runs every instruction of a shader for every pixel, and masks rather than skips
// most branches, so a material without a texture or highlight, an object two lights reach and
// a scene without fog must not pay for the rest. Each option below also drops the varyings it
// would need, which is what triangle setup pays for.
const char* kLitCommon = R"(
layout(std140) uniform Frame {
    mat4 uViewProj;
    mat4 uShadowMat;
    vec4 uCamPos;
    vec4 uAmbient;
    vec4 uFogColor;
    vec4 uFogParams;  // density, start, end
    vec4 uShadowParams;  // strength
};
)";

// Has no version line of its own, because LitKey::Defines supplies it together with the switches.
// vShadow is passed on undivided: the division by w has to happen per pixel, or the lookup would
// bend across large triangles.
const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec2 uTiling;
#ifdef NEEDS_WORLD
out vec3 vWorld;
#endif
#ifdef NEEDS_NORMAL
out vec3 vNormal;
#endif
#ifdef TEXTURED
out vec2 vUV;
#endif
#ifdef VERTEX_COLOR
out vec4 vColor;
#endif
#ifdef SHADOW
out vec4 vShadow;
#endif
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
#ifdef NEEDS_WORLD
    vWorld = w.xyz;
#endif
#ifdef NEEDS_NORMAL
    vNormal = uNormalMat * aNormal;
#endif
#ifdef TEXTURED
    vUV = aUV * uTiling;
#endif
#ifdef VERTEX_COLOR
    vColor = aColor;
#endif
#ifdef SHADOW
    vShadow = uShadowMat * w;
#endif
    gl_Position = uViewProj * w;
}
)";

// Lighting is summed in linear colour and encoded with 1/2.2 on the last line. For a point light
// at half its range, r2 is 0.25, the window is 0.9375, and the falloff is 0.879 / 7.25, about
// 0.12; at the full range the window is 0. A directional light has r2 = 0 and t = 1, so the same
// loop gives it no falloff and needs no branch. The normal is turned round on back faces so that
// double-sided materials are lit from both sides.
const char* kLitFS = R"(
#ifdef NEEDS_WORLD
in vec3 vWorld;
#endif
#ifdef NEEDS_NORMAL
in vec3 vNormal;
#endif
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTex;
#endif
#ifdef VERTEX_COLOR
in vec4 vColor;
#endif
#ifdef SHADOW
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
#endif
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uSmooth;
#if LIGHTS > 0
// Per object, only the lights that reach it; with shadows, the shadowed light comes first.
// Position w is 1 for point and spot lights; a directional light stores its reversed
// direction with w 0. Direction w is 1 / range^2 (0 for directional light), and the spot
// terms map the cosine to the cone's smooth edge (0 and 1 for a light without a cone).
uniform vec4 uLightPos[LIGHTS];
uniform vec4 uLightDir[LIGHTS];
uniform vec3 uLightColor[LIGHTS];
uniform vec2 uLightSpot[LIGHTS];
#endif
out vec4 fragColor;

#ifdef SHADOW
float ShadowFactor() {
    vec3 p = vShadow.xyz / vShadow.w;
    if (vShadow.w <= 0.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // One comparison: the linear-filtered shadow sampler already blends a 2x2 footprint.
    return mix(1.0, texture(uShadowMap, p), uShadowParams.x);
}
#endif

void main() {
    vec4 albedo = uColor;
#ifdef VERTEX_COLOR
    albedo *= vColor;
#endif
#ifdef TEXTURED
    albedo *= texture(uTex, vUV);
#endif
#ifdef UNLIT
    vec3 color = albedo.rgb + uEmission;
#else
    vec3 diffuse = uAmbient.rgb;
#if LIGHTS > 0
    vec3 n = normalize(vNormal);
    n = gl_FrontFacing ? n : -n;
#ifdef SPECULAR
    vec3 v = normalize(uCamPos.xyz - vWorld);
    vec3 spec = vec3(0.0);
    float shininess = mix(8.0, 96.0, uSmooth);
#endif
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 d = uLightPos[i].xyz - vWorld * uLightPos[i].w;
        float dist2 = max(dot(d, d), 1e-8);
        vec3 l = d * inversesqrt(dist2);
        // Smooth inverse-square-like falloff that reaches zero at the range.
        float r2 = dist2 * uLightDir[i].w;
        float window = clamp(1.0 - r2 * r2, 0.0, 1.0);
        float atten = window * window / (1.0 + 25.0 * r2);
        float t = clamp(dot(-l, uLightDir[i].xyz) * uLightSpot[i].x + uLightSpot[i].y, 0.0, 1.0);
        atten *= t * t * (3.0 - 2.0 * t);
#ifdef SHADOW
        // The shadow lookup only where the shadowed light reaches (inside its cone and range).
        if (i == 0 && atten > 0.0) atten *= ShadowFactor();
#endif
        float ndl = max(dot(n, l), 0.0) * atten;
        diffuse += uLightColor[i] * ndl;
#ifdef SPECULAR
        vec3 h = normalize(l + v);
        spec += uLightColor[i] * (pow(max(dot(n, h), 0.0), shininess) * ndl);
#endif
    }
#endif
    vec3 color = albedo.rgb * diffuse + uEmission;
#ifdef SPECULAR
    color += spec * uSmooth;
#endif
#endif
#if FOG > 0
    float dist = length(uCamPos.xyz - vWorld);
#if FOG == 1
    float f = clamp((uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
#elif FOG == 2
    float f = exp(-uFogParams.x * dist);
#else
    float f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
#endif
    color = mix(uFogColor.rgb, color, f);
#endif
    fragColor = vec4(pow(max(color, vec3(0.0)), vec3(1.0 / 2.2)), albedo.a);
}
)";

// Takes the position alone, but draws from the same vertex arrays as the lit program, so location
// 0 must remain the position in both.
const char* kShadowVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";

// Empty on purpose: the shadow framebuffer has no colour attachment, and depth is written without
// the shader's help.
const char* kShadowFS = R"(#version 330 core
void main() {}
)";

const char* kParticleVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Fades from the centre with the square of the remaining distance: halfway out alpha is 0.25. The
// quad's corners lie at length 1.41 and clamp to 0, so the square shows as a soft disc.
const char* kParticleFS = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = clamp(1.0 - d, 0.0, 1.0);
    a = a * a;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Turns pixels counted from the top left into clip space, where y points up. On a screen 800 wide,
// x = 200 gives -0.5; y = 0 gives 1, the top edge.
const char* kOverlayVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Colours are written as they come, with no gamma step, which is why overlay textures are stored
// as plain RGBA8 and not as sRGB. A batch without a texture gets the white one and shows its
// vertex colour.
const char* kOverlayFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUV); }
)";

// Returns 0 after logging the driver's message, and leaves no shader object behind in that case.
GLuint Compile(GLenum type, const char* src, const char* label) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("shader '{}' does not compile: {}", label, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, const char* label) {
    // Both stages are compiled before either is checked, so errors in both are logged in one run.
    GLuint v = Compile(GL_VERTEX_SHADER, vs, label), f = Compile(GL_FRAGMENT_SHADER, fs, label);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader attached to a program is only marked here; GL frees it when the program goes.
    // Deleting now means that nobody has to remember the two names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("shader '{}' does not link: {}", label, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The inverse of the 1/2.2 step at the end of the lit shader: 0.5 becomes about 0.218. Negative
// input is raised to 0 because a fractional power of it is not a number; values above 1 are kept
// for bright colours.
float ToLinear(float c) { return std::pow(std::max(0.0f, c), 2.2f); }
Vector3 Linear(Color c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}; }

// The GPU copy of one mesh, found by mesh id. The version is that of the mesh when it was last
// sent, so a changed mesh is noticed by comparing the two numbers.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    std::vector<std::pair<size_t, GLsizei>> subs;  // byte offset, index count
    [[no_unique_address]] LiveCounted<LiveKind::GpuMesh> counted;
};

// Found by texture id and uploaded once; unlike a mesh it carries no version to compare.
struct GpuTexture {
    GLuint tex = 0;
    int64_t lastUsed = 0;
    [[no_unique_address]] LiveCounted<LiveKind::GpuTexture> counted;
};

struct OverlayTex {
    // Weak, so that the cache does not keep a picture alive. It also tells whether the address
    // used as the key still belongs to the same texture.
    std::weak_ptr<const OverlayTexture> source;
    uint64_t version = 0;
    GLuint tex = 0;
    int width = 0, height = 0;  // of the storage glTexImage2D made
    int64_t lastUsed = 0;
    [[no_unique_address]] LiveCounted<LiveKind::GpuTexture> counted;
};

// What a draw's lit shader has to do; one program per combination in use, built on first use.
struct LitKey {
    bool unlit = false, textured = false, vertexColor = false, specular = false, shadow = false;
    int fog = 0;     // 0 none, 1 linear, 2 exponential, 3 exponential squared
    int lights = 0;  // lights evaluated per pixel; highlight and shadow need at least one
    // Packs the features into the key of litPrograms: five flags in bits 0 to 4, fog in bits 5 and
    // 6 (0 to 3), lights from bit 7 up. Textured with a highlight and two lights is 2 + 8 + 256 =
    // 266. A new feature needs bits of its own, or two different shaders would share one entry.
    uint32_t Pack() const {
        return static_cast<uint32_t>(unlit) | static_cast<uint32_t>(textured) << 1 |
               static_cast<uint32_t>(vertexColor) << 2 | static_cast<uint32_t>(specular) << 3 |
               static_cast<uint32_t>(shadow) << 4 | static_cast<uint32_t>(fog) << 5 |
               static_cast<uint32_t>(lights) << 7;
    }
    std::string Defines() const {
        // GLSL wants the version line before anything else, so this text must come first in both
        // shaders.
        std::string d = "#version 330 core\n";
        if (unlit) d += "#define UNLIT\n";
        if (textured) d += "#define TEXTURED\n";
        if (vertexColor) d += "#define VERTEX_COLOR\n";
        if (specular) d += "#define SPECULAR\n";
        if (shadow) d += "#define SHADOW\n";
        // Fog needs the world position even where no light reaches, since it works from the
        // distance to the camera.
        if (lights > 0 || fog > 0) d += "#define NEEDS_WORLD\n";
        if (lights > 0) d += "#define NEEDS_NORMAL\n";
        // These two are defined even when 0, because the shader tests them by value and not by
        // presence.
        d += "#define FOG " + std::to_string(fog) + "\n#define LIGHTS " + std::to_string(lights) + "\n";
        return d;
    }
};

// Per-frame values shared by every lit program (std140 layout of the Frame block).
struct FrameBlock {
    // Must match the Frame block in kLitCommon member for member. Each member is a multiple of 16
    // bytes, which is what std140 aligns to, so the plain C++ layout of 208 bytes fits without
    // padding. A lone float or a three-float member would break that.
    float viewProj[16];
    float shadowMat[16];
    float camPos[4];
    float ambient[4];
    float fogColor[4];
    float fogParams[4];
    float shadowParams[4];
};

struct LitProgram {
    GLuint program = 0;
    // A location stays -1 when the variant has no such uniform, and GL ignores values sent to -1.
    // DrawLit can therefore set colour, tiling and the rest without asking which variant it holds.
    GLint model = -1, normalMat = -1, tiling = -1, color = -1, emission = -1, smooth = -1;
    GLint lightPos = -1, lightDir = -1, lightColor = -1, lightSpot = -1;
    // What was last given to this program, so unchanged values are not sent again.
    int64_t frame = -1;
    // Compared by address, and forgotten at the start of each pass. A material edited between
    // passes is therefore sent again even though its address is the same.
    const Material* material = nullptr;
    // All bits set stands for nothing sent yet; a real key uses the light bits and bit 31 alone,
    // so it cannot equal this.
    uint32_t lights = ~0u;
};

// The uniform buffer is bound here once in StartBackend, and each lit program points its Frame
// block here, so one upload serves them all.
constexpr GLuint kFrameBinding = 0;
}  // namespace

// A part of the screen in normalised device coordinates (the rooms' walk through portals).
struct ScreenRect {
    // Starts inside out, which counts as empty, so that Add on a fresh rectangle yields the added
    // one: adding -0.5..0.5 gives min(1, -0.5) and max(-1, 0.5).
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool Contains(const ScreenRect& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    void Add(const ScreenRect& o) {
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
};

// A scissor box in pixels; w < 0 is the whole target (no scissor test).
struct PixelRect {
    // DrawLit compares this with the box already set, to skip scissor calls that would change
    // nothing.
    int x = 0, y = 0, w = -1, h = -1;
    bool operator==(const PixelRect&) const = default;
};

// One sub-mesh to draw. The pointers are borrowed for the camera's passes. The mesh may be a
// shell's regrouped copy instead of the renderer's own, so the sub-mesh index belongs to this mesh
// and not to the renderer's material list.
struct RenderSystem::DrawItem {
    MeshRenderer* renderer;
    const Mesh* mesh;
    const Material* material;
    int subMesh;
    float distance;
    PixelRect clip;  // where its room is seen
};

// Owns the GL objects used for drawing and the scratch lists reused from frame to frame. Creating,
// using and destroying it all need the GL context to be current.
struct RenderSystem::Backend {
    GLuint shadow = 0, particle = 0, overlay = 0;
    std::unordered_map<uint32_t, LitProgram> litPrograms;
    GLuint frameUbo = 0;
    int64_t passes = 0;  // lit passes drawn, one per camera and frame
    GLint shadowModel = -1, shadowViewProj = -1, particleViewProj = -1, overlayScreen = -1, overlayTex = -1;
    // Targets.
    int width = 0, height = 0, samples = 0;
    GLuint fboMS = 0, colorMS = 0, depthMS = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    int maxTargetSize = kMaxImageSize;  // the driver's, read at start
    // Streams.
    GLuint particleVao = 0, particleVbo = 0;
    size_t particleCapacity = 0;
    GLuint overlayVao = 0, overlayVbo = 0, overlayEbo = 0;
    GLuint white = 0;
    // Keyed by id and not by pointer, so an entry may outlive its mesh without being taken for
    // another one; Evict clears it away later.
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<const OverlayTexture*, OverlayTex> overlayTextures;
    int64_t frame = 0;
    std::vector<DrawItem> opaque, transparent;
    std::vector<float> particleData;
    std::vector<Light*> chosenLights;
    // The rooms' walk (FindVisibleRooms), kept between passes so a frame allocates nothing.
    // Where each room is seen: what it holds is drawn only there.
    std::vector<ScreenRect> roomRects;
    // Like roomRects, indexed by a room's _registryIndex and refilled by each walk.
    std::vector<int> roomVisits;
    std::vector<std::pair<VisibilityRoom*, ScreenRect>> roomQueue;

    // StartBackend can stop before the later objects exist. Their names are then still 0, which
    // the GL delete calls ignore.
    ~Backend() {
        for (auto& [id, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
        }
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.tex);
        for (auto& [p, t] : overlayTextures) glDeleteTextures(1, &t.tex);
        DeleteTargets();
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        glDeleteVertexArrays(1, &particleVao);
        glDeleteBuffers(1, &particleVbo);
        glDeleteVertexArrays(1, &overlayVao);
        glDeleteBuffers(1, &overlayVbo);
        glDeleteBuffers(1, &overlayEbo);
        glDeleteTextures(1, &white);
        for (auto& [key, p] : litPrograms)
            if (p.program) glDeleteProgram(p.program);
        if (frameUbo) glDeleteBuffers(1, &frameUbo);
        for (GLuint p : {shadow, particle, overlay})
            if (p) glDeleteProgram(p);
    }

    // The program for a combination of features; 0 when it does not build (reported once).
    LitProgram& Lit(const LitKey& key) {
        // The entry is made before the build, and one that fails stays with program 0, so the same
        // combination is neither compiled nor logged again. Map entries do not move when others
        // are added, which lets CameraPass::current hold a pointer to one.
        auto [it, fresh] = litPrograms.try_emplace(key.Pack());
        LitProgram& p = it->second;
        if (!fresh) return p;
        std::string head = key.Defines();
        std::string vs = head + kLitCommon + kLitVS, fs = head + kLitCommon + kLitFS;
        p.program = Link(vs.c_str(), fs.c_str(), "lit");
        if (!p.program) return p;
        GLuint blockIndex = glGetUniformBlockIndex(p.program, "Frame");
        // The block index may differ from program to program, so each is tied to the common
        // binding point separately.
        if (blockIndex != GL_INVALID_INDEX) glUniformBlockBinding(p.program, blockIndex, kFrameBinding);
        auto L = [&](const char* n) { return glGetUniformLocation(p.program, n); };
        p.model = L("uModel");
        p.normalMat = L("uNormalMat");
        p.tiling = L("uTiling");
        p.color = L("uColor");
        p.emission = L("uEmission");
        p.smooth = L("uSmooth");
        p.lightPos = L("uLightPos");
        p.lightDir = L("uLightDir");
        p.lightColor = L("uLightColor");
        p.lightSpot = L("uLightSpot");
        glUseProgram(p.program);
        // Texture units are fixed for the program's life: 0 for the material's texture, 1 for the
        // shadow map, where BeginLitPass binds it. A variant without one of them has location -1
        // and ignores the call.
        glUniform1i(L("uTex"), 0);
        glUniform1i(L("uShadowMap"), 1);
        return p;
    }

    void DeleteTargets() {
        if (fboMS) glDeleteFramebuffers(1, &fboMS);
        if (colorMS) glDeleteRenderbuffers(1, &colorMS);
        if (depthMS) glDeleteRenderbuffers(1, &depthMS);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        // Zeroed so that a second call deletes nothing and EnsureTargets sees that there is no
        // target.
        fboMS = colorMS = depthMS = fbo = color = depth = 0;
    }

    // Where the cameras draw: the multisampled target when there is one.
    GLuint DrawTarget() const { return samples > 1 ? fboMS : fbo; }

    // Makes the images the cameras draw into, and does nothing while size and sample count are
    // unchanged. The request is cut to what the driver offers: 8 samples with a maximum of 4 gives
    // 4, and 1 counts as 0, meaning no multisampling.
    bool EnsureTargets(int w, int h, int wantSamples) {
        int maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        int s = wantSamples > 1 ? std::min(wantSamples, maxSamples) : 0;
        if (w == width && h == height && s == samples && fbo) return true;
        DeleteTargets();
        width = w;
        height = h;
        samples = s;
        auto make = [&](GLuint& fb, GLuint& col, GLuint& dep, int n) {
            glGenFramebuffers(1, &fb);
            glBindFramebuffer(GL_FRAMEBUFFER, fb);
            glGenRenderbuffers(1, &col);
            glBindRenderbuffer(GL_RENDERBUFFER, col);
            // Both targets go through this one lambda, so their size and colour format agree,
            // which the resolving blit requires. A sample count of 0 gives ordinary storage.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, col);
            glGenRenderbuffers(1, &dep);
            glBindRenderbuffer(GL_RENDERBUFFER, dep);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, dep);
            return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        };
        // The single-sampled target is made in either case: the overlay, the window and ReadPixels
        // use it, while the multisampled one is just a place for the cameras to draw.
        bool ok = make(fbo, color, depth, 0);
        if (ok && samples > 1) ok = make(fboMS, colorMS, depthMS, samples);
        if (!ok) {
            // No half-made target stays behind to be drawn into or read back.
            DeleteTargets();
            // With the size forgotten, the next call does not match and tries again.
            width = height = samples = 0;
        }
        return ok;
    }

    // The framebuffer object is made once and kept; the depth texture is replaced when the quality
    // level asks for another size.
    void EnsureShadowMap(int size) {
        if (size == shadowSize && shadowTex) return;
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        shadowSize = size;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup compare depths instead of returning one, as sampler2DShadow needs. The
        // result is 1 where the pixel is no farther from the light than the stored depth, so 1
        // means lit. Together with linear filtering four such answers are blended.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // There is no colour image, so colour drawing and reading are switched off; a GL 3.3
        // framebuffer may otherwise count as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }

    // Returns the GPU copy of a mesh, sending it first when it is new or its version has moved on.
    // Sending leaves the mesh's vertex array bound, so callers bind the one they want after this
    // call.
    GpuMesh& Upload(const Mesh& m) {
        GpuMesh& g = meshes[m.id()];
        // Noted even when nothing is sent, because Evict goes by the last use and not by the last
        // upload.
        g.lastUsed = frame;
        if (g.vao && g.version == m.version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ebo);
        }
        g.version = m.version();
        const auto& v = m.vertices();
        const auto& n = m.normals();
        const auto& uv = m.uv();
        const auto& c = m.colors();
        // Twelve floats per vertex: position 3, normal 3, texture coordinates 2, colour 4. Vertex
        // 2 starts at float 24. The attribute offsets below (0, 3, 6, 8) depend on this order.
        std::vector<float> data(v.size() * 12);
        for (size_t i = 0; i < v.size(); ++i) {
            float* d = &data[i * 12];
            d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
            // Optional streams are filled with neutral values, so every mesh has the same layout:
            // normals point up, texture coordinates are zero, and white leaves the material's
            // colour as it is.
            Vector3 nn = i < n.size() ? n[i] : Vector3::up();
            d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
            Vector2 t = i < uv.size() ? uv[i] : Vector2();
            d[6] = t.x, d[7] = t.y;
            Color cc = i < c.size() ? c[i] : Color::white();
            d[8] = cc.r, d[9] = cc.g, d[10] = cc.b, d[11] = cc.a;
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        // Indices: every sub-mesh back to back, in the mesh's index width.
        bool wide = m.indexFormat() == IndexFormat::UInt32 || m.vertexCount() > 65535;
        // The vertex count is checked as well as the format, because an index above 65535 would be
        // cut to 16 bits and point at the wrong vertex.
        g.indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        size_t isz = wide ? 4 : 2;
        std::vector<uint8_t> idx(m.indexCount() * isz);
        g.subs.clear();
        size_t at = 0;
        for (int s = 0; s < m.subMeshCount(); ++s) {
            const auto& t = m.GetTriangles(s);
            // The offset is in bytes, as glDrawElements takes it. With 16-bit indices and 6 of
            // them in the first sub-mesh, the second starts at byte 12. Empty sub-meshes get an
            // entry too, which keeps sub-mesh numbers equal to positions in this list.
            g.subs.emplace_back(at * isz, static_cast<GLsizei>(t.size()));
            for (uint32_t i : t) {
                if (wide) std::memcpy(&idx[at * 4], &i, 4);
                else {
                    uint16_t s16 = static_cast<uint16_t>(i);
                    std::memcpy(&idx[at * 2], &s16, 2);
                }
                ++at;
            }
        }
        // The element buffer is remembered by the vertex array bound at this moment, so the array
        // has to be bound first; a draw then needs the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size()), idx.data(), GL_STATIC_DRAW);
        return g;
    }

    GLuint Texture(const Texture2D* t) {
        if (!t) return white;
        GpuTexture& g = textures[t->id()];
        g.lastUsed = frame;
        if (g.tex) return g.tex;
        glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        // Our images are stored top row first; texture coordinate v = 0 is the bottom.
        std::vector<uint8_t> flipped(t->pixels().size());
        size_t row = static_cast<size_t>(t->width()) * 4;
        for (int y = 0; y < t->height(); ++y)
            std::memcpy(&flipped[static_cast<size_t>(t->height() - 1 - y) * row], &t->pixels()[static_cast<size_t>(y) * row], row);
        // The sRGB format makes the sampler return linear colour, matching the linear light sums
        // in the shader.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        // The nearest filter reads the full-size image alone, so the mipmaps matter only to linear
        // textures.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->linearFilter ? GL_LINEAR : GL_NEAREST);
        GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return g.tex;
    }

    // Returns the GL texture for an overlay picture, sending pixels only when the picture or its
    // version is new. Null gives the white texture, for batches that are plain colour.
    GLuint Overlay(const std::shared_ptr<const OverlayTexture>& t) {
        if (!t) return white;
        OverlayTex& g = overlayTextures[t.get()];
        g.lastUsed = frame;
        // The same address may be a new texture after the old one was freed.
        bool same = !g.source.expired() && g.source.lock() == t;
        if (g.tex && same && g.version == t->version) return g.tex;
        if (!g.tex) glGenTextures(1, &g.tex);
        // A new picture of the same texture (a video frame) only replaces the pixels.
        const bool refill = same && g.width == t->width && g.height == t->height;
        g.source = t;
        // Recorded before the size check below, so a picture with too few bytes is warned about
        // once per version and not in every frame.
        g.version = t->version;
        glBindTexture(GL_TEXTURE_2D, g.tex);
        // GL reads width x height x 4 bytes whatever the vector holds, so the size is checked
        // first.
        if (t->width > 0 && t->height > 0 && t->rgba.size() >= static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4) {
            if (refill) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
                g.width = t->width;
                g.height = t->height;
            }
        } else
            Log::Warning("overlay texture of {}x{} has {} bytes; not drawn", t->width, t->height, t->rgba.size());
        GLint f = t->linearFilter ? GL_LINEAR : GL_NEAREST;
        // Set on each upload, because a reused entry may now stand for a picture with another
        // filter. No mipmaps are made here, so the filter must not ask for them.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return g.tex;
    }

    // Frees GPU copies nobody drew for a while (their meshes may be gone).
    void Evict() {
        // Counted in frames. RenderFrame calls this on every 120th frame, so a copy last used in
        // frame 100 is kept at 360 (260 frames old) and freed at 480. If its mesh or texture is
        // drawn again later, it is simply uploaded anew.
        const int64_t keep = 300;
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastUsed > keep) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ebo);
                it = meshes.erase(it);
            } else ++it;
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frame - it->second.lastUsed > keep) {
                glDeleteTextures(1, &it->second.tex);
                it = textures.erase(it);
            } else ++it;
        }
        for (auto it = overlayTextures.begin(); it != overlayTextures.end();) {
            // An overlay picture whose owner has let go cannot be drawn again, so it is freed
            // without the wait.
            if (frame - it->second.lastUsed > keep || it->second.source.expired()) {
                glDeleteTextures(1, &it->second.tex);
                it = overlayTextures.erase(it);
            } else ++it;
        }
    }
};

// Lives here because Backend is a complete type only in this file, and delete needs the complete
// type to run the destructor.
void RenderSystem::BackendDeleter::operator()(Backend* b) const { delete b; }

// Builds the fixed programs, the shared uniform buffer, the white texture and the two vertex
// streams. The context must be current. False means that a shader did not build or that GL
// reported an error on the way.
bool RenderSystem::StartBackend() {
    _backend.reset(new Backend());
    Backend& b = *_backend;
    b.shadow = Link(kShadowVS, kShadowFS, "shadow");
    b.particle = Link(kParticleVS, kParticleFS, "particle");
    b.overlay = Link(kOverlayVS, kOverlayFS, "overlay");
    if (!b.shadow || !b.particle || !b.overlay) return false;
    // The plainest lit program, built now so a driver that cannot build it fails at start.
    if (!b.Lit(LitKey{}).program) return false;
    glGenBuffers(1, &b.frameUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, b.frameUbo);
    // Reserves the space only; BeginLitPass fills it for each camera.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, b.frameUbo);
    b.shadowModel = glGetUniformLocation(b.shadow, "uModel");
    b.shadowViewProj = glGetUniformLocation(b.shadow, "uViewProj");
    b.particleViewProj = glGetUniformLocation(b.particle, "uViewProj");
    b.overlayScreen = glGetUniformLocation(b.overlay, "uScreen");
    b.overlayTex = glGetUniformLocation(b.overlay, "uTex");
    GLint renderbufferMax = 0, viewportMax[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferMax);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportMax);
    // A target has to fit both as an image and as a viewport, so the smallest of the three limits
    // counts: 16384 for images and 32768 x 32768 for viewports gives 16384.
    b.maxTargetSize = std::min({renderbufferMax, viewportMax[0], viewportMax[1]});

    glGenTextures(1, &b.white);
    glBindTexture(GL_TEXTURE_2D, b.white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &b.particleVao);
    glGenBuffers(1, &b.particleVbo);
    glBindVertexArray(b.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, b.particleVbo);
    // Nine floats per vertex: position 3, corner 2, colour 4, in the order in which DrawParticles
    // appends them.
    const GLsizei ps = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(5 * sizeof(float)));

    glGenVertexArrays(1, &b.overlayVao);
    glGenBuffers(1, &b.overlayVbo);
    glGenBuffers(1, &b.overlayEbo);
    glBindVertexArray(b.overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, b.overlayVbo);
    // Bound while the overlay's vertex array is, so the array remembers it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.overlayEbo);
    const GLsizei os = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    // Offsets come from the struct itself, so reordering its members keeps the attributes right;
    // the counts and the float type here still have to match it.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(offsetof(OverlayVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(offsetof(OverlayVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    // Unbound so that a later element buffer binding does not land in the overlay's vertex array.
    glBindVertexArray(0);
    Log::Info("renderer: {} ({})", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return glGetError() == GL_NO_ERROR;
}

namespace {
// The inverse transpose keeps normals at right angles to a surface that is scaled unevenly:
// scaling x by 2 scales the normal's x by 0.5. The result is column by column as GL expects, and
// not of unit length; the pixel shader normalises it.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
    Matrix4x4 n = model.inverse().transpose();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = n(r, c);
}
// The triple product of the three axes is the determinant of the rotation and scale. A scale of
// (-1, 1, 1) gives -1: the object is turned inside out, its triangles wind the other way, and
// DrawLit has to swap the front face.
bool Mirrored(const Matrix4x4& m) {
    Vector3 c0(m(0, 0), m(1, 0), m(2, 0)), c1(m(0, 1), m(1, 1), m(2, 1)), c2(m(0, 2), m(1, 2), m(2, 2));
    return Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0;
}
}  // namespace

// What one camera's passes share: its view, the lights chosen for it, its shadow map and the
// lit-draw state carried from the opaque to the transparent pass.
struct RenderSystem::CameraPass {
    Camera* cam = nullptr;
    Matrix4x4 vp;
    std::array<Plane, 6> planes;
    Vector3 eye;
    LayerMask mask;
    // Shadow map (pass 2).
    int shadowLight = -1;  // index into the chosen lights, -1 for none
    // Left at zero when no light casts a shadow; the variants built then do not read it.
    Matrix4x4 shadowMat = Matrix4x4::Zero();
    float shadowStrength = 0.0f;
    // Every chosen light in the shader's form; each object gets the ones that reach it.
    size_t lightCount = 0;
    // The directional light's w and the scale of a light without a cone rely on these arrays
    // starting at zero, as BeginLitPass does not write them.
    float lpos[kMaxLights * 4] = {}, ldir[kMaxLights * 4] = {}, lcol[kMaxLights * 3] = {}, lspot[kMaxLights * 2] = {};
    int fogMode = 0;
    // Taken from Backend::passes, and compared with LitProgram::frame to tell a program's first
    // use in this pass.
    int64_t pass = 0;
    // Rooms (FindVisibleRooms): off when the scene has none or the camera is in none.
    bool roomCulling = false;
    // A number new to each walk. Rooms are marked by storing it, so marks from earlier cameras and
    // frames go stale by themselves and need no clearing.
    uint64_t roomPass = 0;
    // A shell is kept when its room or a neighbouring one is seen, since walls are shared;
    // contents only when their own room is seen. Without room culling, or for something in no
    // room, the answer is yes.
    bool Drawn(const RoomLink& link) const {
        if (!roomCulling || !link.room) return true;
        return (link.shell ? link.room->_shellPass : link.room->_seenPass) == roomPass;
    }
    bool Lit(const RoomLink& link) const { return !roomCulling || !link.room || link.room->_litPass == roomPass; }
    // GL state already set by an earlier draw of this camera.
    LitProgram* current = nullptr;
    const Texture2D* boundTex = nullptr;
    GLuint boundVao = 0;
    // Starts at a value no draw asks for, so the first draw sets the culling state whatever was
    // left before.
    int cullState = -1;  // 0 off, 1 cw, 2 ccw
    PixelRect clip;      // the scissor box set (none at the start)
};

// Draws one whole frame into the offscreen target; showing or reading it is a separate step. False
// means that there is no context or no target. The overlay comes after the resolve because it is
// drawn once, over the finished picture of all cameras.
bool RenderSystem::RenderFrame() {
    if (!hasContext()) return false;
    if (!BeginFrame()) return false;
    for (Camera* cam : _cameras)
        if (cam->isActiveAndEnabled()) RenderCamera(cam);
    ResolveMultisamples();
    DrawOverlay();
    glBindVertexArray(0);
    Backend& b = *_backend;
    if (b.frame % 120 == 0) b.Evict();
    _drewFrame = true;
    return true;
}

// Makes the context current, readies the targets and resets the counters, which the later passes
// only add to.
bool RenderSystem::BeginFrame() {
    Backend& b = *_backend;
    ++b.frame;
    _stats = RenderStats();
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
    if (!b.EnsureTargets(_width, _height, QualitySettings::antiAliasing)) {
        // Nothing can be drawn or read back, and a picture of nothing must not pass as a frame.
        Fail("the " + std::to_string(_width) + "x" + std::to_string(_height) + " render target cannot be created");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, b.DrawTarget());
    glViewport(0, 0, _width, _height);
    // Clearing depth obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    // The first camera's own clear covers the whole target; clearing before it as well would
    // write every pixel (and every sample) twice.
    auto first = std::find_if(_cameras.begin(), _cameras.end(), [](Camera* c) { return c->isActiveAndEnabled(); });
    // A first camera that clears depth alone, or nothing, would otherwise draw over the colours of
    // the previous frame.
    if (first == _cameras.end() || (*first)->clearFlags != CameraClearFlags::SolidColor) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    return true;
}

// The order matters. Rooms come first because lights and draws ask which rooms are seen; the
// shadow map needs the chosen lights; ClearCamera puts back the target and viewport that the
// shadow map changed; BeginLitPass needs the shadow matrix. Transparent meshes and particles come
// last, as they test against the opaque depth.
void RenderSystem::RenderCamera(Camera* cam) {
    CameraPass pass;
    pass.cam = cam;
    // Matrices apply from right to left: world to camera first, then the projection.
    pass.vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
    pass.planes = cam->CalculateFrustumPlanes();
    pass.eye = cam->transform()->position();
    pass.mask = cam->cullingMask;
    FindVisibleRooms(pass);
    SelectLights(pass);
    DrawShadowMap(pass);
    ClearCamera(pass);
    GatherDraws(pass);
    BeginLitPass(pass);
    DrawOpaque(pass);
    DrawTransparent(pass);
    DrawParticles(pass);
}

// 0. Rooms: from the camera's room through every portal the view reaches, each portal
// narrowing the view to its outline on screen.
namespace {
// The portal box's outline on screen within `within`: nothing when the box is wholly behind
// the camera, `within` itself when it reaches behind it (the camera stands in or next to the
// opening).
ScreenRect PortalRect(const Matrix4x4& vp, const RoomPortal& portal, const ScreenRect& within) {
    // Inside out, so that the first corner in front of the camera sets all four sides.
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    const Vector3 h = portal.size * 0.5f;
    int behind = 0;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sides of the box: i = 5 is +x, -y, +z.
        Vector3 p = portal.center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        const Vector4 clip = vp * Vector4(p.x, p.y, p.z, 1.0f);
        const float cx = clip.x, cy = clip.y, cw = clip.w;
        // Dividing by a w near zero or below it would throw the corner far off or onto the
        // opposite side of the screen, so such corners are counted instead.
        if (cw <= 0.05f) {
            ++behind;
            continue;
        }
        r.x0 = std::min(r.x0, cx / cw), r.x1 = std::max(r.x1, cx / cw);
        r.y0 = std::min(r.y0, cy / cw), r.y1 = std::max(r.y1, cy / cw);
    }
    if (behind == 8) return {};
    if (behind > 0) return within;
    // Cut to the view the portal is seen through. If the two do not overlap the result is inside
    // out, which the caller finds with empty().
    return {std::max(r.x0, within.x0), std::max(r.y0, within.y0), std::min(r.x1, within.x1), std::min(r.y1, within.y1)};
}
VisibilityRoom* RoomOf(const Ref<GameObject>& go) {
    if (!go) return nullptr;
    auto* r = go->GetComponent<VisibilityRoom>();
    // A room that is not registered has a negative index. Turning it into null here lets callers
    // use the index on roomRects without a check of their own.
    return r && r->_registryIndex >= 0 ? r : nullptr;
}
}  // namespace

// Walks breadth first from the camera's room and records for each room the part of the screen it
// is seen in. Seen rooms are marked with this pass's number; afterwards their neighbours are
// marked for shells and their portals' targets for lights.
void RenderSystem::FindVisibleRooms(CameraPass& pass) {
    _stats.visibleRooms = 0;
    if (_rooms.empty()) return;
    VisibilityRoom* start = nullptr;
    float smallest = 0;
    for (VisibilityRoom* r : _rooms) {
        if (!r->Contains(pass.eye)) continue;
        float volume = r->size.x * r->size.y * r->size.z;
        // Where boxes overlap the smallest one wins, so a camera in a cupboard inside a hall
        // starts from the cupboard.
        if (!start || volume < smallest) start = r, smallest = volume;
    }
    // Outside every room culling stays off, and the passes draw as if the scene had no rooms.
    if (!start) return;
    pass.roomCulling = true;
    pass.roomPass = ++_roomPass;
    const uint64_t id = pass.roomPass;
    // A room is looked through again when a later path shows more of it, a few times at most.
    Backend& b = *_backend;
    std::vector<ScreenRect>& seenRect = b.roomRects;
    std::vector<int>& visits = b.roomVisits;
    auto& queue = b.roomQueue;
    seenRect.assign(_rooms.size(), ScreenRect{});
    visits.assign(_rooms.size(), 0);
    queue.clear();
    // The start room gets the whole screen. What is seen through a portal is cut to its parent's
    // rectangle, so a path leading back here adds nothing and the start room is not queued again.
    queue.push_back({start, ScreenRect{-1, -1, 1, 1}});
    start->_seenPass = id;
    seenRect[static_cast<size_t>(start->_registryIndex)] = queue.front().second;
    // Goes by index and copies the entry, because the loop body appends to the queue and may move
    // its storage.
    for (size_t head = 0; head < queue.size(); ++head) {
        auto [room, rect] = queue[head];
        for (const RoomPortal& portal : room->portals) {
            VisibilityRoom* to = RoomOf(portal.to);
            if (!to) continue;
            ScreenRect through = PortalRect(pass.vp, portal, rect);
            if (through.empty()) continue;
            const size_t k = static_cast<size_t>(to->_registryIndex);
            if (to->_seenPass == id) {
                ScreenRect& known = seenRect[k];
                // A room comes back into the queue only if the new opening shows something outside
                // its known rectangle, and it is queued three times at most. The limit ends the
                // walk where portals form a ring.
                if (known.Contains(through) || visits[k] >= 3) continue;
                // One rectangle around both openings. It may take in screen between them where the
                // room is not seen, which costs some drawing but hides nothing.
                known = {std::min(known.x0, through.x0), std::min(known.y0, through.y0), std::max(known.x1, through.x1),
                         std::max(known.y1, through.y1)};
            } else {
                to->_seenPass = id;
                seenRect[k] = through;
            }
            ++visits[k];
            // Queues the new opening and not the widened rectangle, so the view onwards stays as
            // narrow as this path allows.
            queue.push_back({to, through});
        }
    }
    // A second loop, once the walk is done: these marks are separate from _seenPass, so a
    // neighbour that is merely marked does not count as seen and does not spread further.
    for (VisibilityRoom* r : _rooms) {
        if (r->_seenPass != id) continue;
        ++_stats.visibleRooms;
        r->_shellPass = r->_litPass = id;
        for (const auto& n : r->neighbours)
            if (VisibilityRoom* o = RoomOf(n)) o->_shellPass = id;
        // A lamp in the next room lights the floor by the door.
        for (const RoomPortal& p : r->portals)
            if (VisibilityRoom* o = RoomOf(p.to)) o->_litPass = id;
    }
}

// 1. Lights.
void RenderSystem::SelectLights(CameraPass& pass) {
    Backend& b = *_backend;
    b.chosenLights.clear();
    for (Light* l : _lights) {
        if (l->intensity <= 0.0f) continue;
        // FindVisibleRooms must have run, as this reads the rooms' marks.
        if (!pass.Lit(FindRoom(l->transform(), l->_room))) continue;
        if (l->type != LightType::Directional) {
            // A box around the full range, for spot lights too. It may keep a light whose cone
            // points away from the view, but does not drop one that reaches into it.
            Bounds reach(l->transform()->position(), Vector3::one() * (l->range * 2.0f));
            if (!TestPlanesAABB(pass.planes, reach)) continue;
        }
        b.chosenLights.push_back(l);
    }
    // Directional lights rank above the rest for any usual intensity. For others strength is
    // weighed against distance: intensity 2 and range 10 at 4 metres scores 20 / 5 = 4, and loses
    // to intensity 1 and range 10 at 1 metre with 10 / 2 = 5.
    auto score = [&](Light* l) {
        if (l->type == LightType::Directional) return 1e9f * l->intensity;
        float d = Vector3::Distance(l->transform()->position(), pass.eye);
        return l->intensity * l->range / (1.0f + d);
    };
    // Stable, so lights with equal scores keep their order in the list and do not change places
    // for no reason.
    std::stable_sort(b.chosenLights.begin(), b.chosenLights.end(),
                     [&](Light* x, Light* y) { return score(x) > score(y); });
    int maxLights = std::clamp(QualitySettings::pixelLightCount, 0, kMaxLights);
    // Lights past the limit are dropped for this camera altogether, so they do not reach the mask
    // in DrawLit.
    if (static_cast<int>(b.chosenLights.size()) > maxLights) b.chosenLights.resize(static_cast<size_t>(maxLights));
    _stats.lights = static_cast<int>(b.chosenLights.size());
}

// 2. Shadow map of the first spot light that casts shadows.
void RenderSystem::DrawShadowMap(CameraPass& pass) {
    Backend& b = *_backend;
    if (QualitySettings::shadowResolution <= 0) return;
    for (size_t i = 0; i < b.chosenLights.size(); ++i) {
        Light* l = b.chosenLights[i];
        if (l->type != LightType::Spot || l->shadows == LightShadows::None) continue;
        pass.shadowLight = static_cast<int>(i);
        b.EnsureShadowMap(QualitySettings::shadowResolution);
        // The light's own view: its place and rotation without its scale, inverted.
        Matrix4x4 lv = Matrix4x4::TRS(l->transform()->position(), l->transform()->rotation(), Vector3::one()).inverse();
        // The cone's full angle is the field of view of a square picture, kept to 170 degrees
        // because the projection breaks down towards 180. The near plane follows the range to save
        // depth precision: range 20 gives 0.1, while range 4 would give 0.02 and is raised to
        // 0.05.
        Matrix4x4 lp = Matrix4x4::Perspective(std::clamp(l->spotAngle, 1.0f, 170.0f), 1.0f,
                                              std::max(0.05f, l->range * 0.005f), l->range);
        Matrix4x4 lvp = lp * lv;
        // Maps -1..1 to the 0..1 of texture coordinates and stored depth. It works before the
        // division by w, because the offset of 0.5 is multiplied by w as well.
        Matrix4x4 bias = Matrix4x4::TRS({0.5f, 0.5f, 0.5f}, Quaternion::identity(), {0.5f, 0.5f, 0.5f});
        pass.shadowMat = bias * lvp;
        pass.shadowStrength = l->shadowStrength;
        auto lplanes = FrustumPlanesFromMatrix(lvp);
        glBindFramebuffer(GL_FRAMEBUFFER, b.shadowFbo);
        glViewport(0, 0, b.shadowSize, b.shadowSize);
        // Needs depth writing on and the scissor test off. BeginFrame and the end of DrawParticles
        // see to the first, the end of DrawTransparent and of DrawOverlay to the second.
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(b.shadow);
        glUniformMatrix4fv(b.shadowViewProj, 1, GL_FALSE, lvp.m);
        glEnable(GL_DEPTH_TEST);
        // With culling off, thin or one-sided meshes cast a shadow from either side. The polygon
        // offset pushes the stored depth slightly away from the light, so that a lit surface does
        // not shade itself in stripes.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        for (MeshRenderer* r : _renderers) {
            if (!r->castShadows || !l->cullingMask.Contains(r->gameObject()->layer())) continue;
            if (!pass.Drawn(FindRoom(r->transform(), r->_room))) continue;
            MeshFilter* f = r->filter();
            // Tested against the light's frustum and not the camera's: an object out of view can
            // still throw a shadow into it.
            if (!f || !f->sharedMesh || !TestPlanesAABB(lplanes, r->bounds())) continue;
            GpuMesh& g = b.Upload(*f->sharedMesh);
            glBindVertexArray(g.vao);
            glUniformMatrix4fv(b.shadowModel, 1, GL_FALSE, r->transform()->localToWorldMatrix().m);
            // The sub-meshes are drawn whatever their material is, transparent ones too.
            for (auto& [off, count] : g.subs)
                if (count) glDrawElements(GL_TRIANGLES, count, g.indexType, reinterpret_cast<void*>(off));
            ++_stats.drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        _stats.shadowMap = true;
        return;
    }
}

// Also returns from the shadow map to the cameras' target and viewport, so it has to run even when
// the camera clears nothing.
void RenderSystem::ClearCamera(const CameraPass& pass) {
    glBindFramebuffer(GL_FRAMEBUFFER, _backend->DrawTarget());
    glViewport(0, 0, _width, _height);
    if (pass.cam->clearFlags == CameraClearFlags::SolidColor) {
        Color c = pass.cam->backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.cam->clearFlags == CameraClearFlags::Depth) {
        // Colours of the cameras before this one stay, but their depth no longer hides what this
        // camera draws.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

namespace {
// The box's outline on screen; the whole screen when part of it is behind the camera.
ScreenRect BoundsRect(const Matrix4x4& vp, const Bounds& bb) {
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    const Vector3 lo = bb.min(), hi = bb.max();
    for (int i = 0; i < 8; ++i) {
        const Vector4 clip = vp * Vector4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f);
        // One corner behind the camera makes the projected outline meaningless, so the answer
        // falls back to the whole screen, which hides nothing.
        if (clip.w <= 1e-4f) return {-1, -1, 1, 1};
        r.x0 = std::min(r.x0, clip.x / clip.w), r.x1 = std::max(r.x1, clip.x / clip.w);
        r.y0 = std::min(r.y0, clip.y / clip.w), r.y1 = std::max(r.y1, clip.y / clip.w);
    }
    return r;
}
// The only room whose box holds the whole of `bb`; none when no room or more than one does.
VisibilityRoom* EnclosingRoom(const std::vector<VisibilityRoom*>& rooms, const Bounds& bb) {
    VisibilityRoom* found = nullptr;
    const Vector3 lo = bb.min(), hi = bb.max();
    for (VisibilityRoom* r : rooms) {
        const Vector3 rlo = r->center - r->size * 0.5f, rhi = r->center + r->size * 0.5f;
        if (lo.x < rlo.x || lo.y < rlo.y || lo.z < rlo.z || hi.x > rhi.x || hi.y > rhi.y || hi.z > rhi.z) continue;
        // A second match ends the search: with two candidates the object cannot be tied to one
        // room's rectangle.
        if (found) return nullptr;
        found = r;
    }
    return found;
}
}  // namespace

// A room shell's mesh regrouped: a sub-mesh per material and per set of other rooms whose boxes
// its triangles touch. A triangle can only show where its own room or one of those is seen, so
// a wall shared with the room one stands in is drawn all over the screen and the rest of a
// neighbour's shell only through its doors, or not at all.
struct ShellParts {
    // The id, version, hierarchy number and matrix form the cache key that Shell compares. Entry i
    // of the parts describes sub-mesh i of the regrouped mesh, and GatherDraws uses one index for
    // both.
    uint64_t meshId = 0, meshVersion = 0, hierarchy = 0;
    Matrix4x4 model;
    std::shared_ptr<Mesh> mesh;
    struct Part {
        int material;  // the source sub-mesh
        // A slice of the common room list: if the first part touches two rooms, the second part's
        // slice starts at 2.
        size_t firstRoom, roomCount;
        Bounds bounds;  // in the world
    };
    std::vector<Part> parts;
    std::vector<VisibilityRoom*> rooms;
};

namespace {
// How near a triangle must come to another room's box to count as touching it (metres).
constexpr float kShellTouch = 0.01f;

// The shell's parts, regrouped again when its mesh, its place or the rooms have changed.
const ShellParts& Shell(MeshRenderer& r, const Mesh& mesh, const VisibilityRoom* own, const std::vector<VisibilityRoom*>& rooms) {
    const Matrix4x4& model = r.transform()->localToWorldMatrix();
    std::shared_ptr<ShellParts>& cached = r._shellParts;
    // The matrix is compared as raw bytes, so the slightest move regroups the shell.
    if (cached && cached->meshId == mesh.id() && cached->meshVersion == mesh.version() &&
        cached->hierarchy == Transform::hierarchyVersion() && std::memcmp(cached->model.m, model.m, sizeof model.m) == 0)
        return *cached;
    auto sp = std::make_shared<ShellParts>();
    sp->meshId = mesh.id(), sp->meshVersion = mesh.version(), sp->hierarchy = Transform::hierarchyVersion();
    sp->model = model;
    // World positions are worked out once, as triangles share vertices and both the touch test and
    // the bounds need them.
    std::vector<Vector3> world(mesh.vertices().size());
    for (size_t i = 0; i < world.size(); ++i) world[i] = model.MultiplyPoint3x4(mesh.vertices()[i]);
    // The room list in the key is filled in the order of the registry, so the same set of rooms
    // gives the same key.
    std::map<std::pair<int, std::vector<VisibilityRoom*>>, std::vector<uint32_t>> groups;
    std::vector<VisibilityRoom*> touched;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& tris = mesh.GetTriangles(s);
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            Vector3 lo = world[tris[t]], hi = lo;
            // Uses the box around the triangle, which can touch a room that the triangle itself
            // misses. That draws a little too much, never too little.
            for (size_t k = 1; k < 3; ++k) lo = Vector3::Min(lo, world[tris[t + k]]), hi = Vector3::Max(hi, world[tris[t + k]]);
            touched.clear();
            for (VisibilityRoom* o : rooms) {
                if (o == own) continue;
                const Vector3 olo = o->center - o->size * 0.5f, ohi = o->center + o->size * 0.5f;
                // The boxes overlap on all three axes, give or take the tolerance. With a room
                // starting at x = 5, a triangle ending at 4.995 still counts, since 4.995 >= 4.99.
                if (lo.x <= ohi.x + kShellTouch && hi.x >= olo.x - kShellTouch && lo.y <= ohi.y + kShellTouch &&
                    hi.y >= olo.y - kShellTouch && lo.z <= ohi.z + kShellTouch && hi.z >= olo.z - kShellTouch)
                    touched.push_back(o);
            }
            auto& g = groups[{s, touched}];
            g.insert(g.end(), tris.begin() + static_cast<std::ptrdiff_t>(t), tris.begin() + static_cast<std::ptrdiff_t>(t) + 3);
        }
    }
    sp->mesh = std::make_shared<Mesh>();
    // The vertices are copied whole and in order, so the source's indices stay valid and only
    // their grouping changes.
    sp->mesh->SetVertices(mesh.vertices());
    sp->mesh->SetNormals(mesh.normals());
    sp->mesh->SetUVs(mesh.uv());
    sp->mesh->SetColors(mesh.colors());
    // Set first, because SetTriangles refuses a sub-mesh that does not exist.
    sp->mesh->SetSubMeshCount(static_cast<int>(groups.size()));
    int at = 0;
    for (auto& [key, indices] : groups) {
        ShellParts::Part part{key.first, sp->rooms.size(), key.second.size(), {}};
        sp->rooms.insert(sp->rooms.end(), key.second.begin(), key.second.end());
        // A group is created together with its first triangle, so it has at least three indices.
        // The bounds must be taken before the indices are moved into the mesh below.
        Vector3 lo = world[indices[0]], hi = lo;
        for (uint32_t i : indices) lo = Vector3::Min(lo, world[i]), hi = Vector3::Max(hi, world[i]);
        part.bounds.SetMinMax(lo, hi);
        sp->parts.push_back(part);
        sp->mesh->SetTriangles(std::move(indices), at++);
    }
    cached = std::move(sp);
    return *cached;
}
// A part of the screen as a scissor box of a width x height target, a pixel wider on every
// side so that no sample on its edge is lost.
PixelRect ScissorRect(const ScreenRect& r, int width, int height) {
    // On a target 800 wide, -0.5..0.5 covers pixels 200 to 600 and becomes 199 to 601, a width of
    // 402. The sides are then held to the target.
    const int x0 = std::max(0, static_cast<int>(std::floor((r.x0 + 1) * 0.5f * static_cast<float>(width))) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor((r.y0 + 1) * 0.5f * static_cast<float>(height))) - 1);
    const int x1 = std::min(width, static_cast<int>(std::ceil((r.x1 + 1) * 0.5f * static_cast<float>(width))) + 1);
    const int y1 = std::min(height, static_cast<int>(std::ceil((r.y1 + 1) * 0.5f * static_cast<float>(height))) + 1);
    // A box over the whole target is returned as no scissor at all, so that it equals the default
    // and DrawLit leaves the test off.
    if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) return {};
    // GL rejects a negative width or height, so an inside-out rectangle becomes an empty box.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
// Whether the box shows within `area`, and the scissor box of where it does.
bool OnScreen(const Matrix4x4& vp, const Bounds& bb, const ScreenRect& area, int width, int height, PixelRect& clip) {
    const ScreenRect box = BoundsRect(vp, bb);
    const ScreenRect on{std::max(box.x0, area.x0), std::max(box.y0, area.y0), std::min(box.x1, area.x1), std::min(box.y1, area.y1)};
    // Strict comparison: a box seen exactly edge on has no width but still counts, and ScissorRect
    // gives it a few pixels. An area that was never filled is inside out and fails here. The clip
    // is written only on success.
    if (on.x0 > on.x1 || on.y0 > on.y1) return false;
    clip = ScissorRect(on, width, height);
    return true;
}
}  // namespace

// What this camera sees, for passes 3 and 4. A renderer in a seen room is drawn only where
// the room is seen: without that, a multisampling software rasteriser shades everything
// behind the walls (it cannot reject hidden fragments before shading them).
void RenderSystem::GatherDraws(const CameraPass& pass) {
    Backend& b = *_backend;
    b.opaque.clear();
    b.transparent.clear();
    const Vector3 forward = pass.cam->transform()->forward();
    for (MeshRenderer* r : _renderers) {
        if (!pass.mask.Contains(r->gameObject()->layer())) continue;
        MeshFilter* f = r->filter();
        if (!f || !f->sharedMesh) continue;
        // The world box serves the frustum test, the search for an enclosing room and the sorting
        // distance.
        Bounds bb = r->bounds();
        const RoomLink& link = FindRoom(r->transform(), r->_room);
        if (!pass.Drawn(link) || !TestPlanesAABB(pass.planes, bb)) {
            ++_stats.culledRenderers;
            continue;
        }
        PixelRect clip;
        // Something placed in no room (a template's piece set down in the house) counts as the
        // contents of the one room whose box holds it whole; in a doorway it is in two.
        VisibilityRoom* room = link.room;
        if (pass.roomCulling && !room) {
            room = EnclosingRoom(_rooms, bb);
            // No room means that the object stands in a doorway or outdoors; it is then drawn
            // without a scissor box.
            if (room && room->_seenPass != pass.roomPass) {
                ++_stats.culledRenderers;
                continue;
            }
        }
        auto materialOf = [&](int s) {
            const Material* mat = nullptr;
            if (!r->sharedMaterials.empty())
                mat = r->sharedMaterials[std::min(static_cast<size_t>(s), r->sharedMaterials.size() - 1)].get();
            return mat ? mat : Material::Default().get();
        };
        // Reads the clip box as it is at the time of the call, so it must be set before each add.
        // The distance is measured along the view direction to the box's centre, not straight to
        // the eye.
        auto add = [&](const Mesh* m, int s, int material, const Bounds& box) {
            const Material* mat = materialOf(material);
            (mat->transparent() ? b.transparent : b.opaque)
                .push_back({r, m, mat, s, Vector3::Dot(box.center - pass.eye, forward), clip});
        };
        if (pass.roomCulling && room && link.shell) {
            const ShellParts& sp = Shell(*r, *f->sharedMesh, room, _rooms);
            bool any = false;
            for (size_t g = 0; g < sp.parts.size(); ++g) {
                const ShellParts::Part& part = sp.parts[g];
                ScreenRect area;
                // The area gathers where this part can show: the whole rectangle of its own room
                // if that is seen, plus a piece for each seen room it touches. If nothing is added
                // it stays empty, and OnScreen rejects the part.
                if (room->_seenPass == pass.roomPass) area.Add(b.roomRects[static_cast<size_t>(room->_registryIndex)]);
                // Through another room only the piece inside that room's box can show (a wall
                // running on past the room it touches at its end is hidden behind that room's wall).
                for (size_t i = 0; i < part.roomCount; ++i) {
                    const VisibilityRoom* o = sp.rooms[part.firstRoom + i];
                    if (o->_seenPass != pass.roomPass) continue;
                    const Vector3 lo = Vector3::Max(part.bounds.min(), o->center - o->size * 0.5f - Vector3::one() * kShellTouch);
                    const Vector3 hi = Vector3::Min(part.bounds.max(), o->center + o->size * 0.5f + Vector3::one() * kShellTouch);
                    Bounds inside;
                    // When the part and the room's box do not overlap, hi can fall below lo;
                    // raising it keeps the box from turning inside out.
                    inside.SetMinMax(lo, Vector3::Max(lo, hi));
                    const ScreenRect piece = BoundsRect(pass.vp, inside), seen = b.roomRects[static_cast<size_t>(o->_registryIndex)];
                    const ScreenRect both{std::max(piece.x0, seen.x0), std::max(piece.y0, seen.y0), std::min(piece.x1, seen.x1),
                                          std::min(piece.y1, seen.y1)};
                    // Allows equality, as a wall seen edge on has an outline without width.
                    if (both.x0 <= both.x1 && both.y0 <= both.y1) area.Add(both);
                }
                if (!OnScreen(pass.vp, part.bounds, area, _width, _height, clip) || !TestPlanesAABB(pass.planes, part.bounds))
                    continue;
                add(sp.mesh.get(), static_cast<int>(g), part.material, part.bounds);
                any = true;
            }
            // Counted once per renderer, however many of its parts are drawn.
            ++(any ? _stats.visibleRenderers : _stats.culledRenderers);
            continue;
        }
        // A room reaching this point has been seen in this pass: Drawn vouches for linked contents
        // and the check above for enclosed ones. Its rectangle was therefore filled by the walk.
        if (pass.roomCulling && room &&
            !OnScreen(pass.vp, bb, b.roomRects[static_cast<size_t>(room->_registryIndex)], _width, _height, clip)) {
            ++_stats.culledRenderers;
            continue;
        }
        ++_stats.visibleRenderers;
        for (int s = 0; s < f->sharedMesh->subMeshCount(); ++s) add(f->sharedMesh.get(), s, s, bb);
    }
    // Front to back: without multisampling the software rasteriser rejects hidden fragments
    // before shading them, which saves far more than grouping by material.
    std::sort(b.opaque.begin(), b.opaque.end(), [](const DrawItem& x, const DrawItem& y) {
        if (x.distance != y.distance) return x.distance < y.distance;
        // Sub-meshes of one renderer share its distance, so ties are common; grouping them by
        // material and mesh saves changes of state. Comparing addresses is enough, as any fixed
        // order will do.
        return x.material != y.material ? x.material < y.material : x.mesh < y.mesh;
    });
    // Blending mixes with what is already there, so the farthest has to be drawn first.
    std::sort(b.transparent.begin(), b.transparent.end(),
              [](const DrawItem& x, const DrawItem& y) { return x.distance > y.distance; });
}

// The values every lit program reads this camera, and the chosen lights in the shader's form.
void RenderSystem::BeginLitPass(CameraPass& pass) {
    Backend& b = *_backend;
    // Zeroed, because several of the four-float members are only partly filled below.
    FrameBlock fb{};
    std::memcpy(fb.viewProj, pass.vp.m, sizeof fb.viewProj);
    std::memcpy(fb.shadowMat, pass.shadowMat.m, sizeof fb.shadowMat);
    fb.camPos[0] = pass.eye.x, fb.camPos[1] = pass.eye.y, fb.camPos[2] = pass.eye.z;
    Vector3 amb = Linear(RenderSettings::ambientLight);
    fb.ambient[0] = amb.x, fb.ambient[1] = amb.y, fb.ambient[2] = amb.z;
    Vector3 fc = Linear(RenderSettings::fogColor);
    fb.fogColor[0] = fc.x, fb.fogColor[1] = fc.y, fb.fogColor[2] = fc.z;
    fb.fogParams[0] = RenderSettings::fogDensity, fb.fogParams[1] = RenderSettings::fogStartDistance;
    fb.fogParams[2] = RenderSettings::fogEndDistance;
    fb.shadowParams[0] = pass.shadowStrength;
    glBindBuffer(GL_UNIFORM_BUFFER, b.frameUbo);
    // New storage each pass, so a second camera never waits for the first one's draws.
    glBufferData(GL_UNIFORM_BUFFER, sizeof fb, &fb, GL_DYNAMIC_DRAW);  // stays bound to kFrameBinding
    // The shader's 0 means no fog, so the modes are shifted by one. The enum has to keep the order
    // linear, exponential, exponential squared.
    pass.fogMode = !RenderSettings::fog ? 0 : static_cast<int>(RenderSettings::fogMode) + 1;
    pass.pass = ++b.passes;

    pass.lightCount = b.chosenLights.size();
    for (size_t i = 0; i < pass.lightCount; ++i) {
        Light* l = b.chosenLights[i];
        Vector3 pos = l->transform()->position(), d = l->transform()->forward();
        Vector3 c = Linear(l->color) * l->intensity;
        bool directional = l->type == LightType::Directional;
        float* lpos = pass.lpos + i * 4;
        // A directional light's w stays 0, so the shader subtracts no position and uses the stored
        // vector itself as the way to the light.
        if (directional) lpos[0] = -d.x, lpos[1] = -d.y, lpos[2] = -d.z;
        else lpos[0] = pos.x, lpos[1] = pos.y, lpos[2] = pos.z, lpos[3] = 1.0f;
        // Keeps 1 / range^2 finite: range 10 gives 0.01, range 0 is treated as 0.01 and gives
        // 10000.
        float range = std::max(0.01f, l->range);
        float* ldir = pass.ldir + i * 4;
        ldir[0] = d.x, ldir[1] = d.y, ldir[2] = d.z;
        ldir[3] = directional ? 0.0f : 1.0f / (range * range);
        float* lcol = pass.lcol + i * 3;
        lcol[0] = c.x, lcol[1] = c.y, lcol[2] = c.z;
        float* lspot = pass.lspot + i * 2;
        if (l->type == LightType::Spot) {
            float outer = std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
            float inner = std::clamp(std::min(l->innerSpotAngle, l->spotAngle), 0.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
            // A scale and an offset that map the cosine at the outer edge to 0 and at the inner
            // edge to 1. For angles of 60 and 40 degrees the cosines are 0.866 and 0.940, so the
            // terms are about 13.6 and -11.8. The least gap of 0.001 prevents a division by zero
            // when both angles are equal.
            float lo = std::cos(outer), hi = std::max(std::cos(inner), lo + 1e-3f);
            lspot[0] = 1.0f / (hi - lo);
            lspot[1] = -lo / (hi - lo);
        } else {
            // With the scale left at 0 the spot term is 1 in every direction.
            lspot[1] = 1.0f;
        }
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, b.shadowTex);
    // Back to unit 0, because DrawLit and the texture uploads bind without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

// One lit draw of passes 3 and 4, sending only what differs from the draw before it.
void RenderSystem::DrawLit(CameraPass& pass, const DrawItem& it) {
    Backend& b = *_backend;
    const Material& m = *it.material;
    const Matrix4x4& model = it.renderer->transform()->localToWorldMatrix();
    // Only the lights whose reach touches the object are evaluated per pixel.
    uint32_t mask = 0;
    if (!m.unlit) {
        const Bounds wb = it.renderer->bounds();
        for (size_t li = 0; li < pass.lightCount; ++li) {
            Light* l = b.chosenLights[li];
            if (l->type == LightType::Directional) {
                mask |= 1u << li;
                continue;
            }
            Vector3 c = l->transform()->position();
            // The point of the object's box nearest to the light. For a box from 0 to 1 and a
            // light at x = 3 that is x = 1, a distance of 2, so a range of 2.5 reaches it. The
            // test ignores a spot light's direction.
            Vector3 q = Vector3::Max(wb.min(), Vector3::Min(c, wb.max()));
            if ((q - c).sqrMagnitude() <= l->range * l->range) mask |= 1u << li;
        }
    }
    const int shadowLight = pass.shadowLight;
    LitKey key;
    key.unlit = m.unlit;
    key.textured = m.mainTexture != nullptr;
    key.vertexColor = !it.mesh->colors().empty();
    key.fog = pass.fogMode;
    // The variant depends on how many lights there are, not on which: lights 0, 1 and 3 need the
    // same program as 2, 4 and 5.
    key.lights = std::popcount(mask);
    key.specular = key.lights > 0 && m.smoothness > 0.0f;
    // The shadow variant is used only if the shadowed light is among those reaching the object;
    // the shader takes its light 0 for the shadowed one.
    key.shadow = shadowLight >= 0 && (mask >> shadowLight & 1u) && it.renderer->receiveShadows;
    LitProgram& p = b.Lit(key);
    if (!p.program) return;
    if (&p != pass.current) {
        glUseProgram(p.program);
        pass.current = &p;
    }
    // First use in this pass: the materials may have been edited and the light numbers now stand
    // for other lights, so both are sent again.
    if (p.frame != pass.pass) {
        p.frame = pass.pass;
        p.material = nullptr;
        p.lights = ~0u;
    }
    if (p.material != it.material) {
        Vector3 c = Linear(m.color), e = Linear(m.emissionColor);
        glUniform4f(p.color, c.x, c.y, c.z, m.color.a);
        glUniform3f(p.emission, e.x, e.y, e.z);
        glUniform2f(p.tiling, m.tiling.x, m.tiling.y);
        glUniform1f(p.smooth, m.smoothness);
        p.material = it.material;
    }
    // The bound texture belongs to the GL context and not to a program, so it is remembered across
    // changes of program.
    if (key.textured && m.mainTexture.get() != pass.boundTex) {
        pass.boundTex = m.mainTexture.get();
        glBindTexture(GL_TEXTURE_2D, b.Texture(pass.boundTex));
    }
    // Bit 31 marks that the shadowed light was put first. The same lights without a shadow are
    // sent in another order and need a key of their own.
    const uint32_t lightsKey = mask | (key.shadow ? 1u << 31 : 0u);
    if (key.lights > 0 && p.lights != lightsKey) {
        // The shadowed light first, then the others in their order of importance.
        float pp[kMaxLights * 4], pd[kMaxLights * 4], pc[kMaxLights * 3], ps[kMaxLights * 2];
        int n = 0;
        auto put = [&](size_t li) {
            std::memcpy(&pp[n * 4], &pass.lpos[li * 4], 4 * sizeof(float));
            std::memcpy(&pd[n * 4], &pass.ldir[li * 4], 4 * sizeof(float));
            std::memcpy(&pc[n * 3], &pass.lcol[li * 3], 3 * sizeof(float));
            std::memcpy(&ps[n * 2], &pass.lspot[li * 2], 2 * sizeof(float));
            ++n;
        };
        if (key.shadow) put(static_cast<size_t>(shadowLight));
        // Skips the shadowed light if it already went in as number 0, so it is not counted twice.
        for (size_t li = 0; li < pass.lightCount; ++li)
            if ((mask >> li & 1u) && !(key.shadow && static_cast<int>(li) == shadowLight)) put(li);
        glUniform4fv(p.lightPos, n, pp);
        glUniform4fv(p.lightDir, n, pd);
        glUniform3fv(p.lightColor, n, pc);
        glUniform2fv(p.lightSpot, n, ps);
        p.lights = lightsKey;
    }
    GpuMesh& g = b.Upload(*it.mesh);
    // Upload leaves the vertex array alone or binds this mesh's own, so if the recorded one
    // matches, the right one is bound in both cases.
    if (g.vao != pass.boundVao) {
        glBindVertexArray(g.vao);
        pass.boundVao = g.vao;
    }
    // Front faces wind clockwise here. A mirroring transform reverses that, so the other winding
    // counts as the front and the outside stays visible.
    int want = m.doubleSided ? 0 : (Mirrored(model) ? 2 : 1);
    if (want != pass.cullState) {
        if (want == 0) glDisable(GL_CULL_FACE);
        else {
            glEnable(GL_CULL_FACE);
            glFrontFace(want == 1 ? GL_CW : GL_CCW);
        }
        pass.cullState = want;
    }
    if (!(it.clip == pass.clip)) {
        if (it.clip.w < 0) glDisable(GL_SCISSOR_TEST);
        else {
            // The test is switched on only when coming from no box; between two boxes just the
            // numbers change.
            if (pass.clip.w < 0) glEnable(GL_SCISSOR_TEST);
            glScissor(it.clip.x, it.clip.y, it.clip.w, it.clip.h);
        }
        pass.clip = it.clip;
    }
    glUniformMatrix4fv(p.model, 1, GL_FALSE, model.m);
    // Without lights the variant has no normals, so the matrix inverse is not worth computing.
    if (key.lights > 0) {
        float nm[9];
        NormalMatrix(model, nm);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, nm);
    }
    auto [off, count] = g.subs[static_cast<size_t>(it.subMesh)];
    if (count) glDrawElements(GL_TRIANGLES, count, g.indexType, reinterpret_cast<void*>(off));
    ++_stats.drawCalls;
    _stats.triangles += count / 3;
}

// 3. Opaque meshes, front to back.
void RenderSystem::DrawOpaque(CameraPass& pass) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const DrawItem& it : _backend->opaque) DrawLit(pass, it);
}

// 4. Transparent meshes, back to front, over the opaque depth without writing it.
void RenderSystem::DrawTransparent(CameraPass& pass) {
    // Depth is tested but not written, so one transparent surface does not cut out another drawn
    // after it. The blend function is chosen for each item, as additive and alpha materials are
    // sorted together.
    if (!_backend->transparent.empty()) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (const DrawItem& it : _backend->transparent) {
            if (it.material->renderMode == RenderMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DrawLit(pass, it);
        }
    }
    // Clears and the passes after this one cover the whole target.
    if (pass.clip.w >= 0) glDisable(GL_SCISSOR_TEST);
    // Runs even without transparent meshes, since the opaque draws may have left a scissor box
    // behind.
    pass.clip = PixelRect{};
}

// 5. Particles.
void RenderSystem::DrawParticles(const CameraPass& pass) {
    Backend& b = *_backend;
    // The quads are spread along the camera's own axes, so they face it from wherever it looks.
    Vector3 right = pass.cam->transform()->right(), up = pass.cam->transform()->up();
    glUseProgram(b.particle);
    glUniformMatrix4fv(b.particleViewProj, 1, GL_FALSE, pass.vp.m);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // The depth test is still on from BeginLitPass, so particles behind opaque meshes stay hidden.
    glBindVertexArray(b.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, b.particleVbo);
    for (ParticleSystem* ps : _particles) {
        if (ps->particles().empty() || !pass.mask.Contains(ps->gameObject()->layer())) continue;
        if (!TestPlanesAABB(pass.planes, ps->WorldBounds())) continue;
        auto& d = b.particleData;
        d.clear();
        for (const auto& p : ps->particles()) {
            float t = p.age / p.lifetime;
            Color c = Color::Lerp(ps->startColor, ps->endColor, t);
            // The size runs from 1 to the end multiplier over the particle's life, and half of it
            // is the reach from the centre. Start size 0.1 with multiplier 3 at half life gives
            // 0.1 x 2 x 0.5 = 0.1.
            float half = ps->startSize * Mathf::LerpUnclamped(1.0f, ps->endSizeMultiplier, t) * 0.5f;
            Vector3 w = ps->WorldPosition(p);
            // Two triangles of three corners each. The corner values also go to the shader, which
            // fades by their length.
            const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
            for (const auto& k : corners) {
                Vector3 q = w + right * (k[0] * half) + up * (k[1] * half);
                d.insert(d.end(), {q.x, q.y, q.z, k[0], k[1], c.r, c.g, c.b, c.a});
            }
        }
        size_t bytes = d.size() * sizeof(float);
        // The buffer grows at least twofold and does not shrink, so storage is seldom made anew.
        // One particle takes 6 x 9 floats, 216 bytes.
        if (bytes > b.particleCapacity) {
            b.particleCapacity = std::max(bytes, b.particleCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.particleCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), d.data());
        if (ps->blend == ParticleBlend::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.size() / 9));
        ++_stats.drawCalls;
        _stats.particles += ps->particleCount();
    }
    // Undone here because the next camera's shadow map clears depth, which needs writing on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void RenderSystem::ResolveMultisamples() {
    Backend& b = *_backend;
    // Without multisampling the cameras drew straight into the final target and there is nothing
    // to copy.
    if (b.samples <= 1) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.fboMS);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, b.fbo);
    // The two rectangles are equal, as GL demands when samples are resolved; only colour is
    // copied, since the overlay does not test depth.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The 2D overlay, in screen pixels, then emptied for the next frame.
void RenderSystem::DrawOverlay() {
    Backend& b = *_backend;
    OverlayDrawList& ov = world().overlay();
    if (!ov.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
        glViewport(0, 0, _width, _height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha is blended on its own terms, so that it builds up as coverage and is not
        // multiplied by itself.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(b.overlay);
        glUniform2f(b.overlayScreen, static_cast<float>(_width), static_cast<float>(_height));
        glUniform1i(b.overlayTex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(b.overlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, b.overlayVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ov.vertices.size() * sizeof(OverlayVertex)),
                     ov.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.overlayEbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ov.indices.size() * sizeof(uint32_t)),
                     ov.indices.data(), GL_STREAM_DRAW);
        for (const OverlayBatch& batch : ov.batches) {
            if (batch.indexCount == 0 ||
                static_cast<size_t>(batch.firstIndex) + batch.indexCount > ov.indices.size())
                continue;
            glBindTexture(GL_TEXTURE_2D, b.Overlay(batch.texture));
            if (batch.clip) {
                glEnable(GL_SCISSOR_TEST);
                int x = static_cast<int>(std::floor(batch.clipX)), w = static_cast<int>(std::ceil(batch.clipW));
                int h = static_cast<int>(std::ceil(batch.clipH));
                // The clip box counts from the top and GL from the bottom: on a screen 600 high, a
                // box at y = 100 with height 50 starts at 600 - 100 - 50 = 450.
                int y = _height - static_cast<int>(std::floor(batch.clipY)) - h;
                glScissor(x, y, std::max(0, w), std::max(0, h));
            } else {
                // Needed for each batch without a clip, as the one before may have left the test
                // on.
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(batch.firstIndex) * sizeof(uint32_t)));
            ++_stats.drawCalls;
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
    // Emptied even when nothing was drawn, or the next frame would add to this one's batches.
    ov.Clear();
}

// Before the backend exists the driver's limit is not known and the general one applies.
int RenderSystem::MaxTargetSize() const { return _backend ? std::min(kMaxImageSize, _backend->maxTargetSize) : kMaxImageSize; }

bool RenderSystem::CheckSizeLimits() {
    const int limit = MaxTargetSize();
    // Width is checked first, and the first side that is too large ends the check with a message
    // naming it.
    for (auto [side, size] : {std::pair{"width", _width}, std::pair{"height", _height}}) {
        if (size <= limit) continue;
        Fail(fmt::format("option '--{0}' must be a whole number from {1} to {2} on this OpenGL (its largest image), not '{3}'",
                         side, kMinImageSize, limit, size),
             true);
        return false;
    }
    return true;
}

void RenderSystem::PresentToWindow() {
    Backend& b = *_backend;
    int dw = 0, dh = 0;
    // The drawable size is in pixels and can differ from the window's size on a high-density
    // display. The blit stretches the picture to it.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &dw, &dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, b.width, b.height, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Copies only; swapping the window's buffers is not done here.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderImage RenderSystem::ReadPixels() const {
    RenderImage img;
    // The context is checked first, so the backend is not touched without one. The caller gets an
    // empty image when there is nothing to read.
    if (!hasContext() || !_backend->fbo) return img;
    const Backend& b = *_backend;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
    // Uses the size the target was made with, which is the size of the picture in it even if
    // another resolution has been set since.
    img.width = b.width;
    img.height = b.height;
    std::vector<uint8_t> raw(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    img.rgba.resize(raw.size());
    size_t row = static_cast<size_t>(b.width) * 4;
    for (int y = 0; y < b.height; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(b.height - 1 - y) * row], row);
    // The image is opaque; the overlay's blending leaves partial alpha behind.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Blocks until GL has carried out the commands given so far.
void RenderSystem::Finish() const {
    if (hasContext()) glFinish();
}

}  // namespace exposure
