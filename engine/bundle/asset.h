#pragma once
// Assets loaded from engine bundles. Each type has a four-character tag (its tag in a bundle's
// table of contents) and a decoder; new types join through AssetTypes::Register. Assets are
// engine objects (object references in templates point at them) owned by shared pointers: the
// bundle's cache and whoever loaded them. They are created on the main thread, except those whose
// type decodes on any thread (made on a worker, handed to the main thread before anyone sees them).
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

// An RGBA8 image, rows top to bottom.
class Texture2D : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("TEX2");
    Texture2D(std::string name, int width, int height, std::vector<uint8_t> pixels)
        : Asset(std::move(name), kTypeTag), m_width(width), m_height(height), m_pixels(std::move(pixels)) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }

protected:
    void OnRelease() override { std::vector<uint8_t>().swap(m_pixels); }

private:
    int m_width, m_height;
    std::vector<uint8_t> m_pixels;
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

protected:
    void OnRelease() override { m_texture.reset(); }

private:
    std::shared_ptr<Texture2D> m_texture;
    SpriteRect m_rect;
    float m_pivotX, m_pivotY;
};

// A material property: a float, a 4-component value (colour or vector) or a texture name.
using MaterialProperty = std::variant<float, std::vector<float>, std::string>;

class Material : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("MATL");
    Material(std::string name, std::string shader) : Asset(std::move(name), kTypeTag), m_shader(std::move(shader)) {}
    const std::string& ShaderName() const { return m_shader; }
    std::vector<std::string>& Keywords() { return m_keywords; }
    const std::vector<std::string>& Keywords() const { return m_keywords; }
    std::map<std::string, MaterialProperty>& Properties() { return m_properties; }
    const std::map<std::string, MaterialProperty>& Properties() const { return m_properties; }
    int RenderQueue() const { return m_renderQueue; }
    void SetRenderQueue(int queue) { m_renderQueue = queue; }

private:
    std::string m_shader;
    std::vector<std::string> m_keywords;
    std::map<std::string, MaterialProperty> m_properties;
    int m_renderQueue = 2000;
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
