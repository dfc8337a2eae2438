// Lookups in ordered maps keyed by float.
#pragma once

#include <map>

namespace Zarngen {

// The first entry whose key is not less than key, or the end.
template <class T>
typename std::map<float, T>::const_iterator FloatKeyMapFind(const std::map<float, T>& map, float key) {
    return map.lower_bound(key);
}

// Moves the position back one entry (from the end to the last entry); never
// called on the first entry.
template <class Iterator> Iterator& FloatKeyMapPrev(Iterator& position) {
    return --position;
}

} // namespace Zarngen
