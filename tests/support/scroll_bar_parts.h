#pragma once

#include <QPoint>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vexa::testing {

// Where the middle of a piece of a scroll bar (an arrow, the track above or below the thumb,
// the thumb) is drawn, in the coordinates of `window`.
inline QPoint scrollBarPart(const QScrollBar* bar, QStyle::SubControl part, const QWidget* window) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    return bar->mapTo(window, rect.center());
}

} // namespace vexa::testing
