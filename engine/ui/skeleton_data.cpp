/*
 * Reads a skeleton from JSON, poses its bones and deforms its mesh. Parse checks bones, vertices,
 * triangles and animations in that order, since the later sections refer to earlier ones by index
 * or name, and ends by storing the inverse of each bone's setup transform. At run time Pose
 * samples the animation keys into one world transform per bone, and Skin combines those with the
 * stored inverses to place the vertices. Pose and Skin change nothing in the skeleton, so one
 * instance can serve many poses.
 */
#include "engine/ui/skeleton_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/math/mathf.h"

namespace Engine {

// Scales first, then rotates counter-clockwise (with y up), then moves. TRS(0, 20, 90, 1, 1) takes
// the point (1, 0) to (0, 21).
Affine2D Affine2D::TRS(float x, float y, float degrees, float sx, float sy) {
    const float r = degrees * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
}

// The right operand acts first: (p * o).Apply(v) equals p.Apply(o.Apply(v)). Pose and Skin both
// depend on this order.
Affine2D Affine2D::operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine2D Affine2D::Inverse() const {
    const float det = a * d - b * c;
    // A transform flattened by a zero scale has no inverse; the default-constructed result is the
    // identity, which avoids dividing by zero.
    if (std::fabs(det) < 1e-12f) return {};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone through the inverted matrix: for scale (2, 1) at x = 10, ia is 0.5
    // and the new tx is -5, so x = 10 maps back to 0.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& name, const std::string& what) { throw FormatError("skeleton \"" + name + "\": " + what); }

// Only a missing key yields the fallback; a key that is present with a wrong type, null included,
// is an error.
float Number(const Json& j, const char* key, float fallback, const std::string& name) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    if (!v.is_number()) Fail(name, std::string("\"") + key + "\" is not a number");
    const auto f = v.get<double>();
    if (!std::isfinite(f)) Fail(name, std::string("\"") + key + "\" is not finite");
    return static_cast<float>(f);
}

// N counts the time as well, so a rotate key has N = 2 and a translate or scale key N = 3.
template <size_t N>
std::vector<std::array<float, N>> Keys(const Json& j, const std::string& what, const std::string& name) {
    std::vector<std::array<float, N>> out;
    if (!j.is_array()) Fail(name, what + " is not a list of keys");
    for (const Json& k : j) {
        if (!k.is_array() || k.size() != N) Fail(name, what + " keys need " + std::to_string(N) + " numbers");
        std::array<float, N> key{};
        for (size_t i = 0; i < N; ++i) {
            if (!k[i].is_number() || !std::isfinite(k[i].get<double>())) Fail(name, what + " keys need " + std::to_string(N) + " numbers");
            key[i] = static_cast<float>(k[i].get<double>());
        }
        // Sample relies on ascending times. Equal times pass, and make the value jump at that
        // moment.
        if (!out.empty() && key[0] < out.back()[0]) Fail(name, what + " keys are not in time order");
        out.push_back(key);
    }
    return out;
}

// The value at time t of keys [t, v...]: linear between keys, held outside them.
template <size_t N>
std::array<float, N - 1> Sample(const std::vector<std::array<float, N>>& keys, float t, std::array<float, N - 1> none) {
    // The caller supplies the neutral value for a track without keys: 0 where the result is added,
    // 1 where it is multiplied.
    if (keys.empty()) return none;
    auto value = [](const std::array<float, N>& k) {
        std::array<float, N - 1> v{};
        for (size_t i = 1; i < N; ++i) v[i - 1] = k[i];
        return v;
    };
    if (t <= keys.front()[0]) return value(keys.front());
    // The first key at or after t ends the segment. With rotate keys [0, 0] and [2, 90], t = 0.5
    // gives f = 0.25 and 22.5 degrees.
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i][0]) {
            const auto& k0 = keys[i - 1];
            const auto& k1 = keys[i];
            const float span = k1[0] - k0[0], f = span > 0 ? (t - k0[0]) / span : 1.0f;
            std::array<float, N - 1> v{};
            for (size_t j = 1; j < N; ++j) v[j - 1] = k0[j] + (k1[j] - k0[j]) * f;
            return v;
        }
    return value(keys.back());
}

}  // namespace

// Builds the skeleton in a local object that is returned only at the end, so a failure anywhere
// leaves the caller with an exception and no half-read skeleton.
SkeletonData SkeletonData::Parse(std::string_view text, const std::string& name) {
    // The last argument turns off the JSON library's parse exceptions; bad text comes back as a
    // discarded value and is reported as a FormatError like the other faults.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) Fail(name, "not a JSON object");
    SkeletonData s;
    if (!j.contains("bones") || !j["bones"].is_array() || j["bones"].empty()) Fail(name, "\"bones\" must list at least one bone");
    if (j["bones"].size() > kMaxBones) Fail(name, "more than " + std::to_string(kMaxBones) + " bones");
    for (const Json& b : j["bones"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) Fail(name, "every bone needs a \"name\"");
        SkeletonBone bone;
        bone.name = b["name"].get<std::string>();
        // Parents and animation tracks refer to bones by name, so a duplicate would make those
        // references ambiguous.
        if (s.FindBone(bone.name) >= 0) Fail(name, "two bones named \"" + bone.name + "\"");
        if (b.contains("parent")) {
            if (!b["parent"].is_string()) Fail(name, "bone \"" + bone.name + "\": \"parent\" is not a name");
            // The bone is not in the list yet, so naming itself or a later bone as parent fails
            // here. That rules out cycles and lets Pose work in one forward pass.
            bone.parent = s.FindBone(b["parent"].get<std::string>());
            if (bone.parent < 0) Fail(name, "bone \"" + bone.name + "\": its parent must come before it");
        }
        bone.x = Number(b, "x", 0, name);
        bone.y = Number(b, "y", 0, name);
        bone.rotation = Number(b, "rotation", 0, name);
        bone.scaleX = Number(b, "scaleX", 1, name);
        bone.scaleY = Number(b, "scaleY", 1, name);
        s.m_bones.push_back(bone);
    }
    if (!j.contains("vertices") || !j["vertices"].is_array()) Fail(name, "\"vertices\" is missing");
    for (const Json& v : j["vertices"]) {
        // Four numbers for position and uv plus one to four pairs: an even count from 6 to 12.
        if (!v.is_array() || v.size() < 6 || v.size() % 2 != 0 || v.size() > 4 + 2 * kMaxWeights)
            Fail(name, "a vertex is [x, y, u, v] and one to four [bone, weight] pairs");
        std::vector<float> n;
        for (const Json& x : v) {
            if (!x.is_number() || !std::isfinite(x.get<double>())) Fail(name, "a vertex holds numbers only");
            n.push_back(static_cast<float>(x.get<double>()));
        }
        SkeletonVertex vertex{{n[0], n[1]}, {n[2], n[3]}, {}};
        float total = 0;
        for (size_t i = 4; i < n.size(); i += 2) {
            const float bone = n[i];
            // The index was read as a float, so it must be whole and in range before the cast;
            // Skin uses it without another check.
            if (bone != std::floor(bone) || bone < 0 || bone >= static_cast<float>(s.m_bones.size()))
                Fail(name, "a vertex names a bone that does not exist");
            if (n[i + 1] < 0) Fail(name, "a vertex has a negative weight");
            vertex.weights.emplace_back(static_cast<int>(bone), n[i + 1]);
            total += n[i + 1];
        }
        // Single weights may be zero, but a zero sum would make the division below fail.
        if (total <= 0) Fail(name, "a vertex has no weight");
        // Weights need not sum to 1 in the file: 1 and 3 become 0.25 and 0.75. Without this a
        // vertex would be scaled toward or away from the origin.
        for (auto& w : vertex.weights) w.second /= total;
        s.m_vertices.push_back(std::move(vertex));
    }
    // An empty list passes, giving a mesh that draws no triangles.
    if (!j.contains("triangles") || !j["triangles"].is_array() || j["triangles"].size() % 3 != 0)
        Fail(name, "\"triangles\" must list vertex indices in threes");
    for (const Json& t : j["triangles"]) {
        if (!t.is_number_integer() || t.get<int64_t>() < 0 || t.get<int64_t>() >= static_cast<int64_t>(s.m_vertices.size()))
            Fail(name, "a triangle names a vertex that does not exist");
        s.m_triangles.push_back(static_cast<int>(t.get<int64_t>()));
    }
    if (j.contains("animations")) {
        if (!j["animations"].is_object()) Fail(name, "\"animations\" is not an object");
        for (const auto& [animName, a] : j["animations"].items()) {
            if (!a.is_object()) Fail(name, "animation \"" + animName + "\" is not an object");
            SkeletonAnimation anim;
            anim.duration = Number(a, "duration", 0, name);
            if (anim.duration < 0) Fail(name, "animation \"" + animName + "\" has a negative duration");
            if (a.contains("bones")) {
                if (!a["bones"].is_object()) Fail(name, "animation \"" + animName + "\": \"bones\" is not an object");
                for (const auto& [boneName, tl] : a["bones"].items()) {
                    // Tracks are stored by bone index, so Pose needs no name lookup per frame.
                    const int bone = s.FindBone(boneName);
                    if (bone < 0) Fail(name, "animation \"" + animName + "\" moves a bone that does not exist: \"" + boneName + "\"");
                    if (!tl.is_object()) Fail(name, "animation \"" + animName + "\": bone \"" + boneName + "\" is not an object");
                    SkeletonTimeline timeline;
                    const std::string what = "animation \"" + animName + "\", bone \"" + boneName + "\": ";
                    if (tl.contains("rotate")) timeline.rotate = Keys<2>(tl["rotate"], what + "rotate", name);
                    if (tl.contains("translate")) timeline.translate = Keys<3>(tl["translate"], what + "translate", name);
                    if (tl.contains("scale")) timeline.scale = Keys<3>(tl["scale"], what + "scale", name);
                    anim.bones[bone] = std::move(timeline);
                }
            }
            s.m_animations[animName] = std::move(anim);
        }
    }
    // A null animation gives the setup pose. This needs the complete bone list, and the results
    // keep its order, so m_inverseSetup[i] belongs to bone i.
    for (const Affine2D& m : s.Pose(nullptr, 0)) s.m_inverseSetup.push_back(m.Inverse());
    return s;
}

const SkeletonAnimation* SkeletonData::FindAnimation(const std::string& name) const {
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : &it->second;
}

// A linear search, returning -1 for an unknown name; Parse uses it on the bones read so far.
int SkeletonData::FindBone(const std::string& name) const {
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].name == name) return static_cast<int>(i);
    return -1;
}

// Takes `time` as it is, without looping it; past the last key the last value holds, so wrapping
// is the caller's job.
std::vector<Affine2D> SkeletonData::Pose(const SkeletonAnimation* animation, float time) const {
    std::vector<Affine2D> world(m_bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const SkeletonBone& b = m_bones[i];
        float x = b.x, y = b.y, rotation = b.rotation, sx = b.scaleX, sy = b.scaleY;
        if (animation)
            if (auto it = animation->bones.find(static_cast<int>(i)); it != animation->bones.end()) {
                // Rotation and translation are offsets from the setup pose, while scale is a
                // factor: a setup scale of 2 with a key of 1.5 gives 3.
                rotation += Sample(it->second.rotate, time, {0})[0];
                const auto move = Sample(it->second.translate, time, {0, 0});
                x += move[0], y += move[1];
                const auto scale = Sample(it->second.scale, time, {1, 1});
                sx *= scale[0], sy *= scale[1];
            }
        const Affine2D local = Affine2D::TRS(x, y, rotation, sx, sy);
        // The parent's entry is already filled because parents come earlier. With a parent at (0,
        // 20) turned 90 degrees, a child at local (10, 0) lands at (0, 30).
        world[i] = b.parent >= 0 ? world[static_cast<size_t>(b.parent)] * local : local;
    }
    return world;
}

// `world` must hold one entry per bone of this skeleton. `out` is resized to the vertex count, so
// a buffer kept by the caller can be reused.
void SkeletonData::Skin(const std::vector<Affine2D>& world, std::vector<Vector2>& out) const {
    out.resize(m_vertices.size());
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        Vector2 p{0, 0};
        for (const auto& [bone, weight] : m_vertices[i].weights) {
            const auto b = static_cast<size_t>(bone);
            // The inverse takes the vertex from skeleton space into the bone's own space, and
            // `world` brings it back with the bone's current pose. In the setup pose the two
            // cancel out for an invertible bone.
            const Vector2 q = (world[b] * m_inverseSetup[b]).Apply(m_vertices[i].position);
            // Blends the positions by weight: if one bone puts the vertex at (10, 0) and another
            // at (10, 4), with 0.5 each, it ends at (10, 2).
            p.x += q.x * weight, p.y += q.y * weight;
        }
        out[i] = p;
    }
}

}  // namespace Engine
