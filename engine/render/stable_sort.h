// A stable sort that keeps its scratch between calls: a list sorted every frame allocates only when
// it grows past every earlier one (std::stable_sort takes a new buffer on each call).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Zarngen {

// Sorts [first, last) by less, equal elements keeping their order: runs of 16 by insertion, then
// merges of doubling width between the range and the scratch.
template <typename T, typename Less> void StableSort(T* first, T* last, std::vector<T>& scratch, Less less) {
    constexpr std::size_t RUN = 16;
    const auto n = static_cast<std::size_t>(last - first);
    if (n < 2) return;
    for (std::size_t start = 0; start < n; start += RUN) {
        T* const begin = first + start;
        T* const end = first + std::min(start + RUN, n);
        for (T* i = begin + 1; i < end; ++i) {
            T value = *i;
            T* j = i;
            for (; j > begin && less(value, j[-1]); --j)
                *j = j[-1];
            *j = value;
        }
    }
    if (n <= RUN) return;
    if (scratch.size() < n) scratch.resize(n);
    T* from = first;
    T* to = scratch.data();
    for (std::size_t width = RUN; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
        }
        std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
}

} // namespace Zarngen
