/*
 * Builds a game's source folder into bundle files, a manifest, a version record and, if asked for,
 * an expansion container and an application package. ReadSourceTree turns the folders into named
 * bundles of assets through AddFile, which picks the asset type by file suffix, and settles what
 * each bundle depends on. Pack then works out the full dependency lists, encodes the bundles in
 * memory, writes them to a staging folder and moves the results into place. The scene map filled
 * while reading ends up in the manifest, so reading has to come first.
 */
#include "tools/pack/packer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/bundle/asset.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/core/errors.h"
#include "engine/io/ascii.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/assets/obb_manager.h"
#include "framework/assets/path_util.h"
#include "framework/lua/script_source_paths.h"
#include "tools/pack/zip_writer.h"

namespace VelmoraPack {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace GameFramework::AssetSystem;

namespace {

// Templates and scenes have their tags spelt out here, as shaders do in AddFile; the other asset
// kinds take theirs from the engine class.
constexpr uint32_t kTemplateTag = Engine::TypeTag("TMPL");
constexpr uint32_t kSceneTag = Engine::TypeTag("SCEN");

// Just the tail of the name is lower-cased, so the suffix has to be passed in lower case.
// "Hero.PNG" then ends with ".png".
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && Engine::AsciiLower(s.substr(s.size() - suffix.size())) == suffix;
}

// An empty file gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError(path.string(), "cannot read the file");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parser's message does not name the file, so the error is thrown again with the path in
// front.
Json ParseJson(const fs::path& path, const std::vector<uint8_t>& bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
        throw PackError(path.string(), std::string("invalid JSON: ") + e.what());
    }
}

// Files below a folder in a fixed order; hidden files and folders are skipped.
std::vector<fs::path> FilesBelow(const fs::path& root) {
    std::vector<fs::path> files;
    // A missing folder counts as an empty one, which lets Pack read an optional bin/ without a
    // check of its own.
    if (!fs::is_directory(root)) return files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Skipping the entry alone would still descend into it; recursion has to be switched
            // off before the iterator moves on.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), root));
    }
    // The file system's order can differ between machines. Sorting by the slash-separated text
    // fixes the order of assets in a bundle and which of two clashing files is reported.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
    return files;
}

// {"$ref": {"bundle": ...}} anywhere in a JSON value names a bundle this one depends on; an
// empty name is the own bundle.
void CollectReferences(const Json& j, std::set<std::string>& bundles) {
    if (j.is_object()) {
        auto ref = j.find("$ref");
        // The names are lower-cased because ReadSourceTree lower-cases bundle names too; "UI" and
        // "ui" have to meet in the dependency check.
        if (ref != j.end() && ref->is_object() && ref->contains("bundle") && (*ref)["bundle"].is_string() &&
            !(*ref)["bundle"].get<std::string>().empty())
            bundles.insert(Engine::AsciiLower((*ref)["bundle"].get<std::string>()));
        // The walk goes on into the members even after a reference was found, since references may
        // sit at several depths.
        for (const auto& [key, value] : j.items()) CollectReferences(value, bundles);
    } else if (j.is_array()) {
        for (const auto& value : j) CollectReferences(value, bundles);
    }
}

// The caller must have checked the suffix, or the length subtraction wraps around.
// "Hero.prefab.json" gives "Hero", where a path's own stem would leave "Hero.prefab".
std::string Stem(const std::string& fileName, const std::string& suffix) { return fileName.substr(0, fileName.size() - suffix.size()); }

bool IsImage(const std::string& name) { return EndsWith(name, ".png") || EndsWith(name, ".jpg") || EndsWith(name, ".jpeg"); }

// Checks the shape of a template or scene before it is packed: named objects, typed components and
// the same rules for the children at every depth. What the components hold is not looked at.
void CheckObjectDescription(const fs::path& file, const Json& j, const char* what) {
    if (!j.is_object()) throw PackError(file.string(), std::string(what) + " must be a JSON object");
    // A document without "objects" is itself the single object. The reference keeps the temporary
    // array alive for the loop below.
    const Json& objects = j.contains("objects") ? j["objects"] : Json::array({j});
    if (!objects.is_array()) throw PackError(file.string(), "\"objects\" must be an array");
    // The lambda calls itself for children, which needs a named std::function.
    std::function<void(const Json&)> check = [&](const Json& o) {
        if (!o.is_object() || !o.contains("name") || !o["name"].is_string())
            throw PackError(file.string(), std::string(what) + ": every object needs a string \"name\"");
        if (o.contains("components") && !o["components"].is_array()) throw PackError(file.string(), "\"components\" must be an array");
        // Missing components count as an empty list.
        for (const auto& c : o.value("components", Json::array()))
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                throw PackError(file.string(), "every component needs a string \"type\"");
        if (o.contains("children")) {
            if (!o["children"].is_array()) throw PackError(file.string(), "\"children\" must be an array");
            for (const auto& child : o["children"]) check(child);
        }
    };
    for (const auto& o : objects) check(o);
}

// One file of a generic bundle folder to its assets.
void AddFile(PackedBundle& bundle, const fs::path& root, const fs::path& rel, std::map<std::string, std::string>& scenes,
             std::set<std::string>& references) {
    const fs::path full = root / rel;
    const std::string fileName = rel.filename().string();
    // This name is special at the top of the folder alone; a bundle.json in a sub-folder becomes
    // an ordinary text asset called "bundle".
    if (fileName == "bundle.json" && rel.parent_path().empty()) return;
    if (EndsWith(fileName, ".sprite.json") || EndsWith(fileName, ".atlas.json")) return;  // read with its image
    auto bytes = ReadFile(full);
    // Within a bundle, a name may be taken once per type, ignoring case. A texture and its sprite
    // can thus share "Hero", while "a/Hero.png" and "b/Hero.png" clash because the folder is not
    // part of the name.
    auto add = [&](std::string name, uint32_t tag, std::vector<uint8_t> data, bool compress) {
        if (name.empty()) throw PackError(full.string(), "gives an empty asset name");
        for (const auto& a : bundle.assets)
            if (Engine::AsciiLower(a.name) == Engine::AsciiLower(name) && a.typeTag == tag)
                throw PackError(full.string(), "asset name \"" + name + "\" is already taken by " + a.source);
        bundle.assets.push_back({std::move(name), tag, std::move(data), compress, full.string()});
    };
    // The double suffixes are tested before the general JSON case at the end, which would
    // otherwise take these files as plain text assets.
    if (EndsWith(fileName, ".prefab.json")) {
        const Json j = ParseJson(full, bytes);
        CheckObjectDescription(full, j, "a template");
        CollectReferences(j, references);
        // The parsed value serves for checking; what gets stored is the file's own bytes.
        add(Stem(fileName, ".prefab.json"), kTemplateTag, bytes, true);
    } else if (EndsWith(fileName, ".scene.json")) {
        const Json j = ParseJson(full, bytes);
        CheckObjectDescription(full, j, "a scene");
        CollectReferences(j, references);
        const std::string scene = Stem(fileName, ".scene.json");
        // The map is shared by the bundle folders, so a scene name has to be unique across the
        // whole game and not just in its bundle.
        if (scenes.count(scene)) throw PackError(full.string(), "scene \"" + scene + "\" is also in bundle " + scenes[scene]);
        scenes[scene] = bundle.name;
        add(scene, kSceneTag, bytes, true);
    } else if (EndsWith(fileName, ".mat.json")) {
        const Json j = ParseJson(full, bytes);
        if (!j.is_object() || !j.contains("shader") || !j["shader"].is_string())
            throw PackError(full.string(), "a material needs a string \"shader\"");
        CollectReferences(j, references);
        add(Stem(fileName, ".mat.json"), Engine::Material::kTypeTag, bytes, true);
    } else if (IsImage(fileName)) {
        const std::string stem = rel.stem().string();
        // Each image yields a texture and a sprite of the same name. Without a sidecar the sprite
        // says nothing but which texture it uses.
        Json sprite = {{"texture", stem}};
        const fs::path sidecar = full.parent_path() / (stem + ".sprite.json");
        if (fs::exists(sidecar)) {
            const Json j = ParseJson(sidecar, ReadFile(sidecar));
            if (!j.is_object()) throw PackError(sidecar.string(), "must be a JSON object");
            for (const char* key : {"rect", "pivot", "border"})
                if (j.contains(key)) {
                    // A pivot has two values, a rect or border four. The count is checked here,
                    // not the type of the values.
                    if (!j[key].is_array() || j[key].size() != (std::string(key) == "pivot" ? 2u : 4u))
                        throw PackError(sidecar.string(), std::string("\"") + key + "\" has the wrong number of values");
                    sprite[key] = j[key];
                }
            // These are copied without a check, and sidecar members outside the two lists stay out
            // of the sprite.
            for (const char* key : {"pixelsPerUnit", "filter", "wrap"})
                if (j.contains(key)) sprite[key] = j[key];
        }
        // An atlas: several sprites cut from this one texture.
        const fs::path atlas = full.parent_path() / (stem + ".atlas.json");
        // Names and finished JSON texts wait here until the texture and the main sprite have been
        // added.
        std::vector<std::pair<std::string, std::string>> atlasSprites;
        if (fs::exists(atlas)) {
            const Json j = ParseJson(atlas, ReadFile(atlas));
            if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_object())
                throw PackError(atlas.string(), "needs an object \"sprites\" of name: {\"rect\": [x, y, w, h], ...}");
            for (const auto& [name, def] : j["sprites"].items()) {
                if (!def.is_object() || !def.contains("rect") || !def["rect"].is_array() || def["rect"].size() != 4)
                    throw PackError(atlas.string(), "sprite \"" + name + "\" needs a \"rect\" of 4 numbers");
                // The definition is copied whole, so members beyond the rect are kept; the texture
                // is then set to this image whatever the definition said.
                Json cut = def;
                cut["texture"] = stem;
                // Filter and wrap from the image's sidecar act as defaults: a value in the atlas
                // entry wins.
                for (const char* key : {"filter", "wrap"})
                    if (sprite.contains(key) && !cut.contains(key)) cut[key] = sprite[key];
                atlasSprites.emplace_back(name, cut.dump());
            }
        }
        // Just the length is tested: 7 bytes are refused, 8 pass, and the picture is not decoded.
        // The test has to precede the move of the bytes below.
        if (bytes.size() < 8) throw PackError(full.string(), "is not an image");
        const std::string dumped = sprite.dump();
        // PNG and JPEG data is compressed already, so the texture is stored as it is while the
        // small sprite texts are compressed.
        add(stem, Engine::Texture2D::kTypeTag, std::move(bytes), false);
        add(stem, Engine::Sprite::kTypeTag, std::vector<uint8_t>(dumped.begin(), dumped.end()), true);
        for (auto& [name, body] : atlasSprites) add(name, Engine::Sprite::kTypeTag, std::vector<uint8_t>(body.begin(), body.end()), true);
    } else if (EndsWith(fileName, ".shader")) {
        add(rel.stem().string(), Engine::TypeTag("SHDR"), std::move(bytes), true);
    } else if (EndsWith(fileName, ".wav") || EndsWith(fileName, ".ogg") || EndsWith(fileName, ".mp3")) {
        // The game would refuse it at run time: say so now.
        try {
            // The decoded sound is thrown away; the call is made for its exception.
            Engine::DecodeAudio(fileName, bytes);
        } catch (const Engine::Exception& e) {
            throw PackError(full.string(), std::string("is not audio the engine plays: ") + e.what());
        }
        // Of the three formats WAV alone is marked for compression, since Ogg and MP3 data would
        // hardly shrink.
        add(rel.stem().string(), Engine::AudioClip::kTypeTag, std::move(bytes), EndsWith(fileName, ".wav"));
    } else if (EndsWith(fileName, ".mixer.json")) {
        try {
            // Building the mixer is a check as well; the original text is what goes into the
            // bundle.
            Engine::AudioMixer::FromJson(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const Engine::Exception& e) {
            throw PackError(full.string(), e.what());
        }
        add(Stem(fileName, ".mixer.json"), Engine::AudioMixer::kTypeTag, bytes, true);
    } else if (EndsWith(fileName, ".ttf") || EndsWith(fileName, ".otf") || EndsWith(fileName, ".ttc")) {
        add(rel.stem().string(), Engine::Font::kTypeTag, std::move(bytes), true);
    } else {
        // Whatever is left becomes a text asset named without its last extension, so "notes.txt"
        // and "notes.json" in one bundle clash. JSON must at least parse.
        if (EndsWith(fileName, ".json")) ParseJson(full, bytes);
        add(rel.stem().string(), Engine::TextAsset::kTypeTag, std::move(bytes), true);
    }
}

// The name arrives in lower case, so a folder called "GameRes" is caught by the second test as
// well.
void CheckBundleName(const std::string& name, const fs::path& source) {
    if (!PathUtil::IsSafeBundleName(name)) throw PackError(source.string(), "\"" + name + "\" is not a usable bundle name");
    if (name == "gameres") throw PackError(source.string(), "the bundle name \"gameres\" belongs to the manifest");
}

// Puts the shell header, computed from the name and the engine bundle, in front of the bundle's
// bytes. The lister skips the same header length when it opens the file.
std::vector<uint8_t> ShellFile(const std::string& name, const std::vector<uint8_t>& engineBundle) {
    if (engineBundle.size() > 0xFFFFFFFFull) throw PackError(name, "bundle is larger than 4 GiB");
    const auto raw = AssetBundleShellHeader::For(name, engineBundle).Encode();
    std::vector<uint8_t> file(raw.size() + engineBundle.size());
    std::memcpy(file.data(), raw.data(), raw.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!engineBundle.empty()) std::memcpy(file.data() + raw.size(), engineBundle.data(), engineBundle.size());
    return file;
}

void WriteOut(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk can show up here; the stream is
    // tested after it for that reason.
    out.close();
    if (!out) throw Engine::IOError("Cannot write '" + path.string() + "'");
}

std::vector<uint8_t> ToBytes(const std::string& s) { return {s.begin(), s.end()}; }

// resources/** -> one engine bundle whose assets are named by path: "Audio/theme" for
// resources/Audio/theme.ogg. Files become assets by the rules of bundle folders.
std::vector<uint8_t> ResourcesBundle(const fs::path& folder) {
    PackedBundle resources{"resources", folder.string(), {}, {}};
    // AddFile wants both collections. Scenes found here are refused, and references are dropped:
    // this bundle does not appear in the manifest and has no dependencies.
    std::map<std::string, std::string> noScenes;
    std::set<std::string> noReferences;
    for (const auto& rel : FilesBelow(folder)) {
        // A fresh bundle for one file keeps AddFile's name check from comparing bare stems of
        // different folders, which become distinct once the path is put in front.
        PackedBundle one{"resources", folder.string(), {}, {}};
        AddFile(one, folder, rel, noScenes, noReferences);
        if (!noScenes.empty()) throw PackError((folder / rel).string(), "scenes belong in a bundle folder, not in resources/");
        const std::string prefix = rel.parent_path().empty() ? std::string() : rel.parent_path().generic_string() + "/";
        for (auto& asset : one.assets) {
            asset.name = prefix + asset.name;
            if (asset.typeTag == Engine::Sprite::kTypeTag) {  // its texture is named by path too
                // For "UI/icons.png" AddFile wrote the texture as "icons", but the texture asset
                // is now called "UI/icons". The sprite's text is rewritten to match, or the name
                // would lead nowhere.
                Json sprite = Json::parse(asset.bytes.begin(), asset.bytes.end());
                sprite["texture"] = prefix + sprite["texture"].get<std::string>();
                asset.bytes = ToBytes(sprite.dump());
            }
            // AddFile saw a single file, so clashes between files are looked for here, on the full
            // path names.
            for (const auto& a : resources.assets)
                if (Engine::AsciiLower(a.name) == Engine::AsciiLower(asset.name) && a.typeTag == asset.typeTag)
                    throw PackError(asset.source, "resource path \"" + asset.name + "\" is already taken by " + a.source);
            resources.assets.push_back(std::move(asset));
        }
    }
    Engine::BundleWriter writer;
    for (auto& a : resources.assets) writer.Add(a.name, a.typeTag, std::move(a.bytes), a.compress);
    // The result is a bare engine bundle; unlike the bundles from ReadSourceTree it gets no shell
    // header.
    return writer.Build();
}

}  // namespace

// Pairs the asset name of a script with its path in the game folder: "lua/ui/Main.lua" gives
// "Main.lua.bytes" and "lua/ui/Main.lua". Names may repeat in this list; ReadSourceTree refuses
// duplicates.
std::vector<std::pair<std::string, std::string>> LuaScriptFiles(const std::string& gameDir) {
    const fs::path lua = fs::path(gameDir) / "lua";
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const auto& rel : FilesBelow(lua)) {
        if (!EndsWith(rel.filename().string(), ".lua")) throw PackError((lua / rel).string(), "only .lua scripts belong in lua/");
        scripts.emplace_back(rel.stem().string() + ".lua.bytes", "lua/" + rel.generic_string());
    }
    return scripts;
}

// Used twice: a game folder must have at least one of these, and the output must not lie in one of
// them. A new source folder belongs in this list for both checks.
constexpr const char* kSourceFolders[] = {"lua", "config", "bundles", "resources", "bin"};

// Reads the Lua, configuration and bundle folders into memory and returns the bundles with sorted
// dependency names. The dependencies are settled last because a folder may refer to one that is
// read after it. bin/ and resources/ are left to Pack.
std::vector<PackedBundle> ReadSourceTree(const std::string& gameDir, std::map<std::string, std::string>& scenes) {
    const fs::path root(gameDir);
    if (!fs::is_directory(root)) throw PackError(gameDir, "is not a folder");
    if (std::none_of(std::begin(kSourceFolders), std::end(kSourceFolders), [&](const char* part) { return fs::is_directory(root / part); }))
        throw PackError(gameDir, "is not a game's source folder: it has none of lua/, config/, bundles/, resources/, bin/ (velmora new <folder> writes a game to start from)");
    std::vector<PackedBundle> bundles;
    std::map<std::string, std::set<std::string>> found;  // bundle -> referenced bundles
    // Dependencies named in bundle.json, kept apart from those found in the files until both are
    // merged below.
    std::map<std::string, std::vector<std::string>> declared;

    // lua/ -> "lua_velmora": every script by file name, as the Lua loader asks for it.
    if (fs::is_directory(root / "lua")) {
        PackedBundle lua{"lua_velmora", (root / "lua").string(), {}, {}};
        // Folders do not separate modules: "a/Util.lua" and "b/util.lua" both map to
        // "util.lua.bytes" and are refused.
        std::map<std::string, std::string> seen;
        Json sourcePaths = Json::object();
        for (const auto& [name, rel] : LuaScriptFiles(gameDir)) {
            const fs::path full = root / rel;
            if (seen.count(Engine::AsciiLower(name))) throw PackError(full.string(), "has the same module name as " + seen[Engine::AsciiLower(name)]);
            seen[Engine::AsciiLower(name)] = full.string();
            lua.assets.push_back({name, Engine::TextAsset::kTypeTag, ReadFile(full), true, full.string()});
            sourcePaths[name] = rel;
        }
        // Lua names chunks by these paths, so that errors point into the game's source tree.
        lua.assets.push_back({GameFramework::LuaRuntimeSystem::kLuaSourcePathsAsset, Engine::TextAsset::kTypeTag, ToBytes(sourcePaths.dump(1, '\t')), true, (root / "lua").string()});
        bundles.push_back(std::move(lua));
    }
    // config/ -> "gameconfigure": one JSON text asset per configuration, named by file stem.
    if (fs::is_directory(root / "config")) {
        PackedBundle config{"gameconfigure", (root / "config").string(), {}, {}};
        std::set<std::string> seen;
        for (const auto& rel : FilesBelow(root / "config")) {
            const fs::path full = root / "config" / rel;
            if (!EndsWith(rel.filename().string(), ".json")) throw PackError(full.string(), "only .json configurations belong in config/");
            auto bytes = ReadFile(full);
            // The parse is a check; the file's own bytes are stored.
            ParseJson(full, bytes);
            if (!seen.insert(Engine::AsciiLower(rel.stem().string())).second) throw PackError(full.string(), "configuration name used twice");
            config.assets.push_back({rel.stem().string(), Engine::TextAsset::kTypeTag, std::move(bytes), true, full.string()});
        }
        bundles.push_back(std::move(config));
    }
    // bundles/<folder>/ -> one bundle each, named by the folder or by its bundle.json.
    if (fs::is_directory(root / "bundles")) {
        std::vector<fs::path> folders;
        // Hidden folders and loose files directly in bundles/ are passed over.
        for (const auto& entry : fs::directory_iterator(root / "bundles"))
            if (entry.is_directory() && entry.path().filename().string()[0] != '.') folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        for (const auto& folder : folders) {
            std::string name = Engine::AsciiLower(folder.filename().string());
            std::vector<std::string> deps;
            std::vector<fs::path> external;
            if (fs::exists(folder / "bundle.json")) {
                const Json j = ParseJson(folder / "bundle.json", ReadFile(folder / "bundle.json"));
                if (!j.is_object()) throw PackError((folder / "bundle.json").string(), "must be a JSON object");
                // A misspelt "dependencies" would leave a dependency out without a word.
                for (const auto& item : j.items())
                    if (item.key() != "name" && item.key() != "dependencies" && item.key() != "files")
                        throw PackError((folder / "bundle.json").string(),
                                        "unknown member \"" + item.key() + "\" (it takes \"name\", \"dependencies\" and \"files\")");
                if (j.contains("name")) {
                    if (!j["name"].is_string()) throw PackError((folder / "bundle.json").string(), "\"name\" must be a string");
                    // The given name replaces the folder's. The check further down runs on
                    // whichever of the two is in force.
                    name = Engine::AsciiLower(j["name"].get<std::string>());
                }
                if (j.contains("dependencies")) {
                    if (!j["dependencies"].is_array()) throw PackError((folder / "bundle.json").string(), "\"dependencies\" must be an array");
                    for (const auto& d : j["dependencies"]) {
                        if (!d.is_string()) throw PackError((folder / "bundle.json").string(), "dependencies are bundle names");
                        deps.push_back(Engine::AsciiLower(d.get<std::string>()));
                    }
                }
                // Files from outside the source tree (a font from the system's packages).
                if (j.contains("files")) {
                    if (!j["files"].is_array()) throw PackError((folder / "bundle.json").string(), "\"files\" must be an array of paths");
                    for (const auto& f : j["files"]) {
                        if (!f.is_string()) throw PackError((folder / "bundle.json").string(), "\"files\" holds paths");
                        const fs::path path = folder / f.get<std::string>();  // absolute paths stay absolute
                        // A folder fails this test too, so "files" cannot pull in a whole
                        // directory.
                        if (!fs::is_regular_file(path))
                            throw PackError((folder / "bundle.json").string(), "lists " + path.string() + ", which does not exist");
                        external.push_back(path);
                    }
                }
            }
            CheckBundleName(name, folder);
            PackedBundle bundle{name, folder.string(), {}, {}};
            std::set<std::string> refs;
            for (const auto& rel : FilesBelow(folder)) AddFile(bundle, folder, rel, scenes, refs);
            // Giving the file's own folder as root makes AddFile look for sprite and atlas
            // sidecars beside the external file.
            for (const auto& path : external) AddFile(bundle, path.parent_path(), path.filename(), scenes, refs);
            found[name] = refs;
            declared[name] = deps;
            bundles.push_back(std::move(bundle));
        }
    }
    std::set<std::string> names;
    for (const auto& b : bundles)
        if (!names.insert(b.name).second) throw PackError(b.source, "bundle name \"" + b.name + "\" is used by another folder");
    for (auto& b : bundles) {
        // The set merges declared and found names, drops repeats and sorts them. A bundle that
        // declares "ui" and refers to both "ui" and itself ends up with just "ui".
        std::set<std::string> deps(declared[b.name].begin(), declared[b.name].end());
        deps.insert(found[b.name].begin(), found[b.name].end());
        deps.erase(b.name);
        for (const auto& d : deps)
            if (!names.count(d)) throw PackError(b.source, "depends on bundle \"" + d + "\", which does not exist");
        b.dependencies.assign(deps.begin(), deps.end());
    }
    return bundles;
}

// Runs from reading to the final renames and returns the version, the scenes and the bundle names.
// Bad input surfaces as PackError; failures of the output folder surface as IOError.
PackResult Pack(const PackOptions& options) {
    PackResult result;
    const fs::path root(options.gameDir), out(options.outDir);
    auto bundles = ReadSourceTree(options.gameDir, result.scenes);
    {
        // Output in the source would be read back as source by the next pack (and the game
        // folder itself would then run as a packed game).
        std::error_code ec;
        // The output may not exist yet. The weak form resolves links in the part that does and
        // keeps the rest, so two spellings of one folder compare equal.
        const fs::path source = fs::weakly_canonical(root, ec), target = fs::weakly_canonical(out, ec);
        if (target == source)
            throw PackError(options.outDir, "is the game's source folder: give an output folder outside it (-o out)");
        for (const char* part : kSourceFolders) {
            // A relative path that starts with ".." leads out of the folder. From /g/lua, the
            // target /g/lua/out gives "out" and is refused, while /g/out gives "../out" and
            // passes. The folder itself gives "." and is refused too.
            const auto rel = target.lexically_relative(source / part);
            if (!rel.empty() && *rel.begin() != "..")
                throw PackError(options.outDir, std::string("is inside the game's ") + part + "/ folder: the next pack would read it as source; give a folder outside it");
        }
    }

    result.resVersion = options.resVersion;
    // The command line wins: with a version given there, pack.json is not even read.
    if (result.resVersion.empty() && fs::exists(root / "pack.json")) {
        const Json j = ParseJson(root / "pack.json", ReadFile(root / "pack.json"));
        if (!j.is_object()) throw PackError((root / "pack.json").string(), "must be a JSON object: {\"resVersion\": \"yyMMdd.HHmm\"}");
        // A misspelt member would ship the default version without a word.
        for (const auto& item : j.items())
            if (item.key() != "resVersion")
                throw PackError((root / "pack.json").string(), "unknown member \"" + item.key() + "\" (it takes \"resVersion\")");
        if (j.contains("resVersion")) {
            if (!j["resVersion"].is_string()) throw PackError((root / "pack.json").string(), "\"resVersion\" must be a string");
            result.resVersion = j["resVersion"].get<std::string>();
        }
    }
    // An empty string in pack.json arrives here as well and gets the default.
    if (result.resVersion.empty()) result.resVersion = "220413.1141";
    {
        const auto& v = result.resVersion;
        // The length is tested first so that index 6 exists. "220413.1141" has 11 characters with
        // the dot at index 6; whether the digits make a real date is not checked.
        const bool shaped = v.size() == 11 && v[6] == '.' &&
                            std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        if (!shaped) throw PackError("resVersion", "\"" + v + "\" is not of the form yyMMdd.HHmm");
    }

    // The manifest: direct and all dependencies (closure, no cycles).
    std::map<std::string, const PackedBundle*> byName;
    // These pointers refer to elements of the vector, which must not grow or be reordered while
    // visit uses them.
    for (const auto& b : bundles) byName[b.name] = &b;
    std::map<std::string, Engine::AssetBundleManifest::BundleInfo> infos;
    std::map<std::string, int> state;  // 1 visiting, 2 done
    // Walks depth first, so a dependency's full list is finished before it is merged. If a needs b
    // and b needs c, then c gets nothing, b gets c, and a has b as direct dependency and b and c
    // in full.
    std::function<void(const std::string&, std::vector<std::string>&)> visit = [&](const std::string& name, std::vector<std::string>& trail) {
        if (state[name] == 2) return;
        // Meeting a bundle that is still being visited means the path leads back to it. With a to
        // b, b to c and c to b the message reads "a -> b -> c -> b".
        if (state[name] == 1) {
            std::string cycle;
            for (const auto& t : trail) cycle += t + " -> ";
            throw PackError(byName[name]->source, "dependency cycle: " + cycle + name);
        }
        state[name] = 1;
        trail.push_back(name);
        std::set<std::string> all;
        for (const auto& d : byName[name]->dependencies) {
            visit(d, trail);
            all.insert(d);
            // The dependency's own full list is ready because the visit above has returned.
            all.insert(infos[d].all.begin(), infos[d].all.end());
        }
        trail.pop_back();
        infos[name] = {byName[name]->dependencies, std::vector<std::string>(all.begin(), all.end())};
        state[name] = 2;
    };
    for (const auto& b : bundles) {
        // The trail starts empty for each root, while the states carry over, so a shared
        // dependency is worked out once.
        std::vector<std::string> trail;
        visit(b.name, trail);
    }

    std::vector<std::pair<std::string, std::vector<uint8_t>>> shells;  // name -> .abws bytes
    // The manifest counts as one more step in the progress.
    const size_t total = bundles.size() + 1;
    for (size_t i = 0; i < bundles.size(); ++i) {
        Engine::BundleWriter writer;
        // The bytes are moved out, but the asset entries stay, so the count reported below is
        // still right.
        for (auto& a : bundles[i].assets) writer.Add(a.name, a.typeTag, std::move(a.bytes), a.compress);
        shells.emplace_back(bundles[i].name, ShellFile(bundles[i].name, writer.Build()));
        if (options.progress) options.progress(i + 1, total, bundles[i].name, bundles[i].assets.size(), shells.back().second.size());
    }
    {
        Engine::BundleWriter writer;
        // The manifest's one asset holds the direct and full dependencies and the map from scene
        // to bundle. Its bundle is built like the others and goes last.
        writer.Add("AssetBundleManifest", Engine::AssetBundleManifest::kTypeTag,
                   ToBytes(Engine::AssetBundleManifest::Serialize(infos, result.scenes)));
        shells.emplace_back("GameRes", ShellFile("GameRes", writer.Build()));
        if (options.progress) options.progress(total, total, "GameRes", 1, shells.back().second.size());
    }

    // The version has been checked to hold digits and dots alone, so it needs no JSON escaping.
    const std::string record = "{\n\t\"version\": \"" + result.resVersion + "\"\n}";
    // Everything is read and checked before the output folder is touched: bad input leaves it as
    // it was.
    std::vector<std::pair<fs::path, std::vector<uint8_t>>> binFiles;
    for (const auto& rel : FilesBelow(root / "bin")) binFiles.emplace_back(rel, ReadFile(root / "bin" / rel));
    std::vector<uint8_t> resources;
    // Without the folder the vector stays empty, and the writing steps below take that as a sign
    // to leave the file out.
    if (fs::is_directory(root / "resources")) {
        if (fs::exists(root / "bin" / "resources.abws")) throw PackError((root / "bin" / "resources.abws").string(), "is the name of the packed resources/");
        resources = ResourcesBundle(root / "resources");
    }

    // The container is a header, an index with one item per bundle, and then the bundles, starting
    // on page boundaries. The page numbers go into the index, so the places are worked out before
    // the data is appended.
    std::vector<uint8_t> container;
    if (!options.containerName.empty()) {
        if (options.pageLength == 0) throw PackError("container", "page length must be positive");
        ObbHeader header;
        header.PageLength = options.pageLength;
        header.ContextCount = static_cast<uint32_t>(shells.size());
        const auto h = header.Encode();
        container.insert(container.end(), h.begin(), h.end());
        const uint64_t indexEnd = ObbHeader::kSize + shells.size() * ObbContextIndexItem::kSize;
        // Rounds up to the first page after the index: with pages of 1024 bytes and an index
        // ending at 1500, (1500 + 1023) / 1024 gives page 2, which is byte 2048.
        uint64_t page = (indexEnd + options.pageLength - 1) / options.pageLength;
        std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>> placed;
        for (const auto& [name, bytes] : shells) {
            // Tested before the cast below, which would silently cut a larger number down to 32
            // bits.
            if (page > 0xFFFFFFFFull) throw PackError("container", "too large for 32-bit page numbers");
            ObbContextIndexItem item;
            item.ContextName = name;
            item.ContextPageOffset = static_cast<uint32_t>(page);
            // The index item takes its hash from bytes 192 to 223 of the shell file, so a change
            // in the header's layout has to be followed here.
            std::copy(bytes.begin() + 192, bytes.begin() + 224, item.mSHAHash.begin());
            const auto raw = item.Encode();
            container.insert(container.end(), raw.begin(), raw.end());
            placed.emplace_back(page * options.pageLength, &bytes);
            // A bundle takes whole pages: 2500 bytes on pages of 1024 use 3, and the next bundle
            // starts after them.
            page += (bytes.size() + options.pageLength - 1) / options.pageLength;
        }
        for (const auto& [at, bytes] : placed) {
            // The offsets rise and were rounded up, so this fills the gap before the bundle with
            // zeros. Nothing is padded after the last one.
            container.resize(at, 0);
            container.insert(container.end(), bytes->begin(), bytes->end());
        }
    }

    // Written beside their places first and moved in once all of it is on disk: a failed write
    // leaves the last build whole.
    std::error_code ec;
    // The calls with an error code do not throw, which leaves the wording of the failure to this
    // function.
    if (fs::exists(out, ec) && !fs::is_directory(out, ec))
        throw Engine::IOError("the output folder " + out.string() + " is a file: give a folder with -o");
    fs::create_directories(out, ec);
    if (ec) throw Engine::IOError("cannot create the output folder " + out.string() + ": " + ec.message());
    // What a killed run left beside the output goes first.
    const auto dropLeftovers = [&](const fs::path& folder, const std::string& prefix) {
        // The prefix stops short of the process id, so it matches what earlier runs left. A folder
        // that cannot be opened gives an empty loop.
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().filename().string().starts_with(prefix)) fs::remove_all(entry.path(), ec);
    };
    dropLeftovers(out, ".velmora-pack-");
    // The file names may contain sub-folders, so the target's own parent is searched rather than
    // the output folder.
    for (const auto& name : {options.containerName, options.packageName})
        if (!name.empty()) dropLeftovers((out / name).parent_path(), (out / name).filename().string() + ".part-");
    // Staging lies inside the output folder and part files lie beside their targets. That keeps
    // them on one file system, where a rename moves them without copying.
    const fs::path staging = out / (".velmora-pack-" + std::to_string(::getpid()));
    const auto partOf = [](const fs::path& path) { return fs::path(path.string() + ".part-" + std::to_string(::getpid())); };
    std::vector<fs::path> parts;  // written in place of their targets, removed on failure
    try {
        for (const auto& [name, bytes] : shells) {
            WriteOut(staging / "GameRes" / (name + ".abws"), bytes);
            // The manifest's "GameRes" is one of the shells, so it is in this list and in the
            // count the command prints.
            result.bundles.push_back(name);
        }
        WriteOut(staging / "ResVersion.json", ToBytes(record));
        // The engine's own data (built-in scenes): the folder profile reads it from the output folder.
        for (const auto& [rel, bytes] : binFiles) WriteOut(staging / "bin" / rel, bytes);
        if (!resources.empty()) WriteOut(staging / "bin" / "resources.abws", resources);
        if (!options.containerName.empty()) {
            // The path is noted before the write, so that a half-written file is removed on
            // failure.
            parts.push_back(partOf(out / options.containerName));
            WriteOut(parts.back(), container);
        }
        if (!options.packageName.empty()) {
            std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
            for (const auto& [name, bytes] : shells) entries.emplace_back("assets/GameRes/" + name + ".abws", bytes);
            entries.emplace_back("assets/ResVersion.json", ToBytes(record));
            for (const auto& [rel, bytes] : binFiles) entries.emplace_back("assets/bin/" + rel.generic_string(), bytes);
            if (!resources.empty()) entries.emplace_back("assets/bin/resources.abws", resources);
            // Orders the entries by their name in the package, whatever group they came from.
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            parts.push_back(partOf(out / options.packageName));
            // WriteOut makes missing folders for the other files; the zip writer is handed just a
            // path, so the folder is made here.
            fs::create_directories(parts.back().parent_path());
            ZipWriter zip(parts.back().string());
            for (const auto& [name, bytes] : entries) zip.Add(name, bytes);
            // The archive is finished and goes out of scope before the part file is renamed.
            zip.Finish();
        }
        for (const char* item : {"GameRes", "bin"}) {
            // A rename cannot replace a folder that has content, so the old one goes first. It
            // goes even when nothing was staged, which clears a bin/ the source no longer
            // provides.
            fs::remove_all(out / item);
            if (fs::exists(staging / item)) fs::rename(staging / item, out / item);
        }
        // The version record moves in after the bundles it describes. Renaming a file replaces the
        // old one, so no removal is needed.
        fs::rename(staging / "ResVersion.json", out / "ResVersion.json");
        // Parts were added container first and package second, and either may be missing. The
        // running index relies on the renames keeping that order.
        std::size_t next = 0;
        if (!options.containerName.empty()) fs::rename(parts[next++], out / options.containerName);
        if (!options.packageName.empty()) fs::rename(parts[next++], out / options.packageName);
        parts.clear();
        fs::remove_all(staging);
    } catch (const fs::filesystem_error& e) {
        // The cleanup ignores its own errors through the error code, so the failure that led here
        // is the one reported.
        fs::remove_all(staging, ec);
        for (const auto& part : parts) fs::remove(part, ec);
        throw Engine::IOError("cannot write the output folder " + out.string() + ": " + e.code().message() + " (" + e.path1().string() + ")");
    } catch (...) {
        // Other exceptions, such as the IOError from WriteOut, get the same cleanup and pass on
        // unchanged.
        fs::remove_all(staging, ec);
        for (const auto& part : parts) fs::remove(part, ec);
        throw;
    }
    return result;
}

}  // namespace VelmoraPack
