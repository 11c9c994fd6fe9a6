// Decoders of the built-in asset types.
#include <algorithm>
#include <nlohmann/json.hpp>
// Private copy of the decoder: static functions keep it from clashing with other users.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "engine/bundle/asset.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/errors.h"

namespace Engine {
namespace {

using Json = nlohmann::json;

// Malformed JSON leaves here as a FormatError that names the asset, so the decoders below never
// let the library's own exception type out of the parse.
Json ParseJson(const AssetDecodeContext& ctx) {
    try {
        return Json::parse(ctx.bytes.begin(), ctx.bytes.end());
    } catch (const Json::exception& e) {
        throw FormatError("asset " + ctx.name + ": " + e.what());
    }
}

// Runs a decoder's field access. A missing key in at() or a wrong type in get() throws a JSON
// exception, which becomes a FormatError naming the asset; a FormatError thrown by f itself passes
// through unchanged.
template <typename F>
auto Reading(const AssetDecodeContext& ctx, F&& f) {
    try {
        return f();
    } catch (const Json::exception& e) {
        throw FormatError("asset " + ctx.name + ": " + e.what());
    }
}

// The decoder trusts chunk lengths when it sizes its buffers: a PNG whose chunks do not fit in
// the bytes at hand is refused before it gets there.
void CheckPngChunks(const AssetDecodeContext& ctx) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto& b = ctx.bytes;
    // Bytes without the PNG signature are left for the image decoder to recognise or refuse.
    if (b.size() < 8 || !std::equal(kSignature, kSignature + 8, b.begin())) return;
    size_t pos = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes
    // besides the data. The first chunk starts at 8; with 13 bytes of data the next one starts at
    // 33.
    while (pos + 12 <= b.size()) {
        // Lengths are big-endian. The cast on the first byte keeps its shift by 24 out of the sign
        // bit of an int.
        const uint64_t length = static_cast<uint64_t>(b[pos]) << 24 | b[pos + 1] << 16 | b[pos + 2] << 8 | b[pos + 3];
        // The loop condition keeps this subtraction from wrapping, and a length that passes leaves
        // pos within the buffer after the step below.
        if (length > b.size() - pos - 12) break;
        // IEND ends the walk and whatever follows it is ignored. Running out of chunks before IEND
        // ends in the throw.
        if (std::equal(b.begin() + static_cast<long>(pos) + 4, b.begin() + static_cast<long>(pos) + 8, "IEND")) return;
        pos += 12 + static_cast<size_t>(length);
    }
    throw FormatError("asset " + ctx.name + ": PNG chunks run past the end of the image");
}

std::shared_ptr<Asset> DecodeTexture(AssetDecodeContext& ctx) {
    // stb_image takes the length as an int, so the casts below rely on this check.
    if (ctx.bytes.size() > static_cast<size_t>(INT32_MAX)) throw FormatError("asset " + ctx.name + ": image too large");
    CheckPngChunks(ctx);
    int w = 0, h = 0, channels = 0;
    // Reads only the image header, so oversized pictures are refused before their pixels are
    // allocated. The limit is 67108864 pixels: 8192 x 8192 still passes, and takes 256 MiB as
    // RGBA. The product is formed in 64 bits because two ints could overflow.
    if (!stbi_info_from_memory(ctx.bytes.data(), static_cast<int>(ctx.bytes.size()), &w, &h, &channels) ||
        static_cast<int64_t>(w) * h > (1 << 26))
        throw FormatError("asset " + ctx.name + ": not a readable image");
    // The final 4 forces RGBA output whatever the file holds, which is why the copy below counts
    // four bytes per pixel; channels still reports the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(ctx.bytes.data(), static_cast<int>(ctx.bytes.size()), &w, &h, &channels, 4);
    if (!pixels) throw FormatError("asset " + ctx.name + ": " + stbi_failure_reason());
    std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return std::make_shared<Texture2D>(ctx.name, w, h, std::move(rgba));
}

// Unlike the texture decoder, this one calls back into the bundle to load another asset, so its
// result depends on more than its own bytes. A texture that cannot be loaded fails the sprite.
std::shared_ptr<Asset> DecodeSprite(AssetDecodeContext& ctx) {
    const Json j = ParseJson(ctx);
    return Reading(ctx, [&]() -> std::shared_ptr<Asset> {
        const std::string textureName = j.at("texture").get<std::string>();
        auto texture = ctx.bundle.LoadAsset<Texture2D>(textureName);
        if (!texture) throw FormatError("sprite " + ctx.name + ": texture " + textureName + " is not in the bundle");
        // Without a "rect" the sprite covers the whole texture: a 256 x 128 texture gives 0, 0,
        // 256, 128. A given rect replaces all four numbers and is not clipped here.
        SpriteRect rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
        if (j.contains("rect")) {
            const auto r = j.at("rect").get<std::vector<float>>();
            if (r.size() != 4) throw FormatError("sprite " + ctx.name + ": rect needs 4 numbers");
            rect = {r[0], r[1], r[2], r[3]};
        }
        std::vector<float> pivot{0.5f, 0.5f};
        if (j.contains("pivot")) pivot = j.at("pivot").get<std::vector<float>>();
        // Checked after the optional read, since the two elements are indexed below; the default
        // is the centre.
        if (pivot.size() != 2) throw FormatError("sprite " + ctx.name + ": pivot needs 2 numbers");
        return std::make_shared<Sprite>(ctx.name, std::move(texture), rect, pivot[0], pivot[1]);
    });
}

// Only "shader" is required. Keys that are absent leave the material's own defaults in place.
std::shared_ptr<Asset> DecodeMaterial(AssetDecodeContext& ctx) {
    const Json j = ParseJson(ctx);
    return Reading(ctx, [&]() -> std::shared_ptr<Asset> {
        auto material = std::make_shared<Material>(ctx.name, j.at("shader").get<std::string>());
        if (j.contains("keywords")) material->Keywords() = j.at("keywords").get<std::vector<std::string>>();
        if (j.contains("renderQueue")) material->SetRenderQueue(j.at("renderQueue").get<int>());
        if (j.contains("properties")) {
            for (const auto& [key, value] : j.at("properties").items()) {
                // Integers also become floats. What is neither number nor string has to be an
                // array of numbers: a boolean, null or object makes get() throw, and the whole
                // material fails.
                if (value.is_number()) material->Properties()[key] = value.get<float>();
                else if (value.is_string()) material->Properties()[key] = value.get<std::string>();
                else material->Properties()[key] = value.get<std::vector<float>>();
            }
        }
        return material;
    });
}

// Each bundle entry must carry both "dependencies" and "all", even if empty, or the whole manifest
// is refused; "scenes" may be missing. Everything comes from the asset's own bytes, which lets it
// decode on a worker.
std::shared_ptr<Asset> DecodeManifest(AssetDecodeContext& ctx) {
    const Json j = ParseJson(ctx);
    return Reading(ctx, [&]() -> std::shared_ptr<Asset> {
        std::map<std::string, AssetBundleManifest::BundleInfo> bundles;
        for (const auto& [name, info] : j.at("bundles").items())
            bundles[name] = {info.at("dependencies").get<std::vector<std::string>>(), info.at("all").get<std::vector<std::string>>()};
        std::map<std::string, std::string> scenes;
        if (j.contains("scenes"))
            for (const auto& [scene, bundle] : j.at("scenes").items()) scenes[scene] = bundle.get<std::string>();
        return std::make_shared<AssetBundleManifest>(ctx.name, std::move(bundles), std::move(scenes));
    });
}

}  // namespace

std::vector<AssetTypeInfo> SceneDescriptionAssetTypes();

// The rows are filled by position, so their order must follow the fields of AssetTypeInfo. Rows
// that stop early, such as Sprite, leave the remaining fields at their defaults.
std::vector<AssetTypeInfo> BuiltinAssetTypes() {
    std::vector<AssetTypeInfo> types;
    // Self-contained decoders run on the workers of an asynchronous load.
    constexpr bool kAnyThread = true;
    // The bytes are moved out of the context, so nothing may read them from it after the decoder
    // has run.
    types.push_back({TextAsset::kTypeTag, "TextAsset",
                     [](AssetDecodeContext& c) { return std::make_shared<TextAsset>(c.name, std::move(c.bytes)); }, {}, nullptr, kAnyThread});
    types.push_back({Texture2D::kTypeTag, "Texture2D", DecodeTexture, {}, nullptr, kAnyThread});
    // The extra function names the texture a sprite will ask for, so that it can be read ahead.
    types.push_back({Sprite::kTypeTag, "Sprite", DecodeSprite, [](const std::vector<uint8_t>& bytes) {
                         std::vector<AssetSibling> siblings;
                         // Parsing with exceptions off turns bad JSON into a discarded value,
                         // which is not an object and yields no siblings. DecodeSprite parses the
                         // same bytes again and reports the error.
                         const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
                         if (j.is_object() && j.contains("texture") && j["texture"].is_string())
                             siblings.push_back({j["texture"].get<std::string>(), Texture2D::kTypeTag});
                         return siblings;
                     }});
    types.push_back({Material::kTypeTag, "Material", DecodeMaterial, {}});
    types.push_back({Font::kTypeTag, "Font",
                     [](AssetDecodeContext& c) { return std::make_shared<Font>(c.name, std::move(c.bytes)); }, {}});
    types.push_back({AssetBundleManifest::kTypeTag, "AssetBundleManifest", DecodeManifest, {}, nullptr, kAnyThread});
    for (auto& t : SceneDescriptionAssetTypes()) types.push_back(std::move(t));
    return types;
}

}  // namespace Engine
