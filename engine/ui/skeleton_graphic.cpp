/*
 * Plays a skeleton animation as a UI mesh. The skeleton is parsed directly from text or lazily
 * from an asset through EnsureLoaded, which the other methods reach by way of Skeleton. Update
 * advances the clock and marks the vertices dirty; OnPopulateMesh then poses, skins and emits the
 * mesh.
 */
#include "engine/ui/skeleton_graphic.h"

#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace Engine {

VELMORA_DEFINE_TYPE(SkeletonGraphic, "Engine.UI.SkeletonGraphic") {
    type.Field("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset)
        .Field("texture", &SkeletonGraphic::texture)
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Field("timeScale", &SkeletonGraphic::timeScale);
}

void SkeletonGraphic::SetSkeletonData(const std::string& json, const std::string& name) {
    // Cleared before parsing, so when Parse throws the previous skeleton is not kept.
    m_data.reset();
    m_data = SkeletonData::Parse(json, name);
    m_loadedFrom = nullptr;
    SetVerticesDirty();
}

void SkeletonGraphic::SetSkeletonDataAsset(std::shared_ptr<TextAsset> asset) {
    // The raw pointer must be taken before the move empties `asset`; the held shared_ptr keeps the
    // object alive. Parsing waits for the next Skeleton call.
    skeletonDataAsset = asset.get();
    m_heldAsset = std::move(asset);
    m_data.reset();
    m_loadedFrom = nullptr;
    SetVerticesDirty();
}

void SkeletonGraphic::SetTexture(std::shared_ptr<Texture2D> value) {
    texture = value.get();
    m_heldTexture = std::move(value);
    // Only the texture changes; positions and uvs come from the skeleton, so the mesh can stay.
    SetMaterialDirty();
}

// A skeleton asset set from a template is read on first use; one that fails is reported once.
bool SkeletonGraphic::EnsureLoaded() const {
    const TextAsset* asset = skeletonDataAsset.Get();
    if (asset && asset != m_loadedFrom) {
        // Noted before parsing, so a failing asset is not parsed again on each frame. The
        // comparison is by address: new text in the same asset object is not noticed.
        m_loadedFrom = asset;
        m_data.reset();
        try {
            m_data = SkeletonData::Parse(asset->Text(), asset->GetName());
        } catch (const FormatError& e) {
            Debug::LogError(std::string("SkeletonGraphic: ") + e.what());
        }
    }
    return m_data.has_value();
}

// The pointer refers into m_data, so it must not be kept across a call that replaces the skeleton.
const SkeletonData* SkeletonGraphic::Skeleton() const { return EnsureLoaded() ? &*m_data : nullptr; }

void SkeletonGraphic::SetAnimation(const std::string& animation, bool loop) {
    m_time = 0;
    m_loop = loop;
    m_animation.clear();
    if (animation.empty()) return;
    const SkeletonData* s = Skeleton();
    if (!s || !s->FindAnimation(animation)) {
        Debug::LogError("SkeletonGraphic \"" + GetSceneObject()->GetName() + "\": no animation \"" + animation + "\"");
        return;
    }
    m_animation = animation;
    SetVerticesDirty();
}

void SkeletonGraphic::Start() {
    // An animation set by code before Start takes precedence over the starting one.
    if (m_animation.empty() && !startingAnimation.empty()) SetAnimation(startingAnimation, startingLoop);
}

void SkeletonGraphic::Update() {
    const SkeletonData* s = Skeleton();
    const SkeletonAnimation* a = s && !m_animation.empty() ? s->FindAnimation(m_animation) : nullptr;
    if (!a) return;
    m_time += Time::DeltaTime() * timeScale;
    // With a duration of 2, a time of 2.3 becomes 0.3 when looped and stays at 2 otherwise,
    // holding the end pose. A zero duration must skip fmod, which would return NaN.
    if (a->duration > 0) m_time = m_loop ? std::fmod(m_time, a->duration) : std::min(m_time, a->duration);
    else m_time = 0;
    SetVerticesDirty();
}

Vector2 SkeletonGraphic::BonePosition(const std::string& bone) const {
    const SkeletonData* s = Skeleton();
    const int i = s ? s->FindBone(bone) : -1;
    // A graphic without a loaded skeleton ends here too, since the index is then -1.
    if (i < 0) throw ArgumentError("no bone named '" + bone + "'");
    const auto world = s->Pose(s->FindAnimation(m_animation), m_time);
    // The bone's own origin, carried into skeleton space.
    return world[static_cast<size_t>(i)].Apply({0, 0});
}

void SkeletonGraphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const SkeletonData* s = Skeleton();
    if (!s) return;
    // An animation name that is not found gives null, which Pose treats as the setup pose.
    s->Skin(s->Pose(s->FindAnimation(m_animation), m_time), m_skinned);
    const Color32 c = color.ToColor32();
    const auto& verts = s->Vertices();
    for (size_t i = 0; i < verts.size(); ++i)
        vh.AddVert(UIVertex::Simple({m_skinned[i].x, m_skinned[i].y, 0}, c, verts[i].uv));
    // Vertices were added in skeleton order to a cleared helper, so the triangle indices apply
    // unchanged.
    const auto& t = s->Triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) vh.AddTriangle(t[i], t[i + 1], t[i + 2]);
}

}  // namespace Engine
