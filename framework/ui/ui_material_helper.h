#pragma once
// UI materials with switchable features. A UIMaterialHelper on an element swaps the element's
// material for a copy of the shared UI material "StandardCommonUI" (bundle "ui/materials") with
// greyscale, depth writing (each vertex carries the element's depth in uv2) and colour grading
// (brightness, contrast, saturation) switched by its mode. The copies are cached and shared by
// base material, render queue and mode slot, so elements that ask alike batch together. A
// UIMaterialHelperEx at the root of a subtree puts helpers on its drawables and drives them all.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace GameFramework::AssetSystem {
class AssetVisitorBase;
}

namespace Engine {
class Canvas;
class Transform;
}  // namespace Engine

namespace Game::UISystem {

enum UIMaterialMode : uint8_t { NONE = 0, MODE_GRAYSCALE = 1, MODE_ZWRITE = 2, MODE_COLOR = 4, MODE_ALL = 7 };

// The cache slot of a mode: 0 for NONE, otherwise the last of MODE_GRAYSCALE (1), MODE_ZWRITE (2),
// MODE_COLOR (3), MODE_ALL (4) whose flags the mode all has.
int MaterialSlotOf(uint8_t mode);

class UIMaterialHelper : public Engine::Behaviour, public Engine::IMaterialModifier, public Engine::IMeshModifier {
    VELMORA_TYPE(UIMaterialHelper, Engine::Behaviour)
public:
    static constexpr const char* kMaterialName = "StandardCommonUI";
    static constexpr const char* kMaterialBundle = "ui/materials";
    static constexpr size_t kSlots = 5;

    int customZDepth = 0;
    uint8_t mMode = NONE;
    int mCustomRenderQueue = 3000;
    float COLOR_MODE_Brightness = 1, COLOR_MODE_Contrast = 1, COLOR_MODE_Saturation = 1;
    Engine::Ref<Engine::Canvas> mCanvas;
    bool canvasInit = false;

    // Base material instance id -> render queue -> the five slots (shared by every helper).
    using Slots = std::array<std::shared_ptr<Engine::Material>, kSlots>;
    static std::map<uint32_t, std::map<int, Slots>>& mMultiMaterialsDic();
    // Holds "StandardCommonUI" loaded once it was asked for.
    static std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase>& standardMaterialVisitor();
    // How many materials the cache has made since the last clear (the cache's bound in use).
    static int CreatedMaterialCount();
    // Drops the cache and the shared material (tests, a reset of the UI).
    static void ClearCache();

    void SetGrayModel(bool _mode, bool _setAllChildren = false);
    void SetColorModel(bool _mode, float brightness = 1, float contrast = 1, float saturation = 1);
    // Stored only while MODE_COLOR is set; they show at the next material refresh.
    void SetBrightness(float v);
    void SetContrast(float v);
    void SetSaturation(float v);
    void SetRenderQueue(int q);
    // Turns on depth writing. The depth written is customZDepth; `depth` is not stored.
    void SetZDepth(int depth);
    // Makes the toolkit ask for the element's material again.
    void RefreshMaterial();

    Engine::Material* GetModifiedMaterial(Engine::Material* baseMaterial) override;
    void ModifyMesh(Engine::VertexHelper& vh) override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Engine::Graphic* GetGraphic() const;
    Slots& SlotsFor(const Engine::Material& own);
    // The extra channel: every vertex of a canvas carries uv2, so this only notes the canvas.
    void EnableDepthChannel();
    std::shared_ptr<Engine::Material> m_maskVariant;
    // The cache entry last used (map nodes stay put until the cache is cleared).
    Slots* m_slots = nullptr;
    uint32_t m_slotsBase = 0;
    int m_slotsQueue = 0;
    uint32_t m_slotsGeneration = 0;
    mutable Engine::Ref<Engine::Graphic> m_graphic;
    // The colour values last written, into which material at which revision: unchanged since, they
    // need no writing again.
    const Engine::Material* m_written = nullptr;
    uint32_t m_writtenRevision = 0;
    std::array<float, 3> m_writtenValues{};
};

class UIMaterialHelperEx : public Engine::Behaviour {
    VELMORA_TYPE(UIMaterialHelperEx, Engine::Behaviour)
public:
    int customZDepth = 0;
    uint8_t mMode = NONE;
    int mCustomRenderQueue = 3000;
    float COLOR_MODE_Brightness = 1, COLOR_MODE_Contrast = 1, COLOR_MODE_Saturation = 1;
    std::vector<Engine::Ref<UIMaterialHelper>> mCustomHelper;

    // The group on `root`, added (with customZDepth = baseZWrite) when missing.
    static UIMaterialHelperEx* Get(Engine::SceneObject* root, int baseZWrite = 0);
    // The group on `t` or its nearest ancestor; null when there is none.
    static UIMaterialHelperEx* FindFor(Engine::Transform* t);

    void Init();
    void Reset();
    // Every node of the subtree under `parent` (itself included; null: this object) with a
    // drawable and no mask gets a helper with the group's depth, queue and colour values.
    void SetChild(Engine::Transform* parent = nullptr);
    void OnLoadSceneObjectOnUI(Engine::Transform* trans);

    void RefreshMaterial();
    void SetGrayMode(bool _mode, bool _setAllChildren = false);
    void SetZDepth(int depth);
    void SetBrightness(float v);
    void SetContrast(float v);
    void SetSaturation(float v);
    void SetModel(uint8_t mode);
    void SetColorMode(bool _mode, float brightness = 1, float contrast = 1, float saturation = 1);

    void OnEnable() override { Init(); }
    void OnDisable() override { mCustomHelper.clear(); }

private:
    template <typename F>
    void ForEach(F&& f) {
        for (auto& h : mCustomHelper)
            if (UIMaterialHelper* helper = h.Get()) f(*helper);
    }
};

// Hands subtrees that script views load to the group they join (called by the UI bindings).
void InstallUIMaterialSeam();

}  // namespace Game::UISystem
