#pragma once

#include <QRect>
#include <QtGlobal>

namespace vexa {

// Positions and sizes in twips, as the panel sets them.
struct TwipsRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// The one conversion from the panel's units to pixels. At scale 1 a pixel is 15 twips and a
// point is 96/72 of a pixel (9.75 pt = 13 px); the scale draws the whole panel larger.
struct Units {
    double scale = 1.0;

    int px(double twips) const { return qRound(twips / 15.0 * scale); }
    // Both edges are rounded, so neighbouring elements stay flush at any scale.
    QRect rect(const TwipsRect& r) const {
        const int x = px(r.left), y = px(r.top);
        return {x, y, px(r.left + r.width) - x, px(r.top + r.height) - y};
    }
    int fontPixels(double points) const { return qRound(points * 96.0 / 72.0 * scale); }
    // A picture's own pixel size, drawn at the panel's scale.
    int picturePixels(int pixels) const { return qRound(pixels * scale); }
};

} // namespace vexa
