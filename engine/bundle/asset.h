#pragma once
// Assets loaded from engine bundles. Each type has a four-character tag (its tag in a bundle's
// table of contents) and a decoder; new types join through AssetTypes::Register. Assets are
// engine objects (object references in templates point at them) owned by shared pointers: the
// bundle's cache and whoever loaded them. They are created on the main thread, except those whose
// type decodes on any thread (made on a worker, handed to the main thread before anyone sees them).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/bundle/bundle_format.h"
#include "engine/core/object.h"

namespace Engine {

class AssetBundle;

class Asset : public Object {
public:
    Asset(std::string name, uint32_t typeTag) : m_typeTag(typeTag) { SetName(std::move(name)); }

    uint32_t GetTypeTag() const { return m_typeTag; }
    // The type's registered name ("TextAsset", "Sprite", ...).
    std::string GetTypeName() const;
    // True once an unload released this asset's content; the object stays valid but empty.
    bool IsUnloaded() const { return m_unloaded; }
    void Release();

protected:
    virtual void OnRelease() {}
    // Destroying an asset releases its content; its owners still hold the (empty) object.
    void DestroyNow() override { Release(); }

private:
    uint32_t m_typeTag;
    bool m_unloaded = false;
};

class TextAsset : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("TEXT");
    TextAsset(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name), kTypeTag), m_bytes(std::move(bytes)) {}
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

protected:
    void OnRelease() override { std::vector<uint8_t>().swap(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// What the drawing backend keeps for an asset (a texture object, a compiled program). Released
// with the asset's content, so GPU memory follows the asset's life.
struct GpuResource {
    virtual ~GpuResource() = default;
};

enum class FilterMode : int32_t { Point = 0, Bilinear = 1 };
enum class WrapMode : int32_t { Repeat = 0, Clamp = 1 };

// An RGBA8 image, rows top to bottom.
class Texture2D : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("TEX2");
    Texture2D(std::string name, int width, int height, std::vector<uint8_t> pixels)
        : Asset(std::move(name), kTypeTag), m_width(width), m_height(height), m_pixels(std::move(pixels)) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    // Changing pixels: edit them, then Apply() so the next draw uploads them.
    std::vector<uint8_t>& MutablePixels() { return m_pixels; }
    void Apply() { ++m_revision; }
    // Grows or shrinks the image (new pixels are transparent black) and marks it changed.
    void Resize(int width, int height);
    uint32_t Revision() const { return m_revision; }
    // A render target has no pixels on the CPU side; the backend draws into it.
    virtual bool IsRenderTarget() const { return false; }

    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    // Backend state; reset (and so freed) when the content is released.
    GpuResource* Gpu() const { return m_gpu.get(); }
    void SetGpu(std::unique_ptr<GpuResource> gpu) const { m_gpu = std::move(gpu); }

protected:
    void OnRelease() override {
        std::vector<uint8_t>().swap(m_pixels);
        m_gpu.reset();
    }

private:
    int m_width, m_height;
    std::vector<uint8_t> m_pixels;
    uint32_t m_revision = 0;
    mutable std::unique_ptr<GpuResource> m_gpu;
};

struct SpriteRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Sprite : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("SPRT");
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, SpriteRect rect, float pivotX, float pivotY)
        : Asset(std::move(name), kTypeTag), m_texture(std::move(texture)), m_rect(rect), m_pivotX(pivotX), m_pivotY(pivotY) {}
    const std::shared_ptr<Texture2D>& GetTexture() const { return m_texture; }
    SpriteRect Rect() const { return m_rect; }
    float PivotX() const { return m_pivotX; }
    float PivotY() const { return m_pivotY; }
    // Texture pixels per world unit (100 unless the sprite says otherwise).
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    void SetPixelsPerUnit(float ppu) { m_pixelsPerUnit = ppu > 0 ? ppu : 100.0f; }
    // Sliced images: the unstretched edges in pixels (left, bottom, right, top).
    const std::array<float, 4>& Border() const { return m_border; }
    void SetBorder(std::array<float, 4> border) { m_border = border; }

protected:
    void OnRelease() override { m_texture.reset(); }

private:
    std::shared_ptr<Texture2D> m_texture;
    SpriteRect m_rect;
    float m_pivotX, m_pivotY;
    float m_pixelsPerUnit = 100.0f;
    std::array<float, 4> m_border{0, 0, 0, 0};
};

// A material property: a float, a 4-component value (colour or vector) or a texture name.
using MaterialProperty = std::variant<float, std::vector<float>, std::string>;

enum class CompareFunction : int32_t { Disabled = 0, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : int32_t { Keep = 0, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, IncrementWrap, DecrementWrap };
// Colour channels a draw writes.
enum ColorWriteMask : int32_t { kColorWriteAlpha = 1, kColorWriteBlue = 2, kColorWriteGreen = 4, kColorWriteRed = 8, kColorWriteAll = 15 };

struct StencilState {
    bool enabled = false;
    int reference = 0;
    CompareFunction comparison = CompareFunction::Always;
    StencilOp passOperation = StencilOp::Keep;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    friend bool operator==(const StencilState&, const StencilState&) = default;
};

class Shader;

// A shader plus values: properties, keywords, render queue and stencil state. Every change bumps
// the revision, so the renderer re-applies a material only when it changed.
class Material : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("MATL");
    Material(std::string name, std::string shader) : Asset(std::move(name), kTypeTag), m_shader(std::move(shader)) {}
    // A copy with its own values (the shared material stays as it is).
    std::shared_ptr<Material> Clone(std::string name) const;

    const std::string& ShaderName() const { return m_shader; }
    void SetShaderName(std::string shader);
    // The resolved program, set by the renderer (or the creator) once found.
    const std::shared_ptr<Shader>& ShaderObject() const { return m_shaderObject; }
    void SetShaderObject(std::shared_ptr<Shader> shader, int shaderQueue);

    std::vector<std::string>& Keywords() { return m_keywords; }
    const std::vector<std::string>& Keywords() const { return m_keywords; }
    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;

    std::map<std::string, MaterialProperty>& Properties() { return m_properties; }
    const std::map<std::string, MaterialProperty>& Properties() const { return m_properties; }
    void SetFloat(const std::string& name, float value);
    void SetInt(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }
    void SetVector(const std::string& name, float x, float y, float z, float w);
    bool HasProperty(const std::string& name) const { return m_properties.count(name) || m_textures.count(name); }
    // 0 (or the fallback) when the property is missing or not a number.
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    int GetInt(const std::string& name, int fallback = 0) const { return static_cast<int>(GetFloat(name, static_cast<float>(fallback))); }
    // Colours and vectors: the four components, or the fallback.
    std::vector<float> GetVector(const std::string& name, std::vector<float> fallback = {0, 0, 0, 0}) const;
    // Texture properties hold the texture itself; a name in Properties() is resolved by the bundle.
    void SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> GetTexture(const std::string& name) const;
    const std::map<std::string, std::shared_ptr<Texture2D>>& Textures() const { return m_textures; }

    // The queue set on the material, or the shader's when none was set (-1).
    int RenderQueue() const { return m_renderQueue >= 0 ? m_renderQueue : m_shaderQueue; }
    void SetRenderQueue(int queue);
    const StencilState& Stencil() const { return m_stencil; }
    void SetStencil(const StencilState& stencil);
    // The colour channels written, or -1 for the shader's choice.
    int ColorMask() const { return m_colorMask; }
    void SetColorMask(int mask);

    uint32_t Revision() const { return m_revision; }

private:
    void Changed() { ++m_revision; }
    std::string m_shader;
    std::shared_ptr<Shader> m_shaderObject;
    std::vector<std::string> m_keywords;
    std::map<std::string, MaterialProperty> m_properties;
    std::map<std::string, std::shared_ptr<Texture2D>> m_textures;
    int m_renderQueue = -1;
    int m_shaderQueue = 2000;
    StencilState m_stencil;
    int m_colorMask = -1;
    uint32_t m_revision = 0;
};

class Font : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("FONT");
    Font(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name), kTypeTag), m_bytes(std::move(bytes)) {}
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

protected:
    void OnRelease() override { std::vector<uint8_t>().swap(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// The packer's record of every bundle, its dependencies and which bundle holds each scene.
class AssetBundleManifest : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("MNFS");
    struct BundleInfo {
        std::vector<std::string> direct;
        std::vector<std::string> all;
    };
    AssetBundleManifest(std::string name, std::map<std::string, BundleInfo> bundles, std::map<std::string, std::string> scenes)
        : Asset(std::move(name), kTypeTag), m_bundles(std::move(bundles)), m_scenes(std::move(scenes)) {}
    std::vector<std::string> GetAllAssetBundles() const;
    // Unknown bundles have no dependencies.
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
    const std::map<std::string, std::string>& Scenes() const { return m_scenes; }

    // The manifest's payload: JSON {"bundles": {name: {"dependencies": [...], "all": [...]}},
    // "scenes": {scene: bundle}}.
    static std::string Serialize(const std::map<std::string, BundleInfo>& bundles, const std::map<std::string, std::string>& scenes);

private:
    std::map<std::string, BundleInfo> m_bundles;
    std::map<std::string, std::string> m_scenes;
};

// What a decoder sees: the asset's name and decoded bytes, and the bundle it comes from (for
// assets that refer to siblings, such as a sprite's texture).
struct AssetDecodeContext {
    const std::string& name;
    std::vector<uint8_t>& bytes;
    AssetBundle& bundle;
    // What the type's prepare step made of the bytes (null for types without one).
    std::shared_ptr<const void> prepared;
};

struct AssetSibling {
    std::string name;
    uint32_t typeTag;
};

struct AssetTypeInfo {
    uint32_t tag = 0;
    std::string name;
    // Bytes to asset, on the main thread unless anyThread. Throws FormatError for a payload it
    // cannot read.
    std::function<std::shared_ptr<Asset>(AssetDecodeContext&)> decode;
    // Worker: the assets of the same bundle the decoder will ask for (a sprite's texture), so an
    // asynchronous load reads them ahead instead of on the main thread.
    std::function<std::vector<AssetSibling>(const std::vector<uint8_t>&)> siblings;
    // Optional, worker-safe: the heavy part of decoding that needs no engine object (audio
    // samples). An asynchronous load runs it on its worker, a synchronous one just before decode;
    // decode finds the result in AssetDecodeContext::prepared. Throws FormatError like decode.
    std::function<std::shared_ptr<const void>(const std::string& name, const std::vector<uint8_t>&)> prepare = nullptr;
    // The whole decoder may run on a worker: it reads only its bytes and makes the one asset it
    // returns (an asynchronous load then decodes off the main thread; prepare is not needed).
    bool anyThread = false;
};

class AssetTypes {
public:
    static void Register(AssetTypeInfo info);
    static const AssetTypeInfo* Find(uint32_t tag);
    static const AssetTypeInfo* FindByName(const std::string& name);
};

}  // namespace Engine
