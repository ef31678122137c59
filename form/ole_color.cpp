/*
 * Turns a panel colour value into its text form and into a Qt colour; the four named system
 * colours take palette roles, any other system value takes the Window role.
 */
#include "form/ole_color.h"

namespace vexa {

QString OleColor::text() const {
    // Eight hex digits, zero-filled and upper-cased: 0x8000000f gives "&H8000000F&".
    return QStringLiteral("&H%1&").arg(m_value, 8, 16, QLatin1Char('0')).toUpper();
}

QColor OleColor::toQColor(const QPalette& palette) const {
    switch (m_value) {
    case WindowBackground:
        return palette.color(QPalette::Base);
    case WindowText:
        return palette.color(QPalette::Text);
    case ButtonFace:
        return palette.color(QPalette::Button);
    case ButtonText:
        return palette.color(QPalette::ButtonText);
    default:
        break;
    }
    if (isSystem())
        return palette.color(QPalette::Window);
    // The low byte is red: 0x00C08040 gives red 0x40, green 0x80, blue 0xC0.
    return QColor(static_cast<int>(m_value & 0xFF), static_cast<int>((m_value >> 8) & 0xFF),
                  static_cast<int>((m_value >> 16) & 0xFF));
}

} // namespace vexa
