/*
 * Builds small bundles in memory, writes them to a temporary directory and opens them again
 * through AssetBundle, by blocking calls, polled requests and package paths. SampleBundle supplies
 * the good bytes, and the fixture buries them inside a larger host file, so most opens need the
 * offset 300. A log listener gathers error messages, which lets tests check both that a failure is
 * reported and how often. Damage cases patch single bytes at positions that follow from the header
 * and entry layout, so a change of the format must be carried over to those numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "tests/support/temp_dir.h"

using namespace Engine;
using VelmoraTest::TempDir;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Encodes a uniform image, four channels per pixel, through the stb writer. The callback may be
// handed the file in pieces, so it appends to the vector passed as context instead of assigning.
std::vector<uint8_t> Png(int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 200);
    std::vector<uint8_t> out;
    stbi_write_png_to_func([](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

// Four assets under three names: "icon" is both a texture and a sprite, which works because an
// asset is identified by name and type together. The sprite and the material refer to the texture
// by name. The damage cases depend on these names and their lengths.
std::vector<uint8_t> SampleBundle() {
    BundleWriter w;
    w.Add("Readme.txt", TextAsset::kTypeTag, Bytes(std::string(5000, 'r')));  // compresses
    w.Add("icon", Texture2D::kTypeTag, Png(4, 2));
    w.Add("icon", Sprite::kTypeTag, Bytes(R"({"texture":"icon","rect":[0,0,2,2],"pivot":[0,1]})"));
    w.Add("Glow", Material::kTypeTag, Bytes(R"({"shader":"UI/Glow","keywords":["SOFT"],"renderQueue":3000,"properties":{"_Power":2,"_Color":[1,0,0,1],"_MainTex":"icon"}})"));
    return w.Build();
}

// Polls like a frame loop would; no blocking wait on the main thread.
template <typename Request>
void PollUntilDone(Request& request) {
    // Up to 5000 sleeps of 1 ms bound the wait to roughly five seconds or a little more, so a
    // request that never finishes fails the test instead of hanging it.
    for (int i = 0; i < 5000 && !request.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(request.IsDone());
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetConsoleOutput(false);
        // The listener captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        token = Debug::AddLogListener([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Error) errors.push_back(m);
        });
        // The bundle sits 300 bytes into a larger file, as inside a container.
        auto bytes = std::vector<uint8_t>(300, 0xEE);
        auto bundle = SampleBundle();
        bytes.insert(bytes.end(), bundle.begin(), bundle.end());
        // Filler behind the bundle as well: the file's end is not the bundle's end, so the size
        // must come from the bundle itself.
        bytes.resize(bytes.size() + 64, 0xEE);
        VelmoraTest::WriteBytes(dir / "host.bin", bytes);
    }
    void TearDown() override { Debug::RemoveLogListener(token); }
    TempDir dir;
    std::vector<std::string> errors;
    int token = 0;
};

TEST_F(BundleTest, OpensAtAnOffsetAndLoadsByNameAndType) {
    auto bundle = AssetBundle::LoadFromFile(dir / "host.bin", 300);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetName(), "host");
    // The table of contents is sorted by name, with capitals before small letters, and "icon" is
    // listed once although two assets carry it.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Glow", "Readme.txt", "icon"}));
    // Entry 1 in that order is Readme.txt, whose 5000 equal letters are worth compressing.
    EXPECT_TRUE(bundle->GetToc().entries[1].flags & kBundleAssetFlagLz4);
    // Lookup ignores case; the second load with the exact spelling must return the same object.
    auto text = bundle->LoadAsset<TextAsset>("readme.TXT");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), std::string(5000, 'r'));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Readme.txt"), text);  // one object per asset
    EXPECT_FALSE(bundle->LoadAsset<Sprite>("Readme.txt"));        // no such type under that name

    auto sprite = bundle->LoadAsset<Sprite>("icon");
    ASSERT_TRUE(sprite);
    // The sprite's texture is the bundle's cached object, not a second decoded copy.
    EXPECT_EQ(sprite->GetTexture(), bundle->LoadAsset<Texture2D>("icon"));
    EXPECT_EQ(sprite->GetTexture()->Width(), 4);
    EXPECT_FLOAT_EQ(sprite->Rect().width, 2);
    EXPECT_FLOAT_EQ(sprite->PivotY(), 1);
    auto material = bundle->LoadAsset<Material>("Glow");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->ShaderName(), "UI/Glow");
    EXPECT_EQ(material->RenderQueue(), 3000);
    EXPECT_EQ(std::get<std::string>(material->Properties().at("_MainTex")), "icon");
    // Four assets although there are three names: loading everything counts each name and type
    // pair.
    EXPECT_EQ(bundle->LoadAllAssets().size(), 4u);
    EXPECT_EQ(bundle->LoadAllAssets(Texture2D::kTypeTag).size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BundleTest, AsynchronousOpenAndLoadsArePolled) {
    auto open = AssetBundle::LoadFromFileAsync(dir / "host.bin", 300);
    PollUntilDone(*open);
    EXPECT_FLOAT_EQ(open->Progress(), 1.0f);
    auto bundle = open->GetAssetBundle();
    ASSERT_TRUE(bundle);
    // The type tag picks the sprite; the name alone would fit the texture too.
    auto load = bundle->LoadAssetAsync("icon", Sprite::kTypeTag);
    PollUntilDone(*load);
    EXPECT_EQ(load->GetAsset()->GetTypeName(), "Sprite");
    auto all = bundle->LoadAllAssetsAsync();
    // Complete finishes the request on the spot, so the results can be read without polling.
    all->Complete();  // a synchronous caller overtaking the request
    EXPECT_EQ(all->GetAllAssets().size(), 4u);
    auto missing = bundle->LoadAssetAsync("nothing");
    // A name the bundle lacks leaves nothing to wait for: the request is done from the start and
    // holds no asset.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->GetAsset());
}

TEST_F(BundleTest, UnloadReleasesAndUnusedAssetsAreFreed) {
    auto bundle = AssetBundle::LoadFromFile(dir / "host.bin", 300);
    auto text = bundle->LoadAsset<TextAsset>("Readme.txt");
    bundle->LoadAsset<Sprite>("icon");  // held by nobody but the bundle (and its texture by it)
    // The two are the sprite and the texture it holds. The text survives because the local pointer
    // still uses it, which the next line confirms by getting the same object back.
    EXPECT_EQ(AssetBundle::UnloadUnusedAssets(), 2u);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Readme.txt"), text);
    // Unloading with true also empties assets that callers still hold: the text object stays valid
    // to call but has lost its bytes.
    bundle->Unload(true);
    EXPECT_TRUE(text->IsUnloaded());
    EXPECT_TRUE(text->Bytes().empty());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_FALSE(bundle->LoadAsset("Readme.txt"));
}

TEST_F(BundleTest, PackagePathsGoThroughTheResolver) {
    AssetBundle::SetPackageResolver([this](const std::string& package, const std::string& entry) -> std::optional<FileWindow> {
        if (package != "/pkg.apk" || entry != "assets/GameRes/ui.abws") return std::nullopt;
        // The window starts at byte 200 and the caller asks for offset 100 within it, which lands
        // on the bundle at byte 300. Its length, 100 plus the bundle's size, ends exactly where
        // the bundle does.
        return FileWindow{dir / "host.bin", 200, 100 + static_cast<int64_t>(SampleBundle().size())};
    });
    auto bundle = AssetBundle::LoadFromFile("jar:file:///pkg.apk!/assets/GameRes/ui.abws", 100);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetName(), "ui");
    EXPECT_TRUE(bundle->LoadAsset<Material>("Glow"));
    // The resolver answers nullopt for this entry, so the load yields no bundle.
    EXPECT_FALSE(AssetBundle::LoadFromFile("jar:file:///pkg.apk!/assets/GameRes/other.abws"));
    // The window ends before the bundle does: refused, not read past.
    AssetBundle::SetPackageResolver([this](const std::string&, const std::string&) -> std::optional<FileWindow> {
        return FileWindow{dir / "host.bin", 300, 100};
    });
    EXPECT_FALSE(AssetBundle::LoadFromFile("jar:file:///pkg.apk!/assets/x.abws"));
    // The resolver is shared by all bundles and captures this fixture, so it must not outlive the
    // test.
    AssetBundle::SetPackageResolver(nullptr);
}

// Each case damages a fresh copy of a good bundle and expects one logged error naming the reason.
// An exact count catches both silent failures and doubled reports.
TEST_F(BundleTest, DamagedBundlesFailWithAReason) {
    const auto good = SampleBundle();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"magic", [](auto& b) { b[0] = 'X'; }, "bad magic"},
        {"version", [](auto& b) { b[4] = 9; }, "unsupported bundle version"},
        {"truncated", [](auto& b) { b.resize(b.size() - 1); }, "larger than its file"},
        {"header only", [](auto& b) { b.resize(20); }, "header truncated"},
        {"toc size", [](auto& b) { b[14] = 0xFF; b[15] = 0x7F; }, "exceeds"},
        {"asset count", [](auto& b) { b[8] = 0xFF; b[9] = 0xFF; }, "asset count"},
        // First entry ("Glow", name length 4): its offset field follows name, tag and flags.
        {"offset", [](auto& b) { b[32 + 2 + 4 + 8 + 7] = 0x10; }, "outside the bundle"},
        // The first entry renamed and retyped as the third ("icon", a texture): a repeat out of order.
        {"repeat", [](auto& b) { std::copy(b.begin() + 116, b.begin() + 124, b.begin() + 34); }, "asset icon of type TEX2 appears twice"},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.edit(bytes);
        VelmoraTest::WriteBytes(dir / "bad.abws", bytes);
        // Cleared after the write and before the open, so the count below belongs to this case
        // alone.
        errors.clear();
        EXPECT_FALSE(AssetBundle::LoadFromFile(dir / "bad.abws")) << c.what;
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << c.what << ": " << errors[0];
    }
    auto request = AssetBundle::LoadFromFileAsync(dir / "missing.abws");
    PollUntilDone(*request);
    EXPECT_FALSE(request->GetAssetBundle());
    // A failed asynchronous open tells its reason through the request as well, naming the file.
    EXPECT_NE(request->Error().find("missing.abws"), std::string::npos);

    // A corrupt compressed body fails that asset only.
    BundleWriter w;
    w.Add("a", TextAsset::kTypeTag, Bytes(std::string(4000, 'a')));
    auto lz = w.Build();
    // With one entry and a one-letter name the table ends at 32 + 2 + 1 + 32 = 67, where the body
    // begins. The header and the table stay intact, so opening still succeeds.
    lz[32 + 2 + 1 + 32] = 0xFF;  // the body's first token now asks for bytes that are not there
    VelmoraTest::WriteBytes(dir / "lz.abws", lz);
    auto bundle = AssetBundle::LoadFromFile(dir / "lz.abws");
    ASSERT_TRUE(bundle);
    errors.clear();
    EXPECT_FALSE(bundle->LoadAsset("a"));
    EXPECT_EQ(errors.size(), 1u);
}

// Guards against worker-made assets taking instance ids in worker order (runs would differ) and
// against their failures being logged from a worker (out of the frame's order).
TEST_F(BundleTest, AssetsDecodedOnWorkersAreNumberedAndReportedOnTheMainThread) {
    BundleWriter w;
    for (const char* name : {"a", "b", "c"}) w.Add(name, TextAsset::kTypeTag, Bytes(std::string(3000, name[0])));
    auto broken = Png(2, 2);
    // Half a PNG: the entry itself is valid, so the bundle opens and only the decoding of this
    // asset fails.
    broken.resize(broken.size() / 2);
    w.Add("broken", Texture2D::kTypeTag, broken);
    VelmoraTest::WriteBytes(dir / "texts.abws", w.Build());
    auto bundle = AssetBundle::LoadFromFile(dir / "texts.abws");
    ASSERT_TRUE(bundle);
    auto load = bundle->LoadAllAssetsAsync();
    WorkerPool::WaitIdle();  // read and decoded by now
    // The broken image has been decoded by now, yet its failure must stay unreported until the
    // main thread asks.
    EXPECT_TRUE(errors.empty());
    // Takes an instance id after the workers are finished. Had they numbered the assets
    // themselves, those ids would be lower than this one.
    TextAsset later("made after the decoding", {});
    ASSERT_TRUE(load->IsDone());  // the main thread takes the assets over here
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Failed to load asset broken from bundle texts"), std::string::npos) << errors[0];
    const auto& assets = load->GetAllAssets();
    // The broken asset is left out, not kept as a null, so "c" sits at index 2.
    ASSERT_EQ(assets.size(), 3u);
    uint32_t previous = later.GetInstanceID();
    for (const auto& asset : assets) {
        EXPECT_GT(asset->GetInstanceID(), previous) << asset->GetName();
        previous = asset->GetInstanceID();
    }
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("b"), assets[1]);  // cached: one object per asset
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(assets[2])->Text(), std::string(3000, 'c'));
}

TEST(BundleWriterTest, DeterministicAndRefusesRepeats) {
    BundleWriter a, b;
    a.Add("z", TextAsset::kTypeTag, Bytes("1"));
    a.Add("a", TextAsset::kTypeTag, Bytes("2"));
    b.Add("a", TextAsset::kTypeTag, Bytes("2"));
    b.Add("z", TextAsset::kTypeTag, Bytes("1"));
    // The order of adding must not reach the output: both writers hold the same two assets and
    // must give identical bytes.
    EXPECT_EQ(a.Build(), b.Build());
    EXPECT_THROW(a.Add("a", TextAsset::kTypeTag, Bytes("3")), ArgumentError);
    EXPECT_THROW(a.Add("", TextAsset::kTypeTag, Bytes("3")), ArgumentError);
    a.Add("a", Font::kTypeTag, Bytes("3"));  // same name, other type
    // "z" and "a" as text plus "a" as font; the two refused calls added nothing.
    EXPECT_EQ(a.Count(), 3u);
}

}  // namespace
