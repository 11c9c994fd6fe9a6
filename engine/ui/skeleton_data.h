#pragma once
// A 2-D skeleton for skinned UI graphics: bones (a tree in setup pose), a mesh whose vertices
// are bound to up to four bones with weights, and looped pose animations. Read from JSON text
// (docs/ui-materials.md, "Skeletal-animation UI"):
//
//   {"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 0, "y": 20,
//               "rotation": 0, "scaleX": 1, "scaleY": 1}],
//    "vertices": [[x, y, u, v, bone, weight, ...], ...],   // setup pose, skeleton space
//    "triangles": [0, 1, 2, ...],
//    "animations": {"wave": {"duration": 1, "bones": {"arm": {
//        "rotate": [[t, degrees], ...], "translate": [[t, x, y], ...], "scale": [[t, sx, sy], ...]}}}}}
//
// Animated rotations and translations add to the setup pose, scales multiply it; keys blend
// linearly and hold before the first and after the last.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace Engine {

// A 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Affine2D TRS(float x, float y, float degrees, float sx, float sy);
    Affine2D operator*(const Affine2D& o) const;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2D Inverse() const;
};

struct SkeletonBone {
    std::string name;
    int parent = -1;  // before this bone in the list
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkeletonVertex {
    Vector2 position, uv;
    std::vector<std::pair<int, float>> weights;  // bone, weight (they sum to 1)
};

struct SkeletonTimeline {
    std::vector<std::array<float, 2>> rotate;     // t, degrees
    std::vector<std::array<float, 3>> translate;  // t, x, y
    std::vector<std::array<float, 3>> scale;      // t, sx, sy
};

struct SkeletonAnimation {
    float duration = 0;
    std::map<int, SkeletonTimeline> bones;  // by bone index
};

class SkeletonData {
public:
    static constexpr size_t kMaxBones = 256, kMaxWeights = 4;
    // Throws FormatError naming `name` and what is wrong.
    static SkeletonData Parse(std::string_view json, const std::string& name);

    const std::vector<SkeletonBone>& Bones() const { return m_bones; }
    const std::vector<SkeletonVertex>& Vertices() const { return m_vertices; }
    const std::vector<int>& Triangles() const { return m_triangles; }
    const std::map<std::string, SkeletonAnimation>& Animations() const { return m_animations; }
    const SkeletonAnimation* FindAnimation(const std::string& name) const;
    int FindBone(const std::string& name) const;

    // Bone world transforms (skeleton space) of the setup pose, or of `animation` at `time`.
    std::vector<Affine2D> Pose(const SkeletonAnimation* animation, float time) const;
    // The mesh's vertices posed by `world` (from Pose).
    void Skin(const std::vector<Affine2D>& world, std::vector<Vector2>& out) const;

private:
    std::vector<SkeletonBone> m_bones;
    std::vector<SkeletonVertex> m_vertices;
    std::vector<int> m_triangles;
    std::map<std::string, SkeletonAnimation> m_animations;
    std::vector<Affine2D> m_inverseSetup;
};

}  // namespace Engine
