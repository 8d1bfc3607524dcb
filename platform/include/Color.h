// An RGBA colour, as the engine passes colours to its console and panels.
#pragma once

#include <cstdint>

class Color
{
public:
    constexpr Color() = default;
    constexpr Color(int r, int g, int b, int a = 255)
        : m_r(uint8_t(r)), m_g(uint8_t(g)), m_b(uint8_t(b)), m_a(uint8_t(a)) {}

    constexpr int r() const { return m_r; }
    constexpr int g() const { return m_g; }
    constexpr int b() const { return m_b; }
    constexpr int a() const { return m_a; }
    void SetColor(int r, int g, int b, int a = 255) { *this = Color(r, g, b, a); }

    // Packed form: red in the low byte, then green, blue, alpha.
    constexpr uint32_t Packed() const { return uint32_t(m_r) | uint32_t(m_g) << 8 | uint32_t(m_b) << 16 | uint32_t(m_a) << 24; }
    static constexpr Color FromPacked(uint32_t c) { return Color(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, c >> 24); }

    constexpr bool operator==(const Color&) const = default;

private:
    uint8_t m_r = 0, m_g = 0, m_b = 0, m_a = 0;
};
