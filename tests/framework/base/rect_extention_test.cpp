#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/matrix4x4.h"
#include "framework/base/rect_extention.h"

using namespace GameFramework::Base;
using Engine::Rect;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// A perspective view from a placement, reduced to what ToViewRect asks of a camera.
struct ViewFromMatrices {
    Engine::Matrix4x4 worldToCamera;
    Engine::Matrix4x4 projection;
    Vector3 WorldToViewportPoint(Vector3 world) const {
        Vector3 view = worldToCamera.MultiplyPoint3x4(world);
        Vector3 clip = projection.MultiplyPoint(view);
        return {clip.x * 0.5f + 0.5f, clip.y * 0.5f + 0.5f, view.z};
    }
};

::testing::AssertionResult NearRect(const Rect& a, const Rect& b) {
    if (std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.width - b.width) < 1e-4f &&
        std::fabs(a.height - b.height) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

}  // namespace

TEST(RectExtention, BoundRect) {
    std::vector<Rect> rects{{0, 0, 1, 1}, {3, -2, 1, 1}, {-1, 4, 0.5f, 0.5f}};
    EXPECT_EQ(GetBoundRect(rects), Rect::MinMaxRect(-1, -2, 4, 4.5f));
    std::vector<Vector2> points{{1, 1}, {-2, 5}, {3, 0}};
    EXPECT_EQ(GetBoundRect(points), Rect::MinMaxRect(-2, 0, 3, 5));

    Rect empty = GetBoundRect(std::vector<Rect>{});
    EXPECT_EQ(empty.x, INFINITY);
    EXPECT_EQ(empty.y, INFINITY);
    EXPECT_EQ(empty.width, -INFINITY);
    EXPECT_FALSE(empty.Contains({0, 0}));
    EXPECT_FALSE(empty.Overlaps({-1e30f, -1e30f, 2e30f, 2e30f}));
}

TEST(RectExtention, EncapsulatesExpandAndTransform) {
    Rect outer{0, 0, 10, 10};
    struct Case {
        Rect inner;
        bool inside;
    };
    const Case cases[] = {{{1, 1, 2, 2}, true}, {{0, 1, 2, 2}, false},  // shares an edge
                          {{8, 8, 3, 3}, false}, {{0, 0, 0, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(Encapsulates(outer, c.inner), c.inside) << c.inner;
    EXPECT_FALSE(Encapsulates(Rect{}, Rect{1, 1, 1, 1}));

    EXPECT_EQ(ExpandBy(Rect{1, 1, 2, 2}, 1), Rect(0, 0, 4, 4));
    EXPECT_EQ(ExpandBy(Rect{1, 1, 2, 2}, 1, 0.5f), Rect(0, 0.5f, 4, 3));

    Rect from{0, 0, 100, 100}, to{10, 20, 50, 200};
    EXPECT_TRUE(NearRect(TransformSpace({25, 50, 50, 25}, from, to), Rect::MinMaxRect(22.5f, 120, 47.5f, 170)));
    // Edges outside the old container are clamped onto the new one's edges.
    EXPECT_TRUE(NearRect(TransformSpace({-50, 50, 300, 10}, from, to), Rect::MinMaxRect(10, 120, 60, 140)));
}

TEST(RectExtention, ToViewRect) {
    // Camera at the origin looking along +z, 90 degrees, square view.
    ViewFromMatrices camera{Engine::Matrix4x4::Identity(), Engine::Matrix4x4::Perspective(90, 1, 0.1f, 100)};
    // A flat box at depth 10 spanning the middle half of the view, lower half raised.
    Engine::Bounds box = Engine::Bounds::FromMinMax({-5, 0, 10}, {5, 5, 10});
    // Viewport x 0.25..0.75, y 0.5..0.75; flipped: y' 0.25..0.5.
    EXPECT_TRUE(NearRect(ToViewRect(box, camera), Rect::MinMaxRect(0.25f, 0.25f, 0.75f, 0.5f)));

    Engine::Bounds behind = Engine::Bounds::FromCenterSize({0, 0, -5}, {1, 1, 1});
    EXPECT_EQ(ToViewRect(behind, camera), Rect());

    // Moving the camera moves the rectangle the other way.
    ViewFromMatrices moved{Engine::Matrix4x4::Translate({5, 0, 0}).Inverse(), camera.projection};
    Rect shifted = ToViewRect(box, moved);
    EXPECT_NEAR(shifted.x, 0.0f, 1e-4f);
    EXPECT_NEAR(shifted.Max().x, 0.5f, 1e-4f);
}
