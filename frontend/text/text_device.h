// The drawing target of the text layout library: the device-context
// operations it calls, behind an interface so that tests can measure with
// fixed widths. CSurfaceTextDevice serves them from the text layer over a
// surface's device context.
#pragma once

#include <cstdint>

#include "platform/text/device_text.h"

namespace Zarngen {

// The layout in CTextLayout reaches its target through these calls alone, both to measure and to
// draw. It reads the old state with the getters and puts it back with the setters, so an
// implementation must keep each pair consistent.
class CTextDevice {
  public:
    // Virtual so that an implementation can be deleted through a pointer to this interface.
    virtual ~CTextDevice() = default;
    // Answers the font selected before.
    virtual platform::Font* SelectFont(platform::Font* font) = 0;
    virtual bool GetTextMetrics(platform::TextMetrics* metrics) = 0;
    // The count bounds the text, which need not end in a zero there: the layout measures pieces
    // from the middle of a paragraph.
    virtual bool GetTextExtent(const char* text, std::int32_t count, platform::TextSize* size) = 0;
    // Both ends of the range are included, so widths needs last - first + 1 entries. The layout
    // asks for one character at a time and carries on with the plain extent if this fails.
    virtual bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, platform::AbcWidth* widths) = 0;
    // Stays in force until the next call, so the layout sets it back to 0, 0 after each line it
    // draws.
    virtual bool SetTextJustification(std::int32_t extra, std::int32_t count) = 0;
    virtual std::uint32_t SetTextColor(std::uint32_t color) = 0;
    virtual std::uint32_t GetTextColor() = 0;
    virtual std::uint32_t SetBkColor(std::uint32_t color) = 0;
    virtual std::uint32_t GetBkColor() = 0;
    virtual std::int32_t SetBkMode(std::int32_t mode) = 0;
    virtual std::int32_t GetBkMode() = 0;
    virtual std::uint32_t SetTextAlign(std::uint32_t align) = 0;
    virtual std::uint32_t GetTextAlign() = 0;
    virtual std::int32_t SetMapMode(std::int32_t mode) = 0;
    virtual std::int32_t GetMapMode() = 0;
    virtual bool TextOut(std::int32_t x, std::int32_t y, const char* text, std::int32_t count) = 0;
};

// The text layer's operations on one device context (not owned).
class CSurfaceTextDevice final : public CTextDevice {
  public:
    // The context must outlive this object, which keeps just the pointer.
    explicit CSurfaceTextDevice(platform::DeviceContext* dc) : m_dc(dc) {}
    platform::DeviceContext* Context() const { return m_dc; }

    // The platform qualifier is needed in these forwarders: inside the class the plain name finds
    // the member, which hides the free function.
    platform::Font* SelectFont(platform::Font* font) override { return platform::SelectFont(m_dc, font); }
    bool GetTextMetrics(platform::TextMetrics* metrics) override {
        return platform::GetTextMetrics(m_dc, metrics);
    }
    bool GetTextExtent(const char* text, std::int32_t count, platform::TextSize* size) override {
        return platform::GetTextExtent(m_dc, text, count, size);
    }
    bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, platform::AbcWidth* widths) override {
        return platform::GetCharAbcWidths(m_dc, first, last, widths);
    }
    bool SetTextJustification(std::int32_t extra, std::int32_t count) override {
        return platform::SetTextJustification(m_dc, extra, count);
    }
    std::uint32_t SetTextColor(std::uint32_t color) override { return platform::SetTextColor(m_dc, color); }
    std::uint32_t GetTextColor() override { return platform::GetTextColor(m_dc); }
    std::uint32_t SetBkColor(std::uint32_t color) override { return platform::SetBkColor(m_dc, color); }
    std::uint32_t GetBkColor() override { return platform::GetBkColor(m_dc); }
    std::int32_t SetBkMode(std::int32_t mode) override { return platform::SetBkMode(m_dc, mode); }
    std::int32_t GetBkMode() override { return platform::GetBkMode(m_dc); }
    std::uint32_t SetTextAlign(std::uint32_t align) override { return platform::SetTextAlign(m_dc, align); }
    std::uint32_t GetTextAlign() override { return platform::GetTextAlign(m_dc); }
    std::int32_t SetMapMode(std::int32_t mode) override { return platform::SetMapMode(m_dc, mode); }
    std::int32_t GetMapMode() override { return platform::GetMapMode(m_dc); }
    bool TextOut(std::int32_t x, std::int32_t y, const char* text, std::int32_t count) override {
        return platform::TextOut(m_dc, x, y, text, count);
    }

  private:
    platform::DeviceContext* m_dc;
};

} // namespace Zarngen
