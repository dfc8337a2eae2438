// The ring of decoded-frame surfaces: each frame is decoded into the current
// surface from the previous one.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class Surface;
}

namespace Zarngen {

class CDisplayManager;

class CFrameSurfaceRing {
  public:
    CFrameSurfaceRing() = default;
    ~CFrameSurfaceRing() { Release(); }
    CFrameSurfaceRing(const CFrameSurfaceRing&) = delete;
    CFrameSurfaceRing& operator=(const CFrameSurfaceRing&) = delete;

    // N surfaces of the size in the display's format, cleared to black;
    // previous 0, current 1. -5 for N below 1, the manager's error otherwise.
    int Create(CDisplayManager& display, int count, int width, int height);
    std::uint8_t* LockCurrent() { return Lock(m_current); }
    std::uint8_t* LockPrevious() { return Lock(m_previous); }
    void UnlockCurrent() { Unlock(m_current); }
    void UnlockPrevious() { Unlock(m_previous); }
    platform::Surface* CurrentSurface() const;
    std::int32_t Pitch() const;
    int ShowCurrent(CDisplayManager& display, std::uint32_t bltFlags);
    void Advance();
    void Release();

    int Count() const { return int(m_entries.size()); }
    int CurrentIndex() const { return m_current; }
    int PreviousIndex() const { return m_previous; }

  private:
    struct Entry {
        platform::Surface* surface = nullptr;
        std::uint8_t* pixels = nullptr;
    };
    std::uint8_t* Lock(int index);
    void Unlock(int index);

    std::vector<Entry> m_entries;
    int m_current = -1;
    int m_previous = 0;
};

} // namespace Zarngen
