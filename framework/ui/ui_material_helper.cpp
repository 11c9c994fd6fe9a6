/*
 * Gives UI elements shared copies of one standard material, which differ in their gray,
 * depth-write and color settings, and lets a group component spread such settings over the
 * elements below it. Setters change fields on the element; the values reach a material when
 * GetModifiedMaterial next runs, which RefreshMaterial asks for by marking the graphic dirty. That
 * method picks a copy by the element's own material, its render queue and its mode, creates it on
 * first need, writes the color values and puts the element's mask state on top. The cache is
 * common to all elements, so a runtime reset empties it and raises a generation number that makes
 * each element look its slots up again.
 */
#include "framework/ui/ui_material_helper.h"

#include <functional>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mask.h"
#include "engine/ui/stencil_material.h"
#include "framework/assets/asset_manager.h"
#include "framework/ui/lua_ui_view.h"
#include "framework/ui/stencil_mask.h"

namespace Game::UISystem {

using Engine::Material;

// mMode is a byte, so it goes through a getter that widens it to int and a setter that keeps only
// the bits in MODE_ALL. Writing these members through the type system asks for no refresh.
VELMORA_DEFINE_TYPE(UIMaterialHelper, "Game.UISystem.UIMaterialHelper") {
    type.Field("customZDepth", &UIMaterialHelper::customZDepth)
        .Property("mMode", Engine::ValueKind::Int, [](const UIMaterialHelper& h) { return static_cast<int>(h.mMode); },
                  [](UIMaterialHelper& h, const Engine::Value& v) { h.mMode = static_cast<uint8_t>(v.AsInteger() & MODE_ALL); })
        .Field("mCustomRenderQueue", &UIMaterialHelper::mCustomRenderQueue)
        .Field("COLOR_MODE_Brightness", &UIMaterialHelper::COLOR_MODE_Brightness)
        .Field("COLOR_MODE_Contrast", &UIMaterialHelper::COLOR_MODE_Contrast)
        .Field("COLOR_MODE_Saturation", &UIMaterialHelper::COLOR_MODE_Saturation);
}

VELMORA_DEFINE_TYPE(UIMaterialHelperEx, "Game.UISystem.UIMaterialHelperEx") {
    type.Field("customZDepth", &UIMaterialHelperEx::customZDepth)
        .Property("mMode", Engine::ValueKind::Int, [](const UIMaterialHelperEx& h) { return static_cast<int>(h.mMode); },
                  [](UIMaterialHelperEx& h, const Engine::Value& v) { h.mMode = static_cast<uint8_t>(v.AsInteger() & MODE_ALL); })
        .Field("mCustomRenderQueue", &UIMaterialHelperEx::mCustomRenderQueue)
        .Field("COLOR_MODE_Brightness", &UIMaterialHelperEx::COLOR_MODE_Brightness)
        .Field("COLOR_MODE_Contrast", &UIMaterialHelperEx::COLOR_MODE_Contrast)
        .Field("COLOR_MODE_Saturation", &UIMaterialHelperEx::COLOR_MODE_Saturation);
}

namespace {

int g_created = 0;
// Elements keep raw pointers into the cache. Comparing the generation they remember with this one
// shows whether such a pointer dates from before a clear.
uint32_t g_generation = 1;  // bumped when the cache is cleared
const std::string kBrightness = "_Brightness", kSaturation = "_Saturation", kContrast = "_Contrast";

// The shared UI material, loaded synchronously through the asset manager and held from then on.
// Without it (a game that packs no "ui/materials") the copies start from the UI shader itself.
std::shared_ptr<Material> StandardMaterial() {
    // A reference to the static holder, so the assignment below lasts for later calls. If the
    // asset manager isn't initialized yet, the holder stays empty and the next call tries again.
    auto& visitor = UIMaterialHelper::standardMaterialVisitor();
    if (!visitor) {
        auto& assets = GameFramework::AssetSystem::AssetManager::GetInstance();
        if (assets.IsInit()) visitor = assets.GetObjectVisitor<Material>(UIMaterialHelper::kMaterialName, UIMaterialHelper::kMaterialBundle);
    }
    if (visitor)
        if (auto m = std::dynamic_pointer_cast<Material>(visitor->GetAsset())) return m;
    // Limits the message to one per process; ClearCache doesn't reset it, though the lookup itself
    // is repeated.
    static bool reported = false;
    if (!reported)
        Engine::Debug::LogError(std::string("UIMaterialHelper: no material \"") + UIMaterialHelper::kMaterialName + "\" in bundle \"" +
                                UIMaterialHelper::kMaterialBundle + "\"; using the shader \"Velk/UI/Common\"");
    reported = true;
    return Engine::DefaultMaterial("Velk/UI/Common");
}

void SetKeyword(Material& m, const char* keyword, bool on) {
    if (on) m.EnableKeyword(keyword);
    else m.DisableKeyword(keyword);
}

}  // namespace

// Goes through the whole table and keeps the last entry whose bits are all present. No bits give
// slot 0 and all bits give 4; grayscale with color but no depth write matches slot 1 first and
// ends at 3. The order of the table therefore decides which slot a combined mode takes.
int MaterialSlotOf(uint8_t mode) {
    static constexpr uint8_t kOrder[] = {MODE_GRAYSCALE, MODE_ZWRITE, MODE_COLOR, MODE_ALL};
    int slot = 0;
    for (int i = 0; i < 4; ++i)
        if ((mode & kOrder[i]) == kOrder[i]) slot = i + 1;
    return slot;
}

// Keyed by the instance ID of the element's own material, then by render queue. Map nodes don't
// move when others are inserted, so the pointers that SlotsFor remembers hold until the cache is
// cleared; a container that relocates its values would break them.
std::map<uint32_t, std::map<int, UIMaterialHelper::Slots>>& UIMaterialHelper::mMultiMaterialsDic() {
    static std::map<uint32_t, std::map<int, Slots>> dic;
    return dic;
}

std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase>& UIMaterialHelper::standardMaterialVisitor() {
    static std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase> visitor;
    return visitor;
}

int UIMaterialHelper::CreatedMaterialCount() { return g_created; }

// Raising the generation belongs to the clearing: without it elements would go on using pointers
// to slots that were just destroyed.
void UIMaterialHelper::ClearCache() {
    mMultiMaterialsDic().clear();
    standardMaterialVisitor().reset();
    g_created = 0;
    ++g_generation;
}

// Looked up again whenever the remembered graphic is gone. The result is null on an object without
// a graphic, so callers test it.
Engine::Graphic* UIMaterialHelper::GetGraphic() const {
    Engine::Graphic* g = m_graphic.Get();
    if (!g) m_graphic = g = GetSceneObject()->GetComponent<Engine::Graphic>();
    return g;
}

// Remembers the last slots found and so spares two map lookups per rebuild. The lookup is repeated
// when the cache was cleared, the element got another material or its queue changed.
UIMaterialHelper::Slots& UIMaterialHelper::SlotsFor(const Material& own) {
    if (!m_slots || m_slotsGeneration != g_generation || m_slotsBase != own.GetInstanceID() || m_slotsQueue != mCustomRenderQueue) {
        m_slots = &mMultiMaterialsDic()[own.GetInstanceID()][mCustomRenderQueue];
        m_slotsBase = own.GetInstanceID();
        m_slotsQueue = mCustomRenderQueue;
        // After a clear, a new material could lie at the address of the old one and pass for the
        // one already written. This must be tested before the next line overwrites the old
        // generation.
        if (m_slotsGeneration != g_generation) m_written = nullptr;  // its material may be gone
        m_slotsGeneration = g_generation;
    }
    return *m_slots;
}

void UIMaterialHelper::SetGrayModel(bool _mode, bool _setAllChildren) {
    if (_setAllChildren) {
        // Passing false makes each helper change only itself, which ends the recursion after one
        // level.
        for (UIMaterialHelper* h : GetSceneObject()->GetComponentsInChildren<UIMaterialHelper>(true)) h->SetGrayModel(_mode, false);
        return;
    }
    const uint8_t before = mMode;
    // Touches the gray bit alone, so depth write and color stay as they were; the refresh is
    // skipped if the bit already had the wanted value.
    mMode = static_cast<uint8_t>(_mode ? mMode | MODE_GRAYSCALE : mMode & ~MODE_GRAYSCALE);
    if (mMode != before) RefreshMaterial();
}

void UIMaterialHelper::SetColorModel(bool _mode, float brightness, float contrast, float saturation) {
    const bool on = (mMode & MODE_COLOR) != 0;
    // To change the values while the mode is on, use SetBrightness, SetContrast and SetSaturation.
    if (_mode == on) return;  // already so: nothing changes, the values included
    if (_mode) {
        mMode = static_cast<uint8_t>(mMode | MODE_COLOR);
        COLOR_MODE_Brightness = brightness, COLOR_MODE_Contrast = contrast, COLOR_MODE_Saturation = saturation;
    } else {
        mMode = static_cast<uint8_t>(mMode & ~MODE_COLOR);
        // Matches the 1 that GetModifiedMaterial writes for an element without color mode.
        COLOR_MODE_Brightness = COLOR_MODE_Contrast = COLOR_MODE_Saturation = 1;
    }
    RefreshMaterial();
}

// Ignored outside color mode. Like the two setters below, it only stores the value; it shows after
// the next material rebuild, for which the caller can use RefreshMaterial.
void UIMaterialHelper::SetBrightness(float v) {
    if (mMode & MODE_COLOR) COLOR_MODE_Brightness = v;
}
void UIMaterialHelper::SetContrast(float v) {
    if (mMode & MODE_COLOR) COLOR_MODE_Contrast = v;
}
void UIMaterialHelper::SetSaturation(float v) {
    if (mMode & MODE_COLOR) COLOR_MODE_Saturation = v;
}

// The queue is part of the cache key, so the element moves to another copy and those that share
// the present one keep their queue.
void UIMaterialHelper::SetRenderQueue(int q) {
    mCustomRenderQueue = q;
    RefreshMaterial();
}

void UIMaterialHelper::SetZDepth(int /*depth*/) {
    mMode = static_cast<uint8_t>(mMode | MODE_ZWRITE);
    EnableDepthChannel();
    RefreshMaterial();
    // The whole graphic is marked, not just its material, because the depth travels in the
    // vertices that ModifyMesh writes from customZDepth.
    if (Engine::Graphic* g = GetGraphic()) g->SetAllDirty();
}

void UIMaterialHelper::RefreshMaterial() {
    if (Engine::Graphic* g = GetGraphic()) g->SetMaterialDirty();
}

void UIMaterialHelper::EnableDepthChannel() {
    if (!mCanvas.Get()) {
        if (Engine::Graphic* g = GetGraphic()) mCanvas = g->GetCanvas();
        canvasInit = mCanvas.Get() != nullptr;
    }
}

void UIMaterialHelper::Start() {
    if (mMode & MODE_ZWRITE) EnableDepthChannel();
}

void UIMaterialHelper::OnEnable() {
    if (Engine::Graphic* g = GetGraphic()) g->SetAllDirty();
}

void UIMaterialHelper::OnDisable() {
    // Lets go of the mask variant; GetModifiedMaterial makes a new one when it next needs it.
    m_maskVariant.reset();
    if (Engine::Graphic* g = GetGraphic()) g->SetAllDirty();
}

// A canvas that turns up after a change of parent gets the channel too.
void UIMaterialHelper::Update() {
    if ((mMode & MODE_ZWRITE) && !mCanvas.Get()) EnableDepthChannel();
}

Material* UIMaterialHelper::GetModifiedMaterial(Material* baseMaterial) {
    if (!baseMaterial) return baseMaterial;
    Engine::Graphic* g = GetGraphic();
    // The element's own material names the cache entry; what arrives may be its mask variant.
    Material* own = g ? g->GetMaterial() : baseMaterial;
    Slots& slots = SlotsFor(*own);
    const int slot = MaterialSlotOf(mMode);
    // The first element to need a slot creates the copy, with keywords taken from its own mode.
    // Later elements with the same material, queue and slot take it as it is.
    if (!slots[static_cast<size_t>(slot)]) {
        auto m = StandardMaterial()->Clone(std::string(kMaterialName) + " (" + std::to_string(mMode) + ")");
        SetKeyword(*m, "GRAYSCALE_MODE", mMode & MODE_GRAYSCALE);
        SetKeyword(*m, "UI_ALPHACLIP", mMode & MODE_ZWRITE);
        m->SetFloat("_ZWrite", (mMode & MODE_ZWRITE) ? 1.0f : 0.0f);
        SetKeyword(*m, "COLOR_MODE", mMode & MODE_COLOR);
        m->SetRenderQueue(mCustomRenderQueue);
        slots[static_cast<size_t>(slot)] = std::move(m);
        ++g_created;
    }
    Material* result = slots[static_cast<size_t>(slot)].get();
    // Shared: the last element built shows its values on every element that shares it.
    const bool color = (mMode & MODE_COLOR) != 0;
    // The order is brightness, saturation, contrast, and the writes below index it that way.
    const std::array<float, 3> values{color ? COLOR_MODE_Brightness : 1.0f, color ? COLOR_MODE_Saturation : 1.0f,
                                      color ? COLOR_MODE_Contrast : 1.0f};
    // Written again if the copy is a different one, if something else changed it since, or if this
    // element's values changed. When A and B share a copy and B writes after A, the revision has
    // moved past the one A noted, so A's next rebuild writes A's values again.
    if (m_written != result || m_writtenRevision != result->Revision() || m_writtenValues != values) {
        result->SetFloat(kBrightness, values[0]);
        result->SetFloat(kSaturation, values[1]);
        result->SetFloat(kContrast, values[2]);
        m_written = result;
        // Read after the three writes, so that they don't count as a foreign change next time.
        m_writtenRevision = result->Revision();
        m_writtenValues = values;
    }

    // The element's own mask step, as the toolkit made it for the incoming material.
    m_maskVariant.reset();
    // An incoming material that isn't the element's own and has its stencil enabled carries the
    // mask. Its state is carried over to the shared copy through a variant, since setting it on
    // the copy itself would mask every element that shares it.
    if (baseMaterial != own && baseMaterial->Stencil().enabled && (!g || g->maskable)) {
        const Engine::StencilState& s = baseMaterial->Stencil();
        m_maskVariant = Engine::StencilMaterial::Add(result, s.reference, s.passOperation, s.comparison, Engine::kColorWriteAll,
                                                     s.readMask, s.writeMask);
        // The returned pointer is raw; m_maskVariant is what keeps the variant alive until the
        // next rebuild or disable.
        result = m_maskVariant.get();
    }
    // The count spares the component lookup on each element while no cleaner exists. The cleaner
    // comes last so that it receives the material with the mask state already applied.
    if (StencilCleaner::LiveCount() > 0)
        if (auto* cleaner = GetSceneObject()->GetComponent<StencilCleaner>(); cleaner && cleaner->IsActiveAndEnabled())
            result = cleaner->GetModifiedMaterial(result);
    return result;
}

// Puts the depth into the x of uv2 on each vertex and overwrites what was there: a customZDepth of
// 3 becomes (3, 0, 0, 0). An empty mesh is left untouched.
void UIMaterialHelper::ModifyMesh(Engine::VertexHelper& vh) {
    const Engine::Vector4 depth{static_cast<float>(customZDepth), 0, 0, 0};
    for (int i = 0; i < vh.CurrentVertCount(); ++i) {
        Engine::UIVertex v;
        vh.PopulateUIVertex(v, i);
        v.uv2 = depth;
        vh.SetUIVertex(v, i);
    }
}

UIMaterialHelperEx* UIMaterialHelperEx::Get(Engine::SceneObject* root, int baseZWrite) {
    if (!root) throw Engine::ArgumentNullError("root");
    // A group that already exists is returned unchanged, and baseZWrite then has no effect.
    if (auto* existing = root->GetComponent<UIMaterialHelperEx>()) return existing;
    auto* added = root->AddComponent<UIMaterialHelperEx>();
    added->customZDepth = baseZWrite;
    if (added->IsActiveAndEnabled()) added->Init();  // collected on enable, before the depth was set
    return added;
}

// The search starts at t itself and the nearest group wins; a null t gives null.
UIMaterialHelperEx* UIMaterialHelperEx::FindFor(Engine::Transform* t) {
    for (; t; t = t->Parent())
        if (auto* group = t->GetSceneObject()->GetComponent<UIMaterialHelperEx>()) return group;
    return nullptr;
}

// SetChild only appends, so without the clearing a second Init would list each element twice.
// Helper components added earlier stay on their objects.
void UIMaterialHelperEx::Init() {
    mCustomHelper.clear();
    SetChild();
}

void UIMaterialHelperEx::Reset() { Init(); }

// A null parent stands for the group's own transform. Existing helpers are reused but their values
// overwritten, and the mode is not among the values passed on. The walk doesn't stop at a nested
// group.
void UIMaterialHelperEx::SetChild(Engine::Transform* parent) {
    if (!parent) parent = GetTransform();
    // A std::function because the lambda has to call itself by name.
    std::function<void(Engine::Transform*)> visit = [&](Engine::Transform* t) {
        Engine::SceneObject* o = t->GetSceneObject();
        // An object with a Mask gets no helper, yet its children are still visited.
        if (o->GetComponent<Engine::Graphic>() && !o->GetComponent<Engine::Mask>()) {
            auto* h = o->GetComponent<UIMaterialHelper>();
            if (!h) h = o->AddComponent<UIMaterialHelper>();
            h->customZDepth = customZDepth;
            h->mCustomRenderQueue = mCustomRenderQueue;
            h->COLOR_MODE_Brightness = COLOR_MODE_Brightness;
            h->COLOR_MODE_Contrast = COLOR_MODE_Contrast;
            h->COLOR_MODE_Saturation = COLOR_MODE_Saturation;
            mCustomHelper.emplace_back(h);
        }
        for (int i = 0; i < t->ChildCount(); ++i) visit(t->GetChild(i));
    };
    visit(parent);
}

// Walks only the new subtree and adds to the list, so elements collected before keep their entries
// and values.
void UIMaterialHelperEx::OnLoadSceneObjectOnUI(Engine::Transform* trans) {
    if (trans) SetChild(trans);
}

void UIMaterialHelperEx::RefreshMaterial() {
    ForEach([](UIMaterialHelper& h) { h.RefreshMaterial(); });
}
// With _setAllChildren each listed helper hands the mode on to the helpers below it as well.
void UIMaterialHelperEx::SetGrayMode(bool _mode, bool _setAllChildren) {
    ForEach([&](UIMaterialHelper& h) { h.SetGrayModel(_mode, _setAllChildren); });
}
void UIMaterialHelperEx::SetZDepth(int depth) {
    ForEach([&](UIMaterialHelper& h) { h.SetZDepth(depth); });
}
void UIMaterialHelperEx::SetBrightness(float v) {
    ForEach([&](UIMaterialHelper& h) { h.SetBrightness(v); });
}
void UIMaterialHelperEx::SetContrast(float v) {
    ForEach([&](UIMaterialHelper& h) { h.SetContrast(v); });
}
void UIMaterialHelperEx::SetSaturation(float v) {
    ForEach([&](UIMaterialHelper& h) { h.SetSaturation(v); });
}
// Replaces the whole mode and asks for no refresh, so call RefreshMaterial afterwards for the
// change to show.
void UIMaterialHelperEx::SetModel(uint8_t mode) {
    ForEach([&](UIMaterialHelper& h) { h.mMode = static_cast<uint8_t>(mode & MODE_ALL); });
}
void UIMaterialHelperEx::SetColorMode(bool _mode, float brightness, float contrast, float saturation) {
    // Kept on the group too, so elements that SetChild collects later receive the same values.
    COLOR_MODE_Brightness = brightness, COLOR_MODE_Contrast = contrast, COLOR_MODE_Saturation = saturation;
    ForEach([&](UIMaterialHelper& h) {
        h.SetColorModel(_mode, brightness, contrast, saturation);
        // SetColorModel returns early when the mode is already as wanted; this asks for the
        // rebuild even then.
        h.RefreshMaterial();
    });
}

void InstallUIMaterialSeam() {
    // The cache holds materials of the scenes and bundles of one run.
    static const bool hooked = [] {
        // Runs inside a static initializer, so repeated installs still add just one hook.
        Engine::Runtime::AddResetHook([] { UIMaterialHelper::ClearCache(); });
        return true;
    }();
    (void)hooked;
    // Something loaded below a group is adopted by the nearest group at or above its parent;
    // without one, nothing happens.
    UIMaterialSeam::OnLoadSceneObjectOnUI = [](Engine::Transform* parent, Engine::Transform* instance) {
        if (UIMaterialHelperEx* group = UIMaterialHelperEx::FindFor(parent)) group->OnLoadSceneObjectOnUI(instance);
    };
}

}  // namespace Game::UISystem
