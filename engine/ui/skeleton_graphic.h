#pragma once
// The UI graphic of skeletal animation: a skinned 2-D mesh posed by the bones of a skeleton asset
// (a text asset in the skeleton JSON format, engine/ui/skeleton_data.h) and playing one of its
// animations, looped or once, on the game clock. It draws like any graphic: colour, material
// (its material modifiers and masks apply), texture, in canvas units around its pivot.
#include <memory>
#include <optional>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/skeleton_data.h"

namespace Engine {

class SkeletonGraphic : public Graphic {
    VELMORA_TYPE(SkeletonGraphic, Graphic)
public:
    Ref<TextAsset> skeletonDataAsset;
    Ref<Texture2D> texture;
    std::string startingAnimation;
    bool startingLoop = true;
    float timeScale = 1;

    // Reads the skeleton (FormatError when it cannot be read; the graphic then draws nothing).
    void SetSkeletonData(const std::string& json, const std::string& name = "skeleton");
    void SetSkeletonDataAsset(std::shared_ptr<TextAsset> asset);
    void SetTexture(std::shared_ptr<Texture2D> value);
    const SkeletonData* Skeleton() const;
    // Plays `animation` from its start; an unknown name logs and keeps the setup pose.
    void SetAnimation(const std::string& animation, bool loop);
    const std::string& CurrentAnimation() const { return m_animation; }
    float AnimationTime() const { return m_time; }
    // The bone's position in the graphic's space in the current pose.
    Vector2 BonePosition(const std::string& bone) const;

    Texture2D* MainTexture() const override { return texture.Get(); }
    void Start() override;
    void Update() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    bool EnsureLoaded() const;
    mutable std::optional<SkeletonData> m_data;
    mutable const TextAsset* m_loadedFrom = nullptr;
    std::shared_ptr<TextAsset> m_heldAsset;
    std::shared_ptr<Texture2D> m_heldTexture;
    std::string m_animation;
    bool m_loop = true;
    float m_time = 0;
    mutable std::vector<Vector2> m_skinned;
};

}  // namespace Engine
