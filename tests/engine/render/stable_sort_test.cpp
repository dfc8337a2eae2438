// The frame-time stable sort against the standard one: same order for every length around the run
// and merge boundaries, ties kept in their first order, the scratch reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/render/stable_sort.h"

namespace Zarngen {
namespace {

struct Keyed {
    int key;
    int order;
    bool operator==(const Keyed&) const = default;
};

TEST(StableSortTest, MatchesTheStandardStableSortWithTies) {
    std::mt19937 random(7);
    std::vector<Keyed> scratch;
    for (std::size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 257u, 1000u}) {
        for (int keys : {1, 3, 1000}) {
            std::vector<Keyed> values(n);
            for (std::size_t i = 0; i < n; ++i)
                values[i] = {static_cast<int>(random() % static_cast<unsigned>(keys)), static_cast<int>(i)};
            std::vector<Keyed> expected = values;
            const auto less = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
            std::stable_sort(expected.begin(), expected.end(), less);
            StableSort(values.data(), values.data() + values.size(), scratch, less);
            EXPECT_EQ(values, expected) << n << " values, " << keys << " keys";
        }
    }
    // The largest list set the scratch; shorter ones after it take nothing new.
    const std::size_t capacity = scratch.capacity();
    std::vector<Keyed> small(200, Keyed{1, 0});
    StableSort(small.data(), small.data() + small.size(), scratch,
               [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    EXPECT_EQ(scratch.capacity(), capacity);
}

} // namespace
} // namespace Zarngen
