/*
 * Draws batched lists, full-target passes, clears and copies through OpenGL ES 3. A frame binds a
 * target, clears it and draws lists: Draw uploads vertices and indices into a ring of buffers, and
 * Apply turns each material into a program, uniforms, textures and render state. Textures and
 * shader programs get their GPU halves on first use, stored on the Texture2D or Shader itself and
 * tagged with the device generation, so those of an earlier device are rebuilt. The methods share
 * the GL context's state, so the order of binds matters throughout.
 */
#include "engine/render/detail/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "engine/bundle/asset.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/gpu_counts.h"
#include "engine/render/shader.h"

namespace Engine {
namespace {

// Bumped for every device: GPU objects of an earlier device (whose context is gone) are stale.
uint32_t g_deviceGeneration = 0;
// Cleared when the device is destroyed. Textures and shaders can outlive it, and their GPU halves
// check this before calling GL.
bool g_deviceAlive = false;
// Counts live wrapper objects, including stale ones whose GL objects went with their context.
GpuCounts g_counts;

// The GPU half of a Texture2D, owned by that texture. The framebuffer and depthStencil names stay
// 0 unless the texture is a render target.
struct GlTexture final : GpuResource {
    uint32_t generation = g_deviceGeneration;
    GLuint texture = 0, framebuffer = 0, depthStencil = 0;
    // Starts at the largest value so that a fresh object does not match the texture's revision and
    // Resident uploads it.
    uint32_t revision = UINT32_MAX;
    int width = 0, height = 0;
    GlTexture() { ++g_counts.textures; }
    ~GlTexture() override {
        --g_counts.textures;
        if (!g_deviceAlive || generation != g_deviceGeneration) return;  // died with its context
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (depthStencil) glDeleteRenderbuffers(1, &depthStencil);
        glDeleteTextures(1, &texture);
    }
};

// The built program of one shader variant. The two location lists run parallel to the shader's
// property list, so Apply can index all three with the same number.
struct GlProgram final : GpuResource {
    uint32_t generation = g_deviceGeneration;
    GLuint program = 0;  // 0: failed to build; draws use the error program
    GLint viewProjection = -1, time = -1, screenParams = -1;
    std::vector<GLint> properties;  // by the shader's property index
    std::vector<GLint> texelSizes;
    GlProgram() { ++g_counts.programs; }
    ~GlProgram() override {
        --g_counts.programs;
        if (program && g_deviceAlive && generation == g_deviceGeneration) glDeleteProgram(program);
    }
};

// A value that is none of the listed factors falls through to GL_ONE.
GLenum BlendOf(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstColor: return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

// The default covers Always as well as Disabled; Apply checks for a disabled stencil comparison
// before it asks for this value.
GLenum CompareOf(CompareFunction c) {
    switch (c) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum StencilOpOf(StencilOp op) {
    switch (op) {
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        case StencilOp::IncrementSaturate: return GL_INCR;
        case StencilOp::DecrementSaturate: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::IncrementWrap: return GL_INCR_WRAP;
        case StencilOp::DecrementWrap: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// The length GL reports includes the terminating null, and may be 0 when there is no log. The
// buffer has at least one byte, and trailing nulls and newlines are trimmed afterwards.
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// "0:12(5): error: ..." (Mesa) or "ERROR: 0:12: ..." -> "line 12: ..."
std::string WithLineNumbers(const std::string& log) {
    static const std::regex mesa(R"(^\s*(?:ERROR:\s*)?\d+:(\d+)(?:\(\d+\))?:\s*(.*)$)");
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        std::smatch m;
        if (!out.empty()) out += "; ";
        out += std::regex_match(line, m, mesa) ? "line " + m[1].str() + ": " + m[2].str() : line;
        start = end + 1;
    }
    return out;
}

// Returns 0 on failure with the reason in `error`, having deleted the shader object; on success
// the caller owns the shader.
GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = (stage == GL_VERTEX_SHADER ? "vertex stage, " : "fragment stage, ") + WithLineNumbers(InfoLog(s, false));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const std::string& vs, const std::string& fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    // The vertex shader is already built here and must be released before giving up.
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion and frees it along with the program, so both
    // can be let go now, whether or not the link succeeded.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "link: " + InfoLog(p, true);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Needs nothing but the position at location 0 and the view-projection matrix, so it can draw any
// batch whatever its material expects.
const char* kErrorVertex =
    "#version 300 es\nlayout(location = 0) in vec3 a_position;\nuniform mat4 u_ViewProjection;\n"
    "void main() { gl_Position = u_ViewProjection * vec4(a_position, 1.0); }\n";
// Magenta: a material whose shader does not build is plain to see.
const char* kErrorFragment = "#version 300 es\nprecision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";

}  // namespace

GpuCounts GpuObjectCounts() { return g_counts; }

// The device's GL objects and the state it remembers between calls. Its methods expect the
// device's context to be current.
struct GlDevice::Impl {
    // A ring of vertex and index buffers written in place: a list maps the next one without
    // synchronisation (its fence says the GPU is done with what it held before), so it neither
    // waits for earlier lists nor makes the driver reallocate storage each frame, as replacing
    // a whole buffer's data would. Storage grows only when a list outgrows it.
    static constexpr int kRing = 4;
    // One vertex array with its two buffers. The sizes are the allocated capacities in bytes, not
    // the amount in use; the fence is null while no draws are pending on the slot.
    struct Buffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t vboSize = 0, iboSize = 0;
        GLsync fence = nullptr;
    };
    Buffers ring[kRing];
    Buffers quad;  // a fixed full-target quad for passes over images
    // `next` is the slot the coming upload takes; `current` is the slot of the last upload, which
    // Fence marks and Draw binds again after a backdrop pass.
    int next = 0;
    int current = 0;
    GLuint errorProgram = 0;
    GLint errorViewProjection = -1;
    GLuint white = 0, black = 0, clear = 0, bump = 0;
    // The screen target.
    GLuint screenFbo = 0, screenColor = 0, screenDepth = 0;
    int screenWidth = 0, screenHeight = 0;
    int targetWidth = 0, targetHeight = 0;
    bool depthWritten = true;  // since the last depth clear of the bound target
    // Set by BindTarget; tells Clear whether it must confine itself to the viewport.
    bool partialViewport = false;

    // Writes to the buffer bound to `target`, whose capacity must be the one passed in. Growth at
    // least doubles: with a capacity of 1000 bytes, 1500 bytes allocate 2000 and 5000 bytes
    // allocate 5000. Empty data leaves the buffer as it was.
    static void Write(GLenum target, size_t& capacity, const void* data, size_t bytes) {
        if (bytes == 0) return;
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        // Unsynchronised mapping skips the driver's own wait, which is why Upload waits for the
        // slot's fence before it gets here.
        void* dst = glMapBufferRange(target, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (dst) {
            std::memcpy(dst, data, bytes);
            glUnmapBuffer(target);
        } else {
            // Mapping can fail and return null; the plain copy then does the same job, with the
            // driver taking care of synchronisation.
            glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
        }
    }

    // Takes the next slot, waits until the GPU has finished with it and fills it. With four slots
    // the wait concerns the list drawn four uploads ago, which has usually finished. Leaves the
    // slot's vertex array bound for the draws.
    void Upload(const DrawList& list) {
        current = next;
        Buffers& b = ring[next];
        next = (next + 1) % kRing;
        if (b.fence) {
            // The flush bit submits the fence if it is still queued; without it the wait could be
            // for a command never sent. The limit is in nanoseconds, so this is five seconds.
            glClientWaitSync(b.fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{5'000'000'000});
            glDeleteSync(b.fence);
            b.fence = nullptr;
        }
        // The index buffer binding is part of the vertex array's state, so the vertex array has to
        // be bound before the index buffer, or another array would be changed.
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        Write(GL_ARRAY_BUFFER, b.vboSize, list.Vertices().data(), list.Vertices().size() * sizeof(RenderVertex));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        Write(GL_ELEMENT_ARRAY_BUFFER, b.iboSize, list.Indices().data(), list.Indices().size() * sizeof(uint32_t));
    }

    // After a list's draws: its buffers are free again once the GPU passes this point.
    void Fence() { ring[current].fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); }

    // A single texel, so every uv reads the same colour. Leaves the texture bound on the active
    // unit.
    static GLuint SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        GLuint t = 0;
        const uint8_t px[4] = {r, g, b, a};
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return t;
    }

    // Returns the up-to-date GPU half of a texture, creating it or uploading again when the
    // generation, revision or size differs. The texture owns the result. An upload binds the
    // texture on the active unit, and for a render target also its framebuffer, so callers set
    // their own bindings afterwards.
    GlTexture* Resident(const Texture2D& texture) {
        auto* gpu = dynamic_cast<GlTexture*>(texture.Gpu());
        if (!gpu || gpu->generation != g_deviceGeneration) {
            auto fresh = std::make_unique<GlTexture>();
            gpu = fresh.get();
            texture.SetGpu(std::move(fresh));
            glGenTextures(1, &gpu->texture);
        }
        const bool sizeChanged = gpu->width != texture.Width() || gpu->height != texture.Height();
        if (gpu->revision == texture.Revision() && !sizeChanged) return gpu;
        glBindTexture(GL_TEXTURE_2D, gpu->texture);
        const GLint filter = texture.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        const GLint wrap = texture.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        // The default minifying filter wants mipmaps, and a larger texture without them would be
        // incomplete, so a filter is set explicitly. Filter and wrap are read here, at upload, and
        // not on each draw.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        const int w = std::max(texture.Width(), 1), h = std::max(texture.Height(), 1);
        if (texture.IsRenderTarget()) {
            // Storage without data: the contents are undefined until something clears or draws. A
            // new size or revision comes through here as well and discards the old image.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // The names are kept when the storage is replaced; only the first upload generates
            // them.
            if (!gpu->framebuffer) glGenFramebuffers(1, &gpu->framebuffer);
            if (!gpu->depthStencil) glGenRenderbuffers(1, &gpu->depthStencil);
            glBindRenderbuffer(GL_RENDERBUFFER, gpu->depthStencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, gpu->framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu->texture, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gpu->depthStencil);
        } else {
            // Rows arrive top to bottom; GL's first row is the bottom one (v = 0).
            const auto& px = texture.Pixels();
            // Zero-filled, so a texture with fewer pixels than its size calls for uploads as
            // transparent black instead of being read past its end.
            std::vector<uint8_t> flipped(static_cast<size_t>(w) * h * 4, 0);
            if (px.size() >= flipped.size())
                for (int y = 0; y < h; ++y)
                    std::memcpy(&flipped[static_cast<size_t>(h - 1 - y) * w * 4], &px[static_cast<size_t>(y) * w * 4], static_cast<size_t>(w) * 4);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        }
        // Stores the texture's own size, not the one raised to at least 1. Otherwise a texture of
        // size 0 would differ on each call and upload every time.
        gpu->width = texture.Width();
        gpu->height = texture.Height();
        gpu->revision = texture.Revision();
        return gpu;
    }

    // Looks up the variant's program in the shader's own table and builds it on first use or after
    // a change of device. The reference to the slot lets the new program replace a stale one,
    // whose destructor then makes no GL call.
    GlProgram* ProgramFor(const Shader& shader, uint32_t variant) {
        auto& slot = shader.Programs()[variant];
        auto* program = dynamic_cast<GlProgram*>(slot.get());
        if (program && program->generation == g_deviceGeneration) return program;
        auto fresh = std::make_unique<GlProgram>();
        program = fresh.get();
        slot = std::move(fresh);
        std::string error;
        program->program = Link(shader.StageSource(true, variant), shader.StageSource(false, variant), error);
        // The failed program stays in its slot with name 0, so later draws find it, use the error
        // program and do not compile or log again.
        if (!program->program) {
            Debug::LogError("Shader error in \"" + shader.ShaderName() + "\" (asset " + shader.GetName() + "): " + error);
            return program;
        }
        const GLuint p = program->program;
        program->viewProjection = glGetUniformLocation(p, "u_ViewProjection");
        program->time = glGetUniformLocation(p, "_Time");
        program->screenParams = glGetUniformLocation(p, "_ScreenParams");
        // A property the compiled program does not use gets location -1, which GL's uniform calls
        // ignore. It is still pushed, to keep the lists in step with the property indices.
        for (const auto& prop : shader.Properties()) {
            program->properties.push_back(glGetUniformLocation(p, prop.name.c_str()));
            program->texelSizes.push_back(glGetUniformLocation(p, (prop.name + "_TexelSize").c_str()));
        }
        return program;
    }

    GLuint DefaultTexture(const std::string& which) const {
        if (which == "black") return black;
        if (which == "clear") return clear;
        if (which == "bump") return bump;
        return white;
    }

    // Sets program, uniforms, textures and render state for one batch.
    void Apply(Material& material, Texture2D* mainTexture, const Matrix4x4& viewProjection) {
        // A material may have no shader yet, or one whose asset was unloaded. Finding it by name
        // and storing it in the material spares the lookup on later draws.
        std::shared_ptr<Shader> shader = material.ShaderObject();
        if (!shader || shader->IsUnloaded()) {
            shader = Shader::Find(material.ShaderName());
            if (shader) material.SetShaderObject(shader, shader->Queue());
        }
        GlProgram* program = shader ? ProgramFor(*shader, shader->VariantOf(material.Keywords())) : nullptr;
        if (!program || !program->program) {
            if (!shader) {
                // Remembers the last name reported, so a run of draws with the same missing shader
                // logs once and not on every draw.
                static std::string reported;
                if (reported != material.ShaderName())
                    Debug::LogError("Material \"" + material.GetName() + "\": no shader named \"" + material.ShaderName() + "\"");
                reported = material.ShaderName();
            }
            // Opaque, without depth or stencil tests and with all colour channels on, so the error
            // colour shows wherever the batch lies. Depth is not written, so depthWritten stays
            // correct.
            glUseProgram(errorProgram);
            glUniformMatrix4fv(errorViewProjection, 1, GL_FALSE, viewProjection.m.data());
            glDisable(GL_BLEND);
            glDisable(GL_STENCIL_TEST);
            glDepthMask(GL_FALSE);
            glDisable(GL_DEPTH_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            return;
        }
        glUseProgram(program->program);
        glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, viewProjection.m.data());
        const float t = static_cast<float>(Time::GameTime());
        // The same clock at four speeds: at 20 seconds the shader sees (1, 20, 40, 60).
        glUniform4f(program->time, t / 20, t, t * 2, t * 3);
        // The size of the bound target, not of the screen: 1280 x 720 gives (1280, 720, 1 +
        // 1/1280, 1 + 1/720).
        glUniform4f(program->screenParams, static_cast<float>(targetWidth), static_cast<float>(targetHeight),
                    1.0f + 1.0f / static_cast<float>(std::max(targetWidth, 1)), 1.0f + 1.0f / static_cast<float>(std::max(targetHeight, 1)));
        int unit = 0;
        const auto& props = shader->Properties();
        for (size_t i = 0; i < props.size(); ++i) {
            const ShaderProperty& p = props[i];
            const GLint loc = program->properties[i];
            if (p.type == ShaderPropertyType::Texture) {
                // The batch's texture takes the place of the material's _MainTex, so one material
                // can serve many images. Other texture properties come from the material.
                Texture2D* tex = p.name == "_MainTex" && mainTexture ? mainTexture : material.GetTexture(p.name).get();
                // The unit is chosen before Resident runs, because an upload binds to the active
                // unit; in the other order it would replace the texture set for the previous
                // property.
                glActiveTexture(GL_TEXTURE0 + unit);
                if (tex && !tex->IsUnloaded()) {
                    glBindTexture(GL_TEXTURE_2D, Resident(*tex)->texture);
                    // A 256 x 128 texture gives (1/256, 1/128, 256, 128), so shaders can step by
                    // whole texels.
                    glUniform4f(program->texelSizes[i], 1.0f / static_cast<float>(std::max(tex->Width(), 1)),
                                1.0f / static_cast<float>(std::max(tex->Height(), 1)), static_cast<float>(tex->Width()),
                                static_cast<float>(tex->Height()));
                } else {
                    glBindTexture(GL_TEXTURE_2D, DefaultTexture(p.defaultTexture));
                    glUniform4f(program->texelSizes[i], 1, 1, 1, 1);
                }
                // The sampler receives the unit number. Units are handed out in property order and
                // counted for textures alone.
                glUniform1i(loc, unit++);
            } else if (p.type == ShaderPropertyType::Float || p.type == ShaderPropertyType::Int) {
                // Int properties go up through the float call too, so their uniforms have to be
                // declared float; GL rejects this call for an int uniform.
                glUniform1f(loc, material.GetFloat(p.name, p.defaultValue[0]));
            } else {
                const auto v = material.GetVector(p.name, {p.defaultValue[0], p.defaultValue[1], p.defaultValue[2], p.defaultValue[3]});
                glUniform4f(loc, v[0], v[1], v[2], v[3]);
            }
        }
        // Back to unit 0, so that later binds and uploads start from a known unit.
        glActiveTexture(GL_TEXTURE0);

        const RenderState& st = shader->State();
        if (st.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendOf(st.srcFactor), BlendOf(st.dstFactor));
        } else {
            glDisable(GL_BLEND);
        }
        const bool zWrite = st.zWriteProperty.empty() ? st.zWrite : material.GetFloat(st.zWriteProperty) != 0.0f;
        // Until something writes depth after a clear, a less-or-equal test passes everything in
        // the view volume: skip it (llvmpipe then sets up no depth for the triangles).
        const bool passesAll = !depthWritten && (st.zTest == CompareFunction::LessEqual || st.zTest == CompareFunction::Less);
        // Comes after passesAll, since the first batch that writes depth still meets a cleared
        // buffer itself. From then on the flag stays set until the next depth clear or target
        // change.
        depthWritten = depthWritten || zWrite;
        // GL writes depth only while the depth test is enabled, so a batch that writes depth keeps
        // the test on even if everything passes it.
        if ((st.zTest == CompareFunction::Always || passesAll) && !zWrite) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareOf(st.zTest));
        }
        glDepthMask(zWrite ? GL_TRUE : GL_FALSE);
        // A negative mask on the material means it has no say, and the shader's mask applies.
        const int mask = material.ColorMask() >= 0 ? material.ColorMask() : st.colorMask;
        glColorMask((mask & kColorWriteRed) != 0, (mask & kColorWriteGreen) != 0, (mask & kColorWriteBlue) != 0, (mask & kColorWriteAlpha) != 0);
        // An enabled stencil on the material replaces the shader's as a whole. The reference value
        // is read from a property only when the shader's own stencil is in force.
        StencilState stencil = material.Stencil().enabled ? material.Stencil() : st.stencil;
        if (!st.stencilRefProperty.empty() && !material.Stencil().enabled) stencil.reference = material.GetInt(st.stencilRefProperty);
        if (stencil.enabled && stencil.comparison != CompareFunction::Disabled) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(CompareOf(stencil.comparison), stencil.reference, stencil.readMask);
            // Pixels that fail the stencil or depth test leave the stencil unchanged; the material
            // or shader chooses just the operation for those that pass.
            glStencilOp(GL_KEEP, GL_KEEP, StencilOpOf(stencil.passOperation));
            glStencilMask(stencil.writeMask);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
    }
};

// Needs a current context, and checks it before making any GL object. A context that is too old or
// is desktop GL ends in an IOError.
GlDevice::GlDevice() : m_impl(std::make_unique<Impl>()) {
    // Major version times ten plus minor: 3.2 arrives as 32.
    const int version = epoxy_gl_version();
    if (epoxy_is_desktop_gl() || version < 30)
        throw IOError("the GL context is not OpenGL ES 3.0 or later (got " + std::to_string(version / 10) + "." +
                      std::to_string(version % 10) + (epoxy_is_desktop_gl() ? ", desktop GL)" : ")"));
    ++g_deviceGeneration;
    g_deviceAlive = true;
    Impl& d = *m_impl;
    // Records the vertex layout once in the vertex array, so a draw needs only to bind that.
    // Locations are 0 for position, 1 for colour and 2 to 5 for uv0 to uv3, and must agree with
    // what the shader sources declare.
    const auto makeBuffers = [](Impl::Buffers& b) {
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        const auto stride = static_cast<GLsizei>(sizeof(RenderVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, position)));
        glEnableVertexAttribArray(1);
        // Normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, color)));
        const size_t uvs[] = {offsetof(RenderVertex, uv0), offsetof(RenderVertex, uv1), offsetof(RenderVertex, uv2), offsetof(RenderVertex, uv3)};
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(2 + i);
            glVertexAttribPointer(2 + i, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uvs[i]));
        }
    };
    for (auto& b : d.ring) makeBuffers(b);
    // Made last because its buffers stay bound, and the two uploads below go into them.
    makeBuffers(d.quad);
    {
        // Clip space, uv (0, 0) at the bottom left, as render targets store their rows.
        const RenderVertex corners[4] = {{{-1, -1, 0}, {255, 255, 255, 255}, {0, 0}, {}, {}, {}},
                                         {{1, -1, 0}, {255, 255, 255, 255}, {1, 0}, {}, {}, {}},
                                         {{1, 1, 0}, {255, 255, 255, 255}, {1, 1}, {}, {}, {}},
                                         {{-1, 1, 0}, {255, 255, 255, 255}, {0, 1}, {}, {}, {}}};
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    }
    std::string error;
    d.errorProgram = Link(kErrorVertex, kErrorFragment, error);
    if (!d.errorProgram) throw IOError("the GL context cannot build a trivial program: " + error);
    d.errorViewProjection = glGetUniformLocation(d.errorProgram, "u_ViewProjection");
    d.white = Impl::SolidTexture(255, 255, 255, 255);
    d.black = Impl::SolidTexture(0, 0, 0, 255);
    d.clear = Impl::SolidTexture(0, 0, 0, 0);
    d.bump = Impl::SolidTexture(128, 128, 255, 255);
    // Both windings are drawn, so mirrored quads do not vanish.
    glDisable(GL_CULL_FACE);
}

// The context must still be current here. GL ignores the name 0, so the screen texture can be
// listed even if no screen size was ever set.
GlDevice::~GlDevice() {
    Impl& d = *m_impl;
    const GLuint textures[] = {d.white, d.black, d.clear, d.bump, d.screenColor};
    glDeleteTextures(5, textures);
    if (d.screenFbo) glDeleteFramebuffers(1, &d.screenFbo);
    if (d.screenDepth) glDeleteRenderbuffers(1, &d.screenDepth);
    glDeleteProgram(d.errorProgram);
    // Names the ring's four slots one by one; a change to kRing has to be made here too.
    for (auto* b : {&d.ring[0], &d.ring[1], &d.ring[2], &d.ring[3], &d.quad}) {
        if (b->fence) glDeleteSync(b->fence);
        glDeleteBuffers(1, &b->vbo);
        glDeleteBuffers(1, &b->ibo);
        glDeleteVertexArrays(1, &b->vao);
    }
    // From here on, the textures and programs that outlive the device skip their GL calls.
    g_deviceAlive = false;
}

std::string GlDevice::Describe() const {
    return std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", " +
           reinterpret_cast<const char*>(glGetString(GL_VERSION));
}

// Makes the offscreen image that stands for the screen, or resizes it. Sizes below 1 become 1 and
// an unchanged size returns at once; a resize discards the image. Call BindTarget afterwards, as
// that is what updates the size and viewport used by draws.
void GlDevice::SetScreenSize(int width, int height) {
    Impl& d = *m_impl;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (d.screenFbo && d.screenWidth == width && d.screenHeight == height) return;
    if (!d.screenFbo) {
        glGenFramebuffers(1, &d.screenFbo);
        glGenTextures(1, &d.screenColor);
        glGenRenderbuffers(1, &d.screenDepth);
    }
    glBindTexture(GL_TEXTURE_2D, d.screenColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, d.screenDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, d.screenFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.screenColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.screenDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw IOError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " drawing target");
    // Recorded after the completeness check, so a size that fails is not taken for the current
    // one.
    d.screenWidth = width;
    d.screenHeight = height;
}

// Copies a rectangle of the source, stretched over the whole of `to`; colour only, no depth. Both
// textures have to be render targets, since others have no framebuffer.
void GlDevice::CopyColor(Texture2D* from, int x, int y, int width, int height, Texture2D& to, bool smooth) {
    Impl& d = *m_impl;
    // Both textures are made resident before either bind, because Resident may bind a framebuffer
    // of its own.
    const GLuint read = from ? d.Resident(*from)->framebuffer : d.screenFbo;
    const GLuint draw = d.Resident(to)->framebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    glDisable(GL_SCISSOR_TEST);  // only clears of part of a target use it
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, to.Width(), to.Height(), GL_COLOR_BUFFER_BIT, smooth ? GL_LINEAR : GL_NEAREST);
    // `to` stays bound, but the viewport and remembered target size are still the old ones, so
    // call BindTarget before drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, draw);
}

// Every switch of target goes through here, to keep the viewport, scissor rectangle and remembered
// size in step with the framebuffer. A null target is the screen image.
void GlDevice::BindTarget(Texture2D* target, int x, int y, int width, int height) {
    Impl& d = *m_impl;
    d.depthWritten = true;  // unknown until the target's depth is cleared
    if (target) {
        glBindFramebuffer(GL_FRAMEBUFFER, d.Resident(*target)->framebuffer);
        d.targetWidth = target->Width();
        d.targetHeight = target->Height();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, d.screenFbo);
        d.targetWidth = d.screenWidth;
        d.targetHeight = d.screenHeight;
    }
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    // On a 1280 x 720 target, a rectangle of 640 x 720 at (0, 0) is partial.
    d.partialViewport = x > 0 || y > 0 || width < d.targetWidth || height < d.targetHeight;
}

void GlDevice::Clear(bool color, Color c, bool depth) {
    if (!color && !depth) return;
    // A camera's viewport clears only its own rectangle; a whole target clears without scissor,
    // which lets the driver clear it outright rather than draw the clear.
    if (m_impl->partialViewport) glEnable(GL_SCISSOR_TEST);
    // GL's clears obey the write masks, and the last batch may have left some of them off.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(c.r, c.g, c.b, c.a);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear((color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    if (depth) m_impl->depthWritten = false;
    // Draws and copies expect the scissor test off; left on, it would cut a later blit to this
    // rectangle.
    glDisable(GL_SCISSOR_TEST);
}

// Uploads the whole list once, then issues one draw per batch, calling Apply only when material,
// material revision or texture changes. An empty list returns before it takes a ring slot. Batches
// without a material are skipped.
void GlDevice::Draw(const DrawList& list, const Matrix4x4& viewProjection, const BackdropSource* backdrop) {
    Impl& d = *m_impl;
    if (list.Batches().empty()) return;
    d.Upload(list);
    const Material* applied = nullptr;
    uint32_t appliedRevision = 0;
    const Texture2D* appliedTexture = nullptr;
    for (const DrawBatch& b : list.Batches()) {
        if (!b.material) continue;
        Texture2D* texture = b.texture;
        if (b.backdropBlur >= 0 && backdrop) {
            // The source draws passes of its own: afterwards the list's buffers and state return.
            texture = (*backdrop)(b);
            glBindVertexArray(d.ring[d.current].vao);
            // Forces Apply for this batch, even if it has the same material as the one before.
            applied = nullptr;
        }
        if (b.material != applied || b.material->Revision() != appliedRevision || texture != appliedTexture) {
            d.Apply(*b.material, texture, viewProjection);
            applied = b.material;
            // Read after Apply, which may itself have changed the material by giving it a shader.
            appliedRevision = b.material->Revision();
            appliedTexture = texture;
        }
        // GL wants a byte offset into the bound index buffer: a first index of 6 is passed as 24.
        glDrawElements(b.lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
        ++m_drawCalls;
    }
    // Placed after the last draw that reads the slot, so a passed fence means that the whole list
    // is done.
    d.Fence();
}

// The quad's corners are already in clip space, hence the identity matrix. It has buffers of its
// own and leaves the ring alone, so it can run in the middle of a list's draws.
void GlDevice::DrawFullTarget(Material& material, Texture2D* mainTexture) {
    Impl& d = *m_impl;
    d.Apply(material, mainTexture, Matrix4x4::Identity());
    glBindVertexArray(d.quad.vao);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ++m_drawCalls;
}

// Returns tightly packed RGBA rows, top row first, and waits for the GPU to finish drawing them.
// GL delivers the bottom row first, so at height 720 output row 0 comes from row 719.
std::vector<uint8_t> GlDevice::ReadScreen() {
    Impl& d = *m_impl;
    const int w = d.screenWidth, h = d.screenHeight;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4), rows(px.size());
    glBindFramebuffer(GL_FRAMEBUFFER, d.screenFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < h; ++y) std::memcpy(&rows[static_cast<size_t>(y) * w * 4], &px[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4);
    return rows;
}

// Framebuffer 0 is the window's. The image is stretched with smoothing if the sizes differ, and
// the screen image is bound again at the end.
void GlDevice::PresentToWindow(int width, int height) {
    Impl& d = *m_impl;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.screenFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, d.screenWidth, d.screenHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, d.screenFbo);
}

void GlDevice::Finish() { glFinish(); }

}  // namespace Engine
