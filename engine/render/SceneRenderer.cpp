/*
 * Draws a frame of a scene with OpenGL: sky, shadow map, opaque shapes and collider meshes,
 * models, transparent shapes and last the particles. Draw first sorts what it finds into instance
 * lists kept in Impl, then uploads each list to its mesh's instance buffer and draws it with
 * instanced calls, for the shadow map and again for the view. Models, pictures and collider meshes
 * are copied to the GPU when first needed and found again through Impl's maps. A GL context must
 * be current from the constructor through to the destructor. Texture units are shared out by hand:
 * 0 shadow map, 1 bones, 2 surface picture, 3 sky box.
 */
#include "engine/render/SceneRenderer.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/model/ModelRenderer.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/GlApi.h"
#include "engine/render/ShapeMesh.h"

namespace engine::render {

namespace {

// Side of the square shadow map in texels. The map spans twice the shadow range, so a range of 64
// gives 128 / 1024 = 0.125 world units per texel; a larger range makes shadows coarser.
constexpr int kShadowSize = 1024;

// Attribute locations are a contract with Upload. A mat4 attribute takes four locations, so aModel
// fills 2 to 5 and the next free one is 6. The normal matrix arrives ready-made as three columns,
// which spares the shader an inverse for each vertex.
const char* kShapeVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
layout(location = 9) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
    vColor = aColor;
    vLight = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

// Sun, sky and fog as every lit surface takes them; the shape and model shaders add their mains.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
uniform vec3 uTowardSun;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFog;
uniform float uFogDensity;
uniform vec3 uEye;
uniform sampler2DShadow uShadow;
uniform float uTexel;
out vec4 oColor;
float Lit(float facing) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Surfaces turned from the sun need more bias to stay clear of their own shadow.
    float bias = 0.0008 + 0.003 * (1.0 - facing);
    float sum = 0.0;
    for (int x = -1; x <= 1; x += 2)
        for (int y = -1; y <= 1; y += 2)
            sum += texture(uShadow, vec3(p.xy + vec2(x, y) * uTexel * 0.75, p.z - bias));
    return sum * 0.25;
}
vec3 Shade(vec3 albedo, vec3 normal) {
    vec3 n = normalize(normal);
    float direct = max(dot(n, uTowardSun), 0.0);
    if (direct > 0.0) direct *= Lit(direct);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5) * 0.55;
    vec3 color = albedo * (ambient + uSun * direct * 0.8);
    float d = length(vWorld - uEye) * uFogDensity;
    return mix(color, uFog, 1.0 - exp(-d * d));
}
)";

// A textured shape takes its picture along the two world axes its face lies across. The picture
// is scaled to an average brightness of one, so the shape's colour keeps its tone and the
// texture adds the detail.
const char* kShapeFragment = R"(
uniform sampler2D uAlbedo;
uniform float uTile;
uniform float uDetail;
void main() {
    vec3 albedo = vColor.rgb;
    if (uTile > 0.0) {
        vec3 a = abs(vNormal);
        vec2 uv = a.y >= max(a.x, a.z) ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        albedo *= texture(uAlbedo, uv / uTile).rgb * uDetail;
    }
    oColor = vec4(Shade(albedo, vNormal), vColor.a);
}
)";

// Models: up to four joints per vertex, their matrices read from one row of the bone texture
// (three texels per joint: the rows of its affine matrix); a row below 0 is a static model.
// The view's and the shadow map's model shaders both start with it.
const char* kSkinning = R"(
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 10) in float aBoneRow;
uniform highp sampler2D uBones;
mat4 Bone(float joint, int row) {
    int x = int(joint + 0.5) * 3;
    vec4 r0 = texelFetch(uBones, ivec2(x, row), 0);
    vec4 r1 = texelFetch(uBones, ivec2(x + 1, row), 0);
    vec4 r2 = texelFetch(uBones, ivec2(x + 2, row), 0);
    return mat4(r0.x, r1.x, r2.x, 0.0, r0.y, r1.y, r2.y, 0.0, r0.z, r1.z, r2.z, 0.0,
                r0.w, r1.w, r2.w, 1.0);
}
mat4 Skin() {
    mat4 skin = mat4(1.0);
    if (aBoneRow >= 0.0) {
        int row = int(aBoneRow + 0.5);
        skin = Bone(aJoints.x, row) * aWeights.x + Bone(aJoints.y, row) * aWeights.y +
               Bone(aJoints.z, row) * aWeights.z + Bone(aJoints.w, row) * aWeights.w;
    }
    return skin;
}
)";

// Locations 3, 4 and 10 belong to kSkinning, which is compiled in front of this, so aModel sits at
// 5 to 8 here and not at 2 as in the shape shader. UploadModel sets the same numbers. The skin is
// applied before the placement, because joints move vertices in the model's own space. Shade
// normalises the normal, so a uniform scale in the placement does not change the light.
const char* kModelVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 5) in mat4 aModel;
layout(location = 9) in vec4 aColor;
layout(location = 11) in vec4 aVertexColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
out vec2 vUv;
out vec4 vVertexColor;
void main() {
    mat4 skin = Skin();
    mat4 placed = aModel * skin;
    vec4 world = placed * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(placed) * aNormal;
    vColor = aColor;
    vUv = aUv;
    vVertexColor = aVertexColor;
    vLight = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

// Alpha cuts out and does not blend: own alpha 0.8 under an instance alpha of 0.5 gives 0.4, below
// the limit, and the pixel is dropped; what stays is written with alpha 1. The paint amount
// follows the lowest colour channel: 1 gives 0, 0.75 gives 0.5, and 0.5 or less gives full paint.
const char* kModelFragment = R"(
in vec2 vUv;
in vec4 vVertexColor;
uniform sampler2D uAlbedo;
uniform vec4 uBase;
void main() {
    vec4 own = texture(uAlbedo, vUv) * uBase * vVertexColor;
    if (own.a * vColor.a < 0.5) discard;
    // A look's colour repaints the model in its brightness: white keeps the model's colours,
    // the further from white the more of the paint shows.
    float light = dot(own.rgb, vec3(0.299, 0.587, 0.114));
    float paint = clamp(2.0 * (1.0 - min(min(vColor.r, vColor.g), vColor.b)), 0.0, 1.0);
    vec3 albedo = mix(own.rgb, light * vColor.rgb * 2.2, paint);
    oColor = vec4(Shade(albedo, vNormal), 1.0);
}
)";

// Applies the same Skin() as the view's shader, so a shadow follows the pose. The uViewProjection
// it gets is the light's, not the camera's.
const char* kModelDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 5) in mat4 aModel;
uniform mat4 uViewProjection;
void main() {
    mat4 skin = Skin();
    gl_Position = uViewProjection * aModel * skin * vec4(aPosition, 1.0);
}
)";

// Keeps the position at 0 and the model matrix at 2 as kShapeVertex does, so the vertex arrays
// made by Upload serve both the shadow pass and the view.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * aModel * vec4(aPosition, 1.0); }
)";

// Nothing to write: the shadow framebuffer has no colour target, and depth is stored without the
// shader's help.
const char* kDepthFragment = R"(
void main() {}
)";

// One triangle covers the whole screen without any vertex buffer. Vertex ids 0, 1 and 2 become
// (-1,-1), (3,-1) and (-1,3), and the parts beyond 1 are clipped. The view direction is the line
// from the near plane to the far plane through that point, both taken back into the world with the
// inverse matrix.
const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vDirection = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Without pictures, the sky is a gradient with a sun glow; the high power keeps the glow narrow.
// Below the horizon, uBelow is reached at d.y = -0.25. With a sky box, the picture replaces that
// colour, sun glow included, and takes 35% of the horizon colour at d.y = 0, fading to none once
// d.y is a third away from it.
const char* kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uTowardSun;
uniform vec3 uSun;
uniform samplerCube uSkyBox;
uniform float uHasSkyBox;
out vec4 oColor;
void main() {
    vec3 d = normalize(vDirection);
    vec3 color = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6))
                            : mix(uHorizon, uBelow, min(-d.y * 4.0, 1.0));
    color += uSun * pow(max(dot(d, uTowardSun), 0.0), 400.0);
    // The pictured sky melts into the fog colour toward the horizon, where the ground's fog
    // meets it.
    if (uHasSkyBox > 0.0)
        color = mix(texture(uSkyBox, d).rgb, uHorizon, 0.35 * (1.0 - min(abs(d.y) * 3.0, 1.0)));
    oColor = vec4(color, 1.0);
}
)";

// Turns each particle into a square facing the camera by spreading its corners along the camera's
// right and up axes. Corners lie at plus and minus 0.5, so aCenterSize.w is the full width and not
// a radius.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 world = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenterSize.w;
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Cuts the square to a disc with a soft edge. r is 0 at the centre and 1 at the middle of a side;
// halfway out, at r = 0.5, the alpha is still 0.75 of the particle's own.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
    float r = length(vCorner) * 2.0;
    if (r > 1.0) discard;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - r * r));
}
)";

// Shaders are written in the subset shared by desktop GL 3.3 core and GLES 3.0 / WebGL 2; only
// the version line and the default precision differ between the two.
#ifdef __EMSCRIPTEN__
constexpr const char* kGlslPrelude =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\nprecision highp "
    "sampler2D;\n";
#else
// GLSL wants the version line before any other code, which is why Compile puts this ahead of the
// shared parts and the shader itself.
constexpr const char* kGlslPrelude = "#version 330 core\n";
#endif

// Joins prelude, shared code and shader into one source, in that order, so `source` can use what
// `before` declares. A failure is logged and the shader is returned all the same; Program then
// reports the failed link as well.
GLuint Compile(GLenum kind, const char* source, const char* before = "") {
    const GLuint shader = glCreateShader(kind);
    const char* parts[] = {kGlslPrelude, before, source};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024];
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        Log::Error(std::string("renderer: shader does not compile: ") + text);
    }
    return shader;
}

// Links a vertex and a fragment shader, each with an optional shared part in front, such as
// kLitFragment or kSkinning. The result is a program name even after a failed link, so callers get
// an error line and no special value to test.
GLuint Program(const char* vertex, const char* fragment, const char* fragmentBefore = "",
               const char* vertexBefore = "") {
    const GLuint program = glCreateProgram();
    const GLuint v = Compile(GL_VERTEX_SHADER, vertex, vertexBefore),
                 f = Compile(GL_FRAGMENT_SHADER, fragment, fragmentBefore);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Deleting an attached shader just marks it: GL frees it together with the program, so nobody
    // has to keep the two names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024];
        glGetProgramInfoLog(program, sizeof text, nullptr, text);
        Log::Error(std::string("renderer: shader program does not link: ") + text);
    }
    return program;
}

// Per-instance data as the shape shader reads it.
struct InstanceData {
    // Column by column, as glm stores it. The struct is 29 floats without padding, with the normal
    // matrix at byte 64 and the colour at byte 100; Upload describes this layout to GL, so a
    // changed field needs a changed attribute there.
    float model[16];
    float normal[9];
    float color[4];
};

// GL names of one mesh and its instance buffer. They are plain numbers: nothing is freed when the
// struct goes, so Release has to be called first. A vao of 0 means not uploaded, and
// instanceCapacity counts instances, not bytes.
struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
    GLsizei indexCount = 0;
    std::size_t instanceCapacity = 0;
};

// Fills an empty GpuMesh. The vertex array records the attribute layout and the buffers behind it,
// so drawing later needs just that one binding. The instance buffer gets no storage here;
// DrawInstances allocates it when there is something to draw.
void Upload(GpuMesh& mesh, const MeshData& data) {
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vertices);
    glGenBuffers(1, &mesh.indices);
    glGenBuffers(1, &mesh.instances);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    // The index buffer binding belongs to the bound vertex array, so this must happen while
    // mesh.vao is bound; unbinding it earlier would leave the mesh without indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // glVertexAttribPointer takes the buffer bound at the time of the call. From here on that has
    // to be the instance buffer, or the matrices would be read from the vertices.
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * 4 * i));
        // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
        glVertexAttribDivisor(2 + i, 1);
    }
    for (int i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(6 + i);
        glVertexAttribPointer(
            6 + i, 3, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(offsetof(InstanceData, normal) + sizeof(float) * 3 * i));
        glVertexAttribDivisor(6 + i, 1);
    }
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(InstanceData, color)));
    glVertexAttribDivisor(9, 1);
    glBindVertexArray(0);
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());
}

// Frees the GL objects and resets the struct, so that vao is 0 again and the mesh can be uploaded
// anew, as RefreshMeshes does. GL ignores the name 0, so an empty mesh may be passed too.
void Release(GpuMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertices);
    glDeleteBuffers(1, &mesh.indices);
    glDeleteBuffers(1, &mesh.instances);
    mesh = {};
}

// Normals take the inverse transpose of the model matrix so that they stay square to a stretched
// surface. With a scale of (2,1,1), the direction (1,1,0) becomes (0.5,1,0), where the plain
// matrix would tilt it to (2,1,0). The shader restores the length.
InstanceData MakeInstance(const Mat4& model, const Color& color) {
    InstanceData d;
    std::copy_n(glm::value_ptr(model), 16, d.model);
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    std::copy_n(glm::value_ptr(normal), 9, d.normal);
    d.color[0] = color.r;
    d.color[1] = color.g;
    d.color[2] = color.b;
    d.color[3] = color.a;
    return d;
}

// Position of a shape in Impl::shapes and in the instance lists that run parallel to it. Draw
// relies on the order: index 3, the plane, throws no shadow and is drawn without culling. Shapes
// without a case of their own fall to the box.
int MeshIndex(RenderShape shape) {
    switch (shape) {
        case RenderShape::Sphere:
            return 1;
        case RenderShape::Cylinder:
            return 2;
        case RenderShape::Plane:
            return 3;
        default:
            return 0;
    }
}

// Uniforms go to the program in use, so `program` must be current when this or its two siblings
// are called. GL ignores a name the program does not have.
void SetVec3(GLuint program, const char* name, const Vec3& v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
// Passes three channels; alpha is dropped because the uniforms set this way are vec3.
void SetColor(GLuint program, const char* name, const Color& c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}
// No transpose is asked for, since glm and GLSL both store matrices by column.
void SetMat4(GLuint program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

// Static collider geometry is drawn in one stone colour: colliders carry no colour of their own.
constexpr Color kMeshColour{0.55f, 0.55f, 0.50f, 1};

}  // namespace

// Lists the visible shapes of a scene as unit meshes with a matrix each. With a camera, shapes
// outside its view are left out; with null, all stay, which Draw uses because shadows need the
// unseen ones. The texture pointers lead into the Renderable components, so `out` must not outlive
// them or be used after they change.
void CollectShapes(const Scene& scene, const Camera* camera, std::vector<ShapeInstance>& out) {
    out.clear();
    const Camera::ViewBounds view = camera ? camera->Bounds() : Camera::ViewBounds{};
    // The nearest model at or above a shape decides whether the shape gives way to it, so an
    // empty model that keeps its shapes (a held gun) shows them under a character's model.
    std::unordered_map<const SceneObject*, bool> models;
    // Holds true just for a model that hides its shapes and has loaded, so the shapes remain
    // visible until there is something to replace them.
    for (ModelRenderer* m : scene.FindComponents<ModelRenderer>())
        if (m->IsActiveAndEnabled()) models[&m->Object()] = m->hideShapes && m->Loaded();
    // Walks from the shape's object up through its parents and stops at the first one with an
    // active model, whatever its answer. A gun whose model keeps its shapes therefore shows them,
    // even when the character above it hides its own.
    const auto hidden = [&](const SceneObject* o) {
        for (; o && !models.empty(); o = o->Parent())
            if (auto it = models.find(o); it != models.end()) return it->second;
        return false;
    };
    for (Component* c : scene.FindComponents(Registry::TypeOf<Renderable>(), false)) {
        const auto& r = static_cast<const Renderable&>(*c);
        if (!r.IsActiveAndEnabled() || hidden(&r.Object())) continue;
        if (camera && !view.SeesSphere(r.WorldCenter(), r.BoundingRadius())) continue;
        // The offset is applied inside the object's space, before the size, so it turns and scales
        // with the object but is not multiplied by r.size.
        const Mat4 placed = glm::translate(r.Object().LocalToWorld(), r.center);
        const Vec3 s = r.size;
        if (r.shape != RenderShape::Capsule) {
            out.push_back({r.shape, glm::scale(placed, s), r.color, &r.texture, r.textureTile});
            continue;
        }
        // The ends are half spheres of the capsule's diameter; the middle is what is left.
        const float diameter = std::max(s.x, s.z);
        // A size of (1,3,1) has diameter 1 and middle 2: a cylinder two high with spheres centred
        // at -1 and +1, together three high. A capsule no taller than its diameter gets middle 0,
        // and both spheres meet at its centre.
        const float middle = std::max(s.y - diameter, 0.0f);
        out.push_back({RenderShape::Cylinder, glm::scale(placed, Vec3(s.x, middle, s.z)), r.color,
                       &r.texture, r.textureTile});
        for (const float end : {-0.5f, 0.5f})
            out.push_back({RenderShape::Sphere,
                           glm::scale(glm::translate(placed, Vec3(0, end * middle, 0)),
                                      Vec3(s.x, diameter, s.z)),
                           r.color, &r.texture, r.textureTile});
    }
}

// Per-instance data as the model shaders read it.
struct ModelInstanceData {
    // Layout read by the attributes that UploadModel sets: matrix at byte 0, colour at 64, bone
    // row at 80. It has no normal matrix, because the model shader builds one from the placement
    // and the skin.
    float model[16];
    float color[4];
    float boneRow;
};

// A model's buffers and textures on the GPU, made on its first draw.
struct GpuModel {
    // As with GpuMesh, a vao of 0 means the model is not uploaded yet; CollectModels tests that.
    GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
    std::size_t instanceCapacity = 0;
    std::vector<GLuint> textures;  // by image
    float radius = 0;  // of the rest pose around the model's origin
    std::vector<ModelInstanceData> opaque, casters;  // this frame's
};

// Fills an empty GpuModel: vertex layout, index buffer, instance layout, one texture per image and
// the bounding radius. The locations have to match kModelVertex and kSkinning together.
void UploadModel(GpuModel& gpu, const Model& model) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glGenBuffers(1, &gpu.indices);
    glGenBuffers(1, &gpu.instances);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(model.vertices.size() * sizeof(ModelVertex)),
                 model.vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(ModelVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ModelVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ModelVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ModelVertex, uv)));
    glEnableVertexAttribArray(3);
    // The joint numbers are bytes passed on unnormalised: joint 7 reaches the shader as 7.0.
    // Normalising would turn it into 7/255 and break the lookup in the bone texture.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ModelVertex, joints)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ModelVertex, weights)));
    glEnableVertexAttribArray(11);
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ModelVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(model.indices.size() * sizeof(std::uint32_t)),
                 model.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.instances);
    const auto istride = static_cast<GLsizei>(sizeof(ModelInstanceData));
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(5 + i);
        glVertexAttribPointer(5 + i, 4, GL_FLOAT, GL_FALSE, istride,
                              reinterpret_cast<void*>(sizeof(float) * 4 * i));
        glVertexAttribDivisor(5 + i, 1);
    }
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, istride,
                          reinterpret_cast<void*>(offsetof(ModelInstanceData, color)));
    glVertexAttribDivisor(9, 1);
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, istride,
                          reinterpret_cast<void*>(offsetof(ModelInstanceData, boneRow)));
    glVertexAttribDivisor(10, 1);
    glBindVertexArray(0);
    // Textures are added in image order, including any that no material uses, so a material's
    // image number serves directly as an index into gpu.textures.
    for (const ModelImage& image : model.images) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.data());
        // The minifying filter below reads mipmaps; without them GL would treat the texture as
        // incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gpu.textures.push_back(texture);
    }
    // Distance of the farthest vertex from the origin. It is measured from the origin and not from
    // the middle of the mesh, so the sphere stays valid however the model is turned.
    for (const ModelVertex& v : model.vertices)
        gpu.radius = std::max(gpu.radius, glm::length(v.position));
}

// Counterpart of UploadModel. The reset also empties the texture and instance lists, so no deleted
// name stays behind.
void ReleaseModel(GpuModel& gpu) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vertices);
    glDeleteBuffers(1, &gpu.indices);
    glDeleteBuffers(1, &gpu.instances);
    if (!gpu.textures.empty())
        glDeleteTextures(static_cast<GLsizei>(gpu.textures.size()), gpu.textures.data());
    gpu = {};
}

// Rows of the bone texture: one per skinned model drawn in a frame.
constexpr int kBoneRows = 512;

// Everything the renderer keeps between frames: GL names, caches and lists whose capacity is
// reused. It has no destructor of its own; ~SceneRenderer deletes the GL objects.
struct SceneRenderer::Impl {
    GLuint modelProgram = 0, modelDepthProgram = 0, boneTexture = 0, whiteTexture = 0;
    GLuint skyBox = 0;
    std::string skyBoxName;  // what skyBox holds; a failed load keeps the name and no box

    // The six faces "<name>_ft.jpg" (toward +z), "_bk", "_rt" (+x), "_lf", "_up" and "_dn".
    void LoadSkyBox(const std::string& name) {
        // Draw asks for the sky box every frame, so an unchanged name must cost nothing. This also
        // holds after a failed load, which would otherwise read files and log an error in each
        // frame.
        if (name == skyBoxName) return;
        skyBoxName = name;
        if (skyBox) glDeleteTextures(1, &skyBox);
        skyBox = 0;
        if (name.empty()) return;
        const std::pair<const char*, GLenum> faces[] = {
            {"rt", GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {"lf", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
            {"up", GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {"dn", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
            {"ft", GL_TEXTURE_CUBE_MAP_POSITIVE_Z}, {"bk", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
        for (const auto& [suffix, face] : faces) {
            const std::string path = name + "_" + suffix + ".jpg";
            // The name is checked before a path is built from it, and a refused one takes the same
            // error route as a file that cannot be read.
            auto bytes = Content::IsPlainName(path)
                             ? ReadTextFile(Content::PathOf(path))
                             : Result<std::string>::Failure("not a plain name");
            int w = 0, h = 0, n = 0;
            // The final 4 asks for RGBA whatever the file holds, to match the upload below; n
            // receives the file's own channel count and is not used.
            stbi_uc* pixels =
                bytes ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                              static_cast<int>(bytes->size()), &w, &h, &n, 4)
                      : nullptr;
            // A cube map needs all six faces, so one bad picture gives up the whole box. The
            // half-filled texture is deleted, skyBox stays 0, and Draw falls back to the gradient.
            if (!pixels) {
                Log::Error("renderer: sky picture \"" + path + "\" cannot be read: " +
                           (bytes ? std::string(stbi_failure_reason()) : bytes.Error()));
                glDeleteTextures(1, &texture);
                return;
            }
            glTexImage2D(face, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            stbi_image_free(pixels);
        }
        // No mipmaps are made for the sky, so the filter must not ask for them. Clamping keeps a
        // face's opposite edge from bleeding in along the seams.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        skyBox = texture;
    }
    // Keyed by the model's address, so all renderers of one model share its buffers and are drawn
    // together. Entries stay until ~SceneRenderer; DrawModels skips those that received no
    // instances this frame.
    std::unordered_map<const Model*, GpuModel> models;
    std::vector<float> bones;  // this frame's rows
    int boneRowsUsed = 0;

    // Makes the two textures that models need besides their own. The bone texture is three texels
    // wide per joint and has one row per skinned model. The white one stands in for a material
    // without an image, so the shader can multiply by a picture in every case.
    void MakeModelTextures() {
        glGenTextures(1, &boneTexture);
        glBindTexture(GL_TEXTURE_2D, boneTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kMaxModelJoints * 3, kBoneRows, 0, GL_RGBA,
                     GL_FLOAT, nullptr);
        // Bone texels are matrix rows fetched by exact position, and blending neighbours would be
        // meaningless. The default filter also expects mipmaps, which this texture does not have.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Room for 64 rows of twelve floats per joint; with more skinned models, the vector grows
        // by itself.
        bones.reserve(std::size_t{kMaxModelJoints} * 3 * 4 * 64);
    }

    // Sorts this frame's models into instance lists and fills the bone rows of skinned ones.
    void CollectModels(const Scene& scene, const Camera::ViewBounds& view, FrameStats& stats) {
        // The lists hold the last frame's instances. They are cleared and not dropped, so their
        // memory is reused.
        for (auto& [model, gpu] : models) {
            gpu.opaque.clear();
            gpu.casters.clear();
        }
        bones.clear();
        boneRowsUsed = 0;
        for (ModelRenderer* r : scene.FindComponents<ModelRenderer>()) {
            if (!r->IsActiveAndEnabled() || !r->Loaded()) continue;
            const Model& model = *r->Loaded();
            GpuModel& gpu = models[&model];
            // The first sighting of a loaded model uploads it, even when it is out of view,
            // because the culling below needs gpu.radius.
            if (!gpu.vao) UploadModel(gpu, model);
            const Mat4 place = r->Placement();
            ModelInstanceData d;
            std::copy_n(glm::value_ptr(place), 16, d.model);
            d.color[0] = r->color.r;
            d.color[1] = r->color.g;
            d.color[2] = r->color.b;
            d.color[3] = r->color.a;
            d.boneRow = -1;
            // The columns of the placement are its axes, and the longest one bounds the scale.
            // With scales (1,2,1), a rest radius of 3 becomes 6, or 9 for a skinned model.
            const float scale = std::max({glm::length(Vec3(place[0])), glm::length(Vec3(place[1])),
                                          glm::length(Vec3(place[2]))});
            // A pose can reach past the rest pose: skinned bounds get some room.
            const float radius = gpu.radius * scale * (model.Skinned() ? 1.5f : 1.0f);
            const bool seen = view.SeesSphere(Vec3(place[3]), radius);
            if (model.Skinned()) {
                if (!seen && radius < 4) {
                    // Small and out of sight: its shadow hardly reaches the view.
                    continue;
                }
                // When the bone texture is full, further skinned models are left out of this
                // frame, shadow included. A row is counted after this test and the one for a
                // missing skin, so a skipped model uses none up.
                if (boneRowsUsed >= kBoneRows) continue;
                const std::vector<Mat4>* skin = r->Skin();
                if (!skin) continue;
                d.boneRow = static_cast<float>(boneRowsUsed++);
                const std::size_t start = bones.size();
                // Each model takes a full row, however few joints it has, because the upload needs
                // rows of equal length. The unused rest is zero.
                bones.resize(start + std::size_t{kMaxModelJoints} * 12, 0.0f);
                float* row = &bones[start];
                for (std::size_t j = 0; j < skin->size(); ++j) {
                    // glm addresses column first, so m[c][k] is row k, column c. Each of the three
                    // upper matrix rows becomes one texel: row 1 of joint 2 starts at float 2*12 +
                    // 4 = 28, which is texel 7, where Bone() looks for it. The fourth row is
                    // (0,0,0,1) in an affine matrix, and the shader puts it back.
                    const Mat4& m = (*skin)[j];
                    for (int k = 0; k < 3; ++k)
                        for (int c = 0; c < 4; ++c) row[j * 12 + k * 4 + c] = m[c][k];
                }
            }
            // Models outside the view still go to the casters, since their shadow may fall into
            // it; `opaque` gets the visible ones.
            gpu.casters.push_back(d);
            if (seen) {
                gpu.opaque.push_back(d);
                ++stats.instances;
            }
        }
        // Uploads just the rows filled this frame. It must happen before either DrawModels call,
        // as both passes read the same rows.
        if (boneRowsUsed > 0) {
            glBindTexture(GL_TEXTURE_2D, boneTexture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMaxModelJoints * 3, boneRowsUsed, GL_RGBA,
                            GL_FLOAT, bones.data());
        }
    }

    // Draws all collected models, either as casters into the shadow map or as visible ones into
    // the view. The matching program has to be in use already, with its view matrix set, and
    // CollectModels must have run for this frame.
    void DrawModels(bool shadowPass, FrameStats& stats) {
        const GLuint program = shadowPass ? modelDepthProgram : modelProgram;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, boneTexture);
        glUniform1i(glGetUniformLocation(program, "uBones"), 1);
        if (!shadowPass) glUniform1i(glGetUniformLocation(program, "uAlbedo"), 2);
        const GLint base = glGetUniformLocation(program, "uBase");
        // Made active before the loop so that each material's picture is bound to unit 2, where
        // uAlbedo reads, and does not displace the bones on unit 1.
        glActiveTexture(GL_TEXTURE2);
        for (auto& [model, gpu] : models) {
            const std::vector<ModelInstanceData>& list = shadowPass ? gpu.casters : gpu.opaque;
            if (list.empty()) continue;
            glBindBuffer(GL_ARRAY_BUFFER, gpu.instances);
            // Storage grows to twice the need, so a slowly rising count does not reallocate each
            // frame: five instances in a buffer for four make room for ten.
            if (list.size() > gpu.instanceCapacity) {
                gpu.instanceCapacity = list.size() * 2;
                glBufferData(
                    GL_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(gpu.instanceCapacity * sizeof(ModelInstanceData)),
                    nullptr, GL_DYNAMIC_DRAW);
            }
            // The shadow pass and the view pass write different lists to the same buffer. GL
            // carries out commands in order, so the earlier draw still sees its own data.
            glBufferSubData(GL_ARRAY_BUFFER, 0,
                            static_cast<GLsizeiptr>(list.size() * sizeof(ModelInstanceData)),
                            list.data());
            glBindVertexArray(gpu.vao);
            for (const ModelPart& part : model->parts) {
                if (!shadowPass) {
                    const ModelMaterial& m = model->materials[part.material];
                    glBindTexture(GL_TEXTURE_2D,
                                  m.image >= 0 ? gpu.textures[m.image] : whiteTexture);
                    glUniform4f(base, m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a);
                }
                // One call draws this part for all instances at once. The start is given in bytes:
                // firstIndex 300 is offset 1200 with four-byte indices.
                glDrawElementsInstanced(
                    GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(std::size_t{part.firstIndex} * sizeof(std::uint32_t)),
                    static_cast<GLsizei>(list.size()));
                ++stats.drawCalls;
            }
        }
        // Unit 0 is left active because other code binds textures without choosing a unit first.
        glActiveTexture(GL_TEXTURE0);
    }

    GLuint shapeProgram = 0, depthProgram = 0, skyProgram = 0, particleProgram = 0;
    std::array<GpuMesh, 4> shapes;  // box, sphere, cylinder, plane
    GLuint shadowTexture = 0, shadowFramebuffer = 0;
    GLuint emptyVao = 0;
    GLuint particleVao = 0, particleCorners = 0, particleInstances = 0;
    std::size_t particleCapacity = 0;

    // GPU copy of a collider's mesh together with the sizes and first vertex it was made from,
    // which RefreshMeshes compares to notice a change. `used` is valid within one refresh.
    struct CachedMesh {
        GpuMesh mesh;
        std::size_t vertexCount = 0, triangleCount = 0;
        Vec3 firstVertex{0};
        bool used = false;
    };
    std::unordered_map<const MeshCollider*, CachedMesh> meshes;
    const Scene* meshScene = nullptr;

    std::vector<ShapeInstance> collected;
    // One list per entry of `shapes`, at the index that MeshIndex returns.
    std::array<std::vector<InstanceData>, 4> opaque, transparent;
    // Opaque textured shapes, one list per shape, picture and tile; emptied lists are kept.
    struct TexturedList {
        int mesh = 0;
        GLuint texture = 0;
        float tile = 4;
        std::vector<InstanceData> list;
    };
    std::vector<TexturedList> textured;
    struct LoadedTexture {
        GLuint texture = 0;
        float detail = 1;  // one over the picture's mean brightness
    };
    std::unordered_map<std::string, LoadedTexture> textures;  // by content path
    // The same factor as LoadedTexture::detail, but found by GL name, since a TexturedList knows
    // its texture and not the path.
    std::unordered_map<GLuint, float> detail;

    // A texture from the content, loaded once with its mipmaps; a missing one is one error line
    // and draws white.
    GLuint Texture(const std::string& path) {
        if (auto it = textures.find(path); it != textures.end()) return it->second.texture;
        GLuint texture = whiteTexture;
        float brightness = 1;
        auto bytes = Content::IsPlainName(path) ? ReadTextFile(Content::PathOf(path))
                                                : Result<std::string>::Failure("not a plain name");
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels =
            bytes ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                          static_cast<int>(bytes->size()), &w, &h, &n, 4)
                  : nullptr;
        if (!pixels) {
            Log::Error("renderer: texture \"" + path + "\" cannot be read: " +
                       (bytes ? std::string(stbi_failure_reason()) : bytes.Error()));
        } else {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            // Averages the luminance of all pixels to find the factor that brings the picture to a
            // mean of one. A mean of 0.25 gives a detail of 4. The floor of 0.05 limits the factor
            // to 20, so a nearly black picture does not blow up and a black one does not divide by
            // zero.
            double sum = 0;
            const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            for (std::size_t p = 0; p < count; ++p)
                sum += 0.2126 * pixels[p * 4] + 0.7152 * pixels[p * 4 + 1] +
                       0.0722 * pixels[p * 4 + 2];
            brightness = std::max(
                static_cast<float>(sum / (255.0 * std::max<std::size_t>(count, 1))), 0.05f);
            stbi_image_free(pixels);
        }
        // Stored after a failure too, with the white texture and a factor of 1, so the next
        // request is answered from the map without touching the file.
        textures.emplace(path, LoadedTexture{texture, 1 / brightness});
        detail[texture] = 1 / brightness;
        return texture;
    }

    // Finds the list for this combination or adds an empty one. The reference is good until the
    // next call, which may move the vector's elements; Draw pushes to it at once. Tiles are
    // compared exactly, so 4 and 4.001 make two lists and two draw calls.
    std::vector<InstanceData>& TexturedFor(int mesh, GLuint texture, float tile) {
        for (TexturedList& t : textured)
            if (t.mesh == mesh && t.texture == texture && t.tile == tile) return t.list;
        textured.push_back({mesh, texture, tile, {}});
        return textured.back().list;
    }
    std::vector<float> particleData;

    // Draws one mesh once per entry of `data`; an empty list costs no call. Program, uniforms and
    // culling are the caller's, which lets the shadow pass and the view share it. The buffer is
    // overwritten at each call, so nothing may rely on its earlier contents.
    void DrawInstances(GpuMesh& mesh, const std::vector<InstanceData>& data, FrameStats& stats) {
        if (data.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
        if (data.size() > mesh.instanceCapacity) {
            mesh.instanceCapacity = data.size() * 2;
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.instanceCapacity * sizeof(InstanceData)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(data.size() * sizeof(InstanceData)), data.data());
        glBindVertexArray(mesh.vao);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(data.size()));
        ++stats.drawCalls;
    }

    // Collider meshes are uploaded once and kept while they keep their size and first vertex.
    void RefreshMeshes(const Scene& scene) {
        // The map is keyed by collider address, and another scene's colliders have nothing to do
        // with the old entries, so all of them are released at once.
        if (meshScene != &scene) {
            for (auto& [key, cached] : meshes) Release(cached.mesh);
            meshes.clear();
            meshScene = &scene;
        }
        // Marks all entries as unused, lets each active collider claim its own, then sweeps out
        // the rest. After this the map holds just colliders found active in this frame, and
        // DrawMeshes depends on that when it reads their objects.
        for (auto& [key, cached] : meshes) cached.used = false;
        for (MeshCollider* m : scene.FindComponents<MeshCollider>()) {
            if (!m->IsActiveAndEnabled() || m->triangles.size() < 3 || m->vertices.empty())
                continue;
            CachedMesh& cached = meshes[m];
            cached.used = true;
            if (cached.mesh.vao && cached.vertexCount == m->vertices.size() &&
                cached.triangleCount == m->triangles.size() &&
                cached.firstVertex == m->vertices.front())
                continue;
            // A changed mesh is released before the upload, because Upload makes new GL names and
            // would overwrite the old ones.
            if (cached.mesh.vao) Release(cached.mesh);
            Upload(cached.mesh, FromTriangles(m->vertices, m->triangles));
            cached.vertexCount = m->vertices.size();
            cached.triangleCount = m->triangles.size();
            cached.firstVertex = m->vertices.front();
        }
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.used) {
                ++it;
                continue;
            }
            Release(it->second.mesh);
            // erase returns the following entry, which keeps the iterator usable while entries are
            // removed.
            it = meshes.erase(it);
        }
    }

    // Each collider has a mesh of its own, so each is a draw call with a single instance; the
    // one-element vector is reused for all of them. Matrices are read anew here, so a moved
    // collider needs no new upload.
    void DrawMeshes(FrameStats& stats) {
        std::vector<InstanceData> one(1);
        for (auto& [collider, cached] : meshes) {
            one[0] = MakeInstance(collider->Object().LocalToWorld(), kMeshColour);
            DrawInstances(cached.mesh, one, stats);
        }
    }

    // Smoke and dust first, covering what is behind them; then flashes and sparks, adding light.
    void DrawParticles(const Scene& scene, const Camera& camera, const Mat4& viewProjection,
                       FrameStats& stats) {
        // Gathers all particles into one array of eight floats each: centre, size, colour and
        // alpha. The outer loop runs over the effects twice, which leaves the covering ones in
        // front and the glowing ones behind them, so one upload serves two draws.
        particleData.clear();
        std::size_t covering = 0;
        for (const bool glowing : {false, true}) {
            for (ParticleEffect* e : scene.FindComponents<ParticleEffect>()) {
                if (!e->IsActiveAndEnabled() || e->glow != glowing) continue;
                // A lifetime of zero or less counts as 1, so the division below is defined.
                const float life = e->lifetime > 0 ? e->lifetime : 1;
                for (const Particle& p : e->Particles()) {
                    // Age as a share of the lifetime drives both size and fading. A particle of
                    // age 1 in a lifetime of 4 is at 0.25: with size 2 and growth 3 it measures 2
                    // * (1 + 2 * 0.25) = 3 and keeps 0.75 of its alpha.
                    const float age = Clamp01(p.age / life);
                    const float fade = 1 - age;
                    const float size = e->size * (1 + (e->growth - 1) * age);
                    particleData.insert(particleData.end(),
                                        {p.position.x, p.position.y, p.position.z, size, e->color.r,
                                         e->color.g, e->color.b, e->color.a * fade});
                }
            }
            // Number of covering particles, taken after the first pass: the point where the array
            // is split.
            if (!glowing) covering = particleData.size() / 8;
        }
        const std::size_t count = particleData.size() / 8;
        if (count == 0) return;
        glUseProgram(particleProgram);
        SetMat4(particleProgram, "uViewProjection", viewProjection);
        SetVec3(particleProgram, "uRight", camera.Object().Right());
        SetVec3(particleProgram, "uUp", camera.Object().Up());
        glBindBuffer(GL_ARRAY_BUFFER, particleInstances);
        if (count > particleCapacity) {
            particleCapacity = count * 2;
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(particleCapacity * 8 * sizeof(float)), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(particleData.size() * sizeof(float)),
                        particleData.data());
        glBindVertexArray(particleVao);
        glEnable(GL_BLEND);
        // Particles are still tested against the depth of the scene but do not write their own, or
        // the empty corners of one square would hide the particles behind it.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        const auto draw = [&](std::size_t first, std::size_t n) {
            if (n == 0) return;
            // The instanced attributes start at the batch's first particle.
            const auto offset = static_cast<std::uintptr_t>(first * 8 * sizeof(float));
            // The instanced draw call used here has no parameter for a first instance, so the
            // pointers are moved instead: a batch starting at particle 100 begins at byte 3200.
            // The instance buffer must still be bound at this point.
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<void*>(offset));
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<void*>(offset + 4 * sizeof(float)));
            glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(n));
            ++stats.drawCalls;
        };
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw(0, covering);
        // Adds the particle's light to what is there and darkens nothing, so the order among
        // glowing particles does not matter.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        draw(covering, count - covering);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_TRUE);
        stats.particles = static_cast<int>(count);
    }
};

// Builds all that does not depend on a scene: programs, unit meshes, shadow map and particle
// buffers. The upload order of the four meshes must agree with MeshIndex.
SceneRenderer::SceneRenderer() : mImpl(std::make_unique<Impl>()) {
    Impl& m = *mImpl;
    m.shapeProgram = Program(kShapeVertex, kShapeFragment, kLitFragment);
    m.modelProgram = Program(kModelVertex, kModelFragment, kLitFragment, kSkinning);
    m.modelDepthProgram = Program(kModelDepthVertex, kDepthFragment, "", kSkinning);
    m.MakeModelTextures();
    m.depthProgram = Program(kDepthVertex, kDepthFragment);
    m.skyProgram = Program(kSkyVertex, kSkyFragment);
    m.particleProgram = Program(kParticleVertex, kParticleFragment);
    Upload(m.shapes[0], UnitBox());
    Upload(m.shapes[1], UnitSphere());
    Upload(m.shapes[2], UnitCylinder());
    Upload(m.shapes[3], UnitPlane());
    // The core profile refuses to draw without a vertex array, even when a shader uses no
    // attributes; the sky is drawn with this one.
    glGenVertexArrays(1, &m.emptyVao);

    glGenTextures(1, &m.shadowTexture);
    glBindTexture(GL_TEXTURE_2D, m.shadowTexture);
    // GLES 3 (WebGL 2) takes a 24-bit depth texture only as unsigned integers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Turns on depth comparison, which sampler2DShadow requires: a lookup returns how far the
    // point passes as lit instead of the stored depth. With linear filtering, the result may be
    // blended from neighbouring comparisons, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m.shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.shadowTexture, 0);
    // The framebuffer has depth and no colour, so drawing to and reading from colour are both
    // switched off.
    const GLenum noColour = GL_NONE;
    glDrawBuffers(1, &noColour);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("renderer: the shadow map framebuffer is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &m.particleVao);
    glGenBuffers(1, &m.particleCorners);
    glGenBuffers(1, &m.particleInstances);
    glBindVertexArray(m.particleVao);
    // Corners in order around the square, as the triangle fan in DrawParticles needs them.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, m.particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleInstances);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    // Centre with size, and colour, advance per particle, while the corners at location 0 advance
    // per vertex.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
}

// Deletes the GL objects by hand; the maps and vectors free just their own memory.
SceneRenderer::~SceneRenderer() {
    Impl& m = *mImpl;
    for (GpuMesh& mesh : m.shapes) Release(mesh);
    for (auto& [key, cached] : m.meshes) Release(cached.mesh);
    for (auto& [key, gpu] : m.models) ReleaseModel(gpu);
    // Paths that failed to load share whiteTexture. It is skipped here and deleted once further
    // down.
    for (auto& [key, texture] : m.textures)
        if (texture.texture != m.whiteTexture) glDeleteTextures(1, &texture.texture);
    glDeleteProgram(m.modelProgram);
    glDeleteProgram(m.modelDepthProgram);
    glDeleteTextures(1, &m.boneTexture);
    if (m.skyBox) glDeleteTextures(1, &m.skyBox);
    glDeleteTextures(1, &m.whiteTexture);
    glDeleteProgram(m.shapeProgram);
    glDeleteProgram(m.depthProgram);
    glDeleteProgram(m.skyProgram);
    glDeleteProgram(m.particleProgram);
    glDeleteTextures(1, &m.shadowTexture);
    glDeleteFramebuffers(1, &m.shadowFramebuffer);
    glDeleteVertexArrays(1, &m.emptyVao);
    glDeleteVertexArrays(1, &m.particleVao);
    glDeleteBuffers(1, &m.particleCorners);
    glDeleteBuffers(1, &m.particleInstances);
}

// Renders the scene into the framebuffer bound by the caller and returns the counts for this
// frame. Collecting comes before both passes, the shadow map before the lit surfaces that read it,
// and opaque things before blended ones. Without a camera, the sky is drawn and nothing else.
FrameStats SceneRenderer::Draw(const Scene& scene, int width, int height) {
    Impl& m = *mImpl;
    // The view goes where the caller bound it: the window, or a smaller target it scales up.
    GLint target = 0;
    // Remembered because the shadow pass binds its own framebuffer and has to hand this one back.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    const Lighting& light = mLighting;
    FrameStats stats;
    // The view follows the active camera of highest depth; visibility uses the same one.
    Camera::SetViewAspect(static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
    const Camera* camera = Camera::Current();

    Mat4 view = glm::lookAt(Vec3(0, 2, 0), Vec3(0, 2, 1), Vec3(0, 1, 0));
    Mat4 projection = glm::perspective(
        glm::radians(60.0f), static_cast<float>(width) / static_cast<float>(std::max(height, 1)),
        0.3f, 1000.0f);
    if (camera) {
        view = camera->DrawnViewMatrix();
        projection = glm::perspective(glm::radians(camera->fieldOfView), camera->Aspect(),
                                      camera->nearClipPlane, camera->farClipPlane);
    }
    const Mat4 viewProjection = projection * view;
    const Vec3 eye = camera ? camera->Object().Position() : Vec3(0, 2, 0);

    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // Clearing obeys the depth mask and the scissor box, so both are reset first; otherwise old
    // depth or an uncleared border could survive.
    glDepthMask(GL_TRUE);
    glClearColor(light.skyHorizon.r, light.skyHorizon.g, light.skyHorizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Sky first, behind everything.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(m.skyProgram);
    SetMat4(m.skyProgram, "uInverseViewProjection", glm::inverse(viewProjection));
    SetColor(m.skyProgram, "uTop", light.skyTop);
    SetColor(m.skyProgram, "uHorizon", light.skyHorizon);
    // The horizon colour is used below as well, so the lower half of the gradient is flat and
    // matches the fog.
    SetColor(m.skyProgram, "uBelow", light.skyHorizon);
    SetVec3(m.skyProgram, "uTowardSun", light.towardSun);
    SetColor(m.skyProgram, "uSun", light.sun);
    // Loaded before unit 3 is chosen, since the load binds its texture to whichever unit is
    // active. skyBox is then either a complete box or 0, and uHasSkyBox tells the shader which.
    m.LoadSkyBox(light.skyBox);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m.skyBox);
    glUniform1i(glGetUniformLocation(m.skyProgram, "uSkyBox"), 3);
    glUniform1f(glGetUniformLocation(m.skyProgram, "uHasSkyBox"), m.skyBox ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    if (!camera) return stats;

    // Shapes: culled against the view for the main pass; the shadow pass takes every shape,
    // since one outside the view can still throw a shadow into it.
    CollectShapes(scene, nullptr, m.collected);
    for (auto& list : m.opaque) list.clear();
    for (auto& list : m.transparent) list.clear();
    for (auto& t : m.textured) t.list.clear();
    std::array<std::vector<InstanceData>, 4> casters;
    const Camera::ViewBounds bounds = camera->Bounds();
    for (const ShapeInstance& s : m.collected) {
        const InstanceData d = MakeInstance(s.model, s.color);
        const int index = MeshIndex(s.shape);
        if (s.color.a <= 0) continue;
        // Just fully opaque shapes throw a shadow; a transparent one would darken the ground as if
        // it were solid.
        if (s.color.a >= 1) casters[index].push_back(d);
        const Vec3 center = Vec3(s.model[3]);
        // A generous sphere around the shape, taken from the lengths of its axes. A unit box gets
        // 0.87 * 1.73 = 1.51, more than the 0.87 to its corners, so a shape is dropped late rather
        // than too early.
        const float radius =
            0.87f * glm::length(Vec3(glm::length(Vec3(s.model[0])), glm::length(Vec3(s.model[1])),
                                     glm::length(Vec3(s.model[2]))));
        if (!bounds.SeesSphere(center, radius)) continue;
        // Pictures apply to opaque shapes. A transparent one goes to its plain list even when it
        // names a texture.
        if (s.color.a >= 1 && s.texture && !s.texture->empty() && s.textureTile > 0)
            m.TexturedFor(index, m.Texture(*s.texture), s.textureTile).push_back(d);
        else
            (s.color.a >= 1 ? m.opaque : m.transparent)[index].push_back(d);
        ++stats.instances;
    }
    // Both must run before the shadow pass: it draws the collider meshes and reads the bone rows
    // prepared here.
    m.RefreshMeshes(scene);
    m.CollectModels(scene, bounds, stats);

    // The shadow area is centred ahead of the eye, so more of it lies in view. With a range of
    // 100, the centre is 40 units forward and the map reaches 100 to each side of it.
    const Vec3 focus = eye + camera->Object().Forward() * (light.shadowRange * 0.4f);
    const float r = light.shadowRange;
    // The light looks at the centre from twice the range away, and the depth span of four ranges
    // puts the centre about halfway. The slight tilt in the up vector matters when the sun stands
    // straight overhead: view direction and up would otherwise be parallel and give no usable
    // matrix.
    const Mat4 lightView =
        glm::lookAt(focus + light.towardSun * (r * 2), focus, Vec3(0, 1, 0.001f));
    const Mat4 lightViewProjection = glm::ortho(-r, r, -r, r, 0.1f, r * 4) * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFramebuffer);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Depth testing was switched off for the sky; without it, the map would keep the last surface
    // drawn and not the nearest to the sun.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on steep surfaces, so that a lit
    // surface does not shadow itself. The bias in Lit() adds to this.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(m.depthProgram);
    SetMat4(m.depthProgram, "uViewProjection", lightViewProjection);
    // Without shadows the map stays cleared, so every point reads as lit.
    if (light.shadows) {
        for (int i = 0; i < 3; ++i)
            m.DrawInstances(m.shapes[i], casters[i], stats);  // planes only receive
        m.DrawMeshes(stats);
        // Models need the skinning version of the depth shader. Its matrix is set separately,
        // because each program keeps its own uniforms.
        glUseProgram(m.modelDepthProgram);
        SetMat4(m.modelDepthProgram, "uViewProjection", lightViewProjection);
        m.DrawModels(true, stats);
    }
    // The offset and the small viewport belong to the shadow map and would shift or shrink the
    // view if left in place.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);

    // The lit shaders (shapes and models) share the view, the sun, the sky, the fog and the shadow
    // map.
    const auto setLighting = [&](GLuint program) {
        SetMat4(program, "uViewProjection", viewProjection);
        SetMat4(program, "uLightViewProjection", lightViewProjection);
        SetVec3(program, "uTowardSun", light.towardSun);
        SetColor(program, "uSun", light.sun);
        SetColor(program, "uSky", light.skyTop);
        SetColor(program, "uGround", light.ambientGround);
        SetColor(program, "uFog", light.skyHorizon);
        glUniform1f(glGetUniformLocation(program, "uFogDensity"), light.fogDensity);
        SetVec3(program, "uEye", eye);
        glUniform1f(glGetUniformLocation(program, "uTexel"), 1.0f / kShadowSize);
        // Collecting may have bound other textures to unit 0, the bone texture among them, so the
        // shadow map is bound anew for each lit program.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m.shadowTexture);
        glUniform1i(glGetUniformLocation(program, "uShadow"), 0);
    };
    glUseProgram(m.shapeProgram);
    setLighting(m.shapeProgram);
    // The mirrored view turns outward faces clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    const GLint tile = glGetUniformLocation(m.shapeProgram, "uTile");
    // A tile of 0 tells the shader to use the plain colour and skip the picture.
    glUniform1f(tile, 0);
    // Set even while no picture is used: two samplers of different types must not point to the
    // same unit, and uShadow has unit 0.
    glUniform1i(glGetUniformLocation(m.shapeProgram, "uAlbedo"), 2);
    for (int i = 0; i < 4; ++i) {
        if (i == 3) glDisable(GL_CULL_FACE);  // a plane is seen from both sides
        m.DrawInstances(m.shapes[i], m.opaque[i], stats);
    }
    // Planes come last in the loop above and leave culling off, so collider meshes are drawn from
    // both sides.
    m.DrawMeshes(stats);
    glActiveTexture(GL_TEXTURE2);
    for (const auto& t : m.textured) {
        if (t.list.empty()) continue;
        if (t.mesh == 3)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glUniform1f(tile, t.tile);
        // The factor belongs to the picture, so it changes with each list along with the tile.
        glUniform1f(glGetUniformLocation(m.shapeProgram, "uDetail"), m.detail[t.texture]);
        m.DrawInstances(m.shapes[t.mesh], t.list, stats);
    }
    // Uniform values stay with the program. Without this, the transparent shapes further down
    // would take on the last picture and tile.
    glUniform1f(tile, 0);
    glActiveTexture(GL_TEXTURE0);
    // Models may be open or double-sided: both faces are drawn.
    glDisable(GL_CULL_FACE);
    glUseProgram(m.modelProgram);
    setLighting(m.modelProgram);
    m.DrawModels(false, stats);
    // Back to the shape program for the transparent shapes; the lighting set on it earlier still
    // holds.
    glUseProgram(m.shapeProgram);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent shapes are hidden by opaque ones in front but write no depth, so they do not cut
    // away each other or the particles drawn later.
    glDepthMask(GL_FALSE);
    for (int i = 0; i < 4; ++i) m.DrawInstances(m.shapes[i], m.transparent[i], stats);
    glDepthMask(GL_TRUE);
    // Returns to GL's usual winding, which other drawing code is likely to expect.
    glFrontFace(GL_CCW);
    m.DrawParticles(scene, *camera, viewProjection, stats);

    // Leaves no program, vertex array, blending, culling or depth test active, so the caller's own
    // drawing starts from a plain state in the framebuffer it had bound.
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(0);
    return stats;
}

}  // namespace engine::render
