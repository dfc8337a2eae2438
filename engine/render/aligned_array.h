// AlignedArray: a work array of the mesh pipeline, its storage on a 64-byte boundary and its element
// count always equal to its capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace Zarngen {

constexpr std::size_t WORK_ARRAY_ALIGNMENT = 64;

template <typename T> class AlignedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    AlignedArray() = default;
    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;
    ~AlignedArray() { Release(); }

    // Replaces the contents with count copies of fill; the old contents are not kept. Throws
    // std::bad_alloc when the storage cannot be had (the array is then empty).
    void Rebuild(std::size_t count, const T& fill) {
        Release();
        if (count == 0) return;
        void* p = ::operator new[](count * sizeof(T), std::align_val_t{WORK_ARRAY_ALIGNMENT});
        data_ = static_cast<T*>(p);
        count_ = count;
        for (std::size_t i = 0; i < count; ++i)
            data_[i] = fill;
    }

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    std::size_t Count() const { return count_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

  private:
    void Release() {
        if (data_) ::operator delete[](data_, std::align_val_t{WORK_ARRAY_ALIGNMENT});
        data_ = nullptr;
        count_ = 0;
    }

    T* data_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace Zarngen
