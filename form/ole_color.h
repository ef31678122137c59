#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>

namespace vexa {

// An element colour as the panel writes it: &H00BBGGRR& for a fixed colour, or
// &H800000nn& for one of the system's colours, which follow the palette.
class OleColor {
public:
    static constexpr std::uint32_t WindowBackground = 0x80000005;
    static constexpr std::uint32_t WindowText = 0x80000008;
    static constexpr std::uint32_t ButtonFace = 0x8000000F;
    static constexpr std::uint32_t ButtonText = 0x80000012;

    constexpr OleColor(std::uint32_t value = ButtonFace) : m_value(value) {}

    constexpr std::uint32_t value() const { return m_value; }
    constexpr bool isSystem() const { return (m_value & 0x80000000u) != 0; }
    // "&H00E0E0E0&"
    QString text() const;
    QColor toQColor(const QPalette& palette) const;

    friend constexpr bool operator==(OleColor a, OleColor b) { return a.m_value == b.m_value; }

private:
    std::uint32_t m_value;
};

} // namespace vexa
