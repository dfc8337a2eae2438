// Shared engine services that exist from start-up to teardown: a heap object
// and a use count. The start-up store counts itself in; the first count
// creates the object and the last release destroys it.
#pragma once

#include <cstdint>

namespace Zarngen {

template <class T> class CountedSingleton {
  public:
    void Acquire() {
        if (m_useCount++ == 0 && !m_object) m_object = new T();
    }
    void Release() {
        if (m_useCount > 0 && --m_useCount == 0) {
            delete m_object;
            m_object = nullptr;
        }
    }
    // The object; made on first use when nothing counted in yet (tests).
    T& Get() {
        if (!m_object) m_object = new T();
        return *m_object;
    }
    T* operator->() { return &Get(); }
    T& operator*() { return Get(); }
    bool Exists() const { return m_object != nullptr; }
    std::int32_t UseCount() const { return m_useCount; }

  private:
    T* m_object = nullptr;
    std::int32_t m_useCount = 0;
};

} // namespace Zarngen
