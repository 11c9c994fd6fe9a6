/*
 * Checks rectangles, boxes and colours against values worked out by hand. The two shapes treat
 * their borders differently: a rectangle leaves out its upper edges and edge contact is no
 * overlap, while a box counts its faces and touching boxes intersect. The colour cases cover
 * clamping, rounding to bytes and blending.
 */
#include <gtest/gtest.h>

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"

using namespace Engine;

TEST(Rect, CornersContainsAndOverlaps) {
    Rect r{1, 2, 4, 6};
    EXPECT_EQ(r.Min(), Vector2(1, 2));
    EXPECT_EQ(r.Max(), Vector2(5, 8));
    EXPECT_EQ(r.Center(), Vector2(3, 5));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 5, 8), r);

    struct Point {
        Vector2 p;
        bool inside;
    };
    // The lower corner (1, 2) is inside, while points on x = 5 or y = 8 are outside, so adjoining
    // rectangles never both claim a border point.
    const Point points[] = {{{3, 5}, true}, {{1, 2}, true},   {{5, 5}, false}, {{3, 8}, false},
                            {{0.99f, 5}, false}, {{4.99f, 7.99f}, true}};
    for (const Point& c : points) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p;
    // A negative size spans the same area.
    EXPECT_TRUE(Rect(5, 8, -4, -6).Contains({3, 5}));
    EXPECT_EQ(Rect(5, 8, -4, -6).Min(), Vector2(1, 2));

    struct Pair {
        Rect other;
        bool overlaps;
    };
    // The last rectangle has a negative size and covers 4 to 6 by 7 to 9, which overlaps the
    // corner at (5, 8).
    const Pair pairs[] = {{{4, 7, 2, 2}, true}, {{5, 2, 1, 1}, false},  // edge contact only
                          {{2, 3, 1, 1}, true}, {{-10, -10, 1, 1}, false}, {{0, 0, 10, 10}, true},
                          {{6, 9, -2, -2}, true}};
    for (const Pair& c : pairs) {
        EXPECT_EQ(r.Overlaps(c.other), c.overlaps) << c.other;
        // Swapping the two must not change the answer.
        EXPECT_EQ(c.other.Overlaps(r), c.overlaps) << c.other;
    }
}

TEST(Bounds, ContainsEncapsulateIntersects) {
    Bounds b = Bounds::FromCenterSize({0, 0, 0}, {2, 4, 6});
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.Min(), Vector3(-1, -2, -3));
    EXPECT_EQ(b.Max(), Vector3(1, 2, 3));
    EXPECT_EQ(b.Size(), Vector3(2, 4, 6));
    EXPECT_TRUE(b.Contains({1, 2, 3}));  // faces count
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));

    b.Encapsulate(Vector3{5, 0, 0});
    EXPECT_EQ(b.Min(), Vector3(-1, -2, -3));
    EXPECT_EQ(b.Max(), Vector3(5, 2, 3));
    b.Encapsulate(Bounds::FromMinMax({-4, -4, -4}, {0, 0, 0}));
    EXPECT_EQ(b.Min(), Vector3(-4, -4, -4));
    // The union runs from (-4, -4, -4) to (5, 2, 3), and its midpoint is (0.5, -1, -0.5).
    EXPECT_EQ(b.center, Vector3(0.5f, -1, -0.5f));

    Bounds unit = Bounds::FromMinMax({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(unit.Intersects(Bounds::FromMinMax({1, 1, 1}, {2, 2, 2})));  // touching
    EXPECT_TRUE(unit.Intersects(Bounds::FromMinMax({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f})));
    EXPECT_FALSE(unit.Intersects(Bounds::FromMinMax({1.1f, 0, 0}, {2, 1, 1})));
    // A gap on one axis is enough to part them; here z ends at -0.1 while x and y match fully.
    EXPECT_FALSE(unit.Intersects(Bounds::FromMinMax({0, 0, -3}, {1, 1, -0.1f})));
}

TEST(Color, ConversionsAndLerp) {
    struct Case {
        Color c;
        Color32 bytes;
    };
    // Channels round to the nearest byte: 0.25 gives 63.75 and so 64, 0.75 gives 191.25 and so
    // 191.
    const Case cases[] = {
        {{1, 1, 1, 1}, {255, 255, 255, 255}}, {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0.5f, 0.25f, 0.75f, 1}, {128, 64, 191, 255}}, {{2, -1, 0.1f, 0.5f}, {255, 0, 26, 128}},  // clamped
    };
    for (const Case& c : cases) EXPECT_EQ(c.c.ToColor32(), c.bytes) << c.c;
    for (int v : {0, 1, 127, 128, 254, 255}) {
        Color32 c(static_cast<uint8_t>(v), 0, 0, 255);
        EXPECT_EQ(c.ToColor().ToColor32(), c) << v;
    }
    // NaN fails every ordered comparison, so a plain clamp can let it through to the integer
    // conversion, which is undefined for it. It must come out as 0.
    EXPECT_EQ(Color(std::nanf(""), 0, 0, 1).ToColor32(), Color32(0, 0, 0, 255));
    Color mid = Color::Lerp(Color::Black(), Color::White(), 0.5f);
    EXPECT_EQ(mid, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 3.0f), Color::White());
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 100, 10, 255}, 0.5f), Color32(128, 50, 5, 128));
    EXPECT_EQ(Color::Red() * Color(0.5f, 1, 1, 0.5f), Color(0.5f, 0, 0, 0.5f));
    // Relies on the implicit conversion from bytes to floats.
    Color fromBytes = Color32(255, 0, 0, 255);
    EXPECT_EQ(fromBytes, Color::Red());
}
