// What the definition tables share: bounded text fields and the reset of a
// record's model transform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/transform.h"

namespace Brask {

constexpr std::size_t DEF_NAME_MAX = 31;  // names
constexpr std::size_t DEF_PATH_MAX = 259; // file paths

// The text cut to the field's length.
inline std::string BoundedCopy(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

// The owner back under the root with the identity pose, its word cleared and
// its parts destroyed.
template <typename Owner> void ResetModelOwner(Owner& owner, std::int32_t& word) {
    owner.Assign(*Zarngen::RootTransform);
    word = 0;
    owner.Clear();
}

} // namespace Brask
