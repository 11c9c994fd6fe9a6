// Layer names: the built-in ones, names a game adds, masks, and scenes that give layers by name.
#include <gtest/gtest.h>

#include "engine/bundle/scene_description.h"
#include "engine/core/errors.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

using namespace Engine;

namespace {

// Layer names live in engine-wide state, so a reset on both sides keeps a name added by one test
// out of the next.
class LayerNames : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }
};

TEST_F(LayerNames, BuiltInAndGameNamesMapBothWaysAndMakeMasks) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(Layers::LayerToName(5), "UI");
    // A lookup of an unknown name answers -1, while GetMask throws for one, as checked further
    // down.
    EXPECT_EQ(Layers::NameToLayer("Map"), -1);
    EXPECT_EQ(Layers::NameToLayer(""), -1) << "unnamed layers are no match for an empty name";
    Layers::SetLayerName(8, "Map");
    EXPECT_EQ(Layers::NameToLayer("Map"), 8);
    // One bit per layer number: layers 5 and 8 give 32 + 256 = 288.
    EXPECT_EQ(Layers::GetMask({"UI", "Map"}), (1 << 5) | (1 << 8));
    Layers::SetLayerName(8, "World");  // renaming frees the old name
    EXPECT_EQ(Layers::NameToLayer("Map"), -1);
    EXPECT_THROW(Layers::GetMask({"Map"}), ArgumentError);
    EXPECT_THROW(Layers::SetLayerName(5, "Menus"), ArgumentError) << "built-in";
    // Layer 8 holds "World" at this point, and a name may belong to one layer only.
    EXPECT_THROW(Layers::SetLayerName(9, "World"), ArgumentError) << "taken";
    EXPECT_THROW(Layers::SetLayerName(9, ""), ArgumentError);
    // Layers run from 0 to 31, one for each bit of a 32-bit mask.
    EXPECT_THROW(Layers::SetLayerName(32, "Far"), ArgumentOutOfRangeError);
    EXPECT_EQ(Layers::LayerToName(-1), "");
    Runtime::Reset();
    EXPECT_EQ(Layers::NameToLayer("World"), -1) << "a reset keeps the built-in names only";
}

TEST_F(LayerNames, ScenesGiveLayersByNumberOrName) {
    // The name has to be registered before the scene is built, or "Map" would be refused like
    // "Nowhere" below.
    Layers::SetLayerName(9, "Map");
    SceneAsset("S", R"({"objects": [{"name": "Hud", "layer": "UI"}, {"name": "Ground", "layer": "Map"}, {"name": "Fx", "layer": 3}]})")
        .BuildInto(SceneManager::GetActiveScene());
    EXPECT_EQ(SceneObject::Find("Hud")->Layer(), 5);
    EXPECT_EQ(SceneObject::Find("Ground")->Layer(), 9);
    EXPECT_EQ(SceneObject::Find("Fx")->Layer(), 3);
    struct Bad {
        const char* layer;
        const char* message;
    };
    for (const Bad& b : {Bad{"\"Nowhere\"", "unknown layer \"Nowhere\""}, Bad{"32", "from 0 to 31 or a layer name"},
                         Bad{"1.5", "from 0 to 31 or a layer name"}}) {
        try {
            // The layer text is pasted in as raw JSON, so a name brings its own quotes and 32 or
            // 1.5 stays a number.
            SceneAsset("Bad", std::string(R"({"objects": [{"name": "X", "layer": )") + b.layer + "}]}").BuildInto(SceneManager::GetActiveScene());
            // Reached only when nothing was thrown; an exception of another type leaves the try
            // block and fails the test as well.
            ADD_FAILURE() << "accepted " << b.layer;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
