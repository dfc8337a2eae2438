/*
 * Pins the memory layout of the clip rectangle and of the result that adds a visibility flag to
 * it, and checks how both are filled, where the fields lie as top, bottom, right, left but Set
 * takes left, top, right, bottom.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/image/clip_rect.h"

using namespace Zarngen;

TEST(ClipRect, LayoutAndSetters) {
    static_assert(sizeof(ClipRect) == 16);
    static_assert(offsetof(ClipRect, top) == 0 && offsetof(ClipRect, bottom) == 4);
    static_assert(offsetof(ClipRect, right) == 8 && offsetof(ClipRect, left) == 12);
    static_assert(sizeof(ClipResult) == 20); // the rectangle, then the flag byte
    ClipRect r{};
    ClipRect& same = r.Set(1, 2, 3, 4); // left, top, right, bottom
    EXPECT_EQ(&same, &r);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.left, 1);
    // Left 5 exceeds right 2 and top 9 exceeds bottom 1, so the rectangle counts as empty.
    r.Set(5, 9, 2, 1); // stored unchecked
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 2);
    EXPECT_TRUE(r.IsEmpty());
    ClipRect copy{};
    EXPECT_EQ(&copy.Assign(r), &copy);
    EXPECT_EQ(copy.top, 9);
    EXPECT_EQ(copy.left, 5);

    const ClipRect box{0, 9, 9, 0};
    // The edges belong to the rectangle: 9 is inside, 10 is not.
    EXPECT_TRUE(box.Contains(0, 0) && box.Contains(9, 9));
    EXPECT_FALSE(box.Contains(10, 5) || box.Contains(5, -1));
}

TEST(ClipResult, MakeAndAssign) {
    const ClipRect r{1, 2, 3, 4};
    const uint8_t flag = 1;
    ClipResult result;
    EXPECT_EQ(&ClipResult::Make(result, r, flag), &result);
    EXPECT_EQ(result.top, 1);
    EXPECT_EQ(result.left, 4);
    EXPECT_EQ(result.visible, 1);
    const ClipResult built(r, 0);
    EXPECT_EQ(built.right, 3);
    EXPECT_EQ(built.visible, 0);
    result.Assign(built);
    EXPECT_EQ(result.visible, 0);
    EXPECT_EQ(result.bottom, 2);
}
