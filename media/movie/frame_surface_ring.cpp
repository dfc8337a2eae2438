/*
 * Keeps a ring of display surfaces that frames are written into and blitted from. The caller
 * creates the ring, locks the current and previous surfaces for their pixels, unlocks them and
 * shows the current one, which also steps the ring. Each entry's pixel pointer doubles as its lock
 * state.
 */
#include "media/movie/frame_surface_ring.h"

#include "media/movie/display_manager.h"
#include "media/movie/movie_errors.h"
#include "platform/display/surface.h"

namespace Zarngen {

int CFrameSurfaceRing::Create(CDisplayManager& display, int count, int width, int height) {
    Release();
    if (count < 1) return MOVIE_NO_MEMORY;
    m_entries.resize(std::size_t(count));
    for (Entry& e : m_entries) {
        const int r = display.CreateFrameSurface(width, height, &e.surface);
        if (r != 0) {
            Release();
            return r;
        }
        display.FillSurface(e.surface, 0, 0, 0);
    }
    m_previous = 0;
    // With a single surface, previous and current are both 0, so both share one lock.
    m_current = count > 1 ? 1 : 0;
    return MOVIE_OK;
}

std::uint8_t* CFrameSurfaceRing::Lock(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    Entry& e = m_entries[std::size_t(index)];
    // A repeated lock hands back the kept pointer, so a single Unlock undoes several Locks.
    if (e.pixels) return e.pixels;
    platform::SurfaceDesc d;
    if (e.surface->Lock(nullptr, &d, platform::lockf::Wait, nullptr) != platform::ResultOk) return nullptr;
    e.pixels = static_cast<std::uint8_t*>(d.surface);
    return e.pixels;
}

void CFrameSurfaceRing::Unlock(int index) {
    if (index < 0 || index >= Count()) return;
    Entry& e = m_entries[std::size_t(index)];
    // A failed unlock keeps the pointer, so the entry still counts as locked and Release tries
    // again.
    if (e.pixels && e.surface->Unlock(nullptr) == platform::ResultOk) e.pixels = nullptr;
}

platform::Surface* CFrameSurfaceRing::CurrentSurface() const {
    return m_current >= 0 && m_current < Count() ? m_entries[std::size_t(m_current)].surface : nullptr;
}

std::int32_t CFrameSurfaceRing::Pitch() const {
    const platform::Surface* s = CurrentSurface();
    return s ? s->Pitch() : 0;
}

// The ring steps even when the blit fails; the blit's result is still returned.
int CFrameSurfaceRing::ShowCurrent(CDisplayManager& display, std::uint32_t bltFlags) {
    const int r = display.BlitFrame(CurrentSurface(), bltFlags);
    Advance();
    return r;
}

void CFrameSurfaceRing::Advance() {
    if (m_entries.empty()) return;
    // With three surfaces, current 2 wraps to 0 and previous becomes 2.
    m_previous = m_current;
    m_current = (m_current + 1) % Count();
}

void CFrameSurfaceRing::Release() {
    for (Entry& e : m_entries) {
        if (!e.surface) continue;
        if (e.pixels) e.surface->Unlock(nullptr);
        e.surface->Release();
    }
    m_entries.clear();
    m_current = -1;
    m_previous = 0;
}

} // namespace Zarngen
