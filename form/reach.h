#pragma once

#include <QPoint>
#include <QRegion>

class QWidget;

namespace vexa {

// Where a finger could land on `widget` now, in its own coordinates: its rectangle, cut to each
// container it lies in, less what lies in front of it or of those containers (as Qt finds the
// widget under a point). Empty while it or a container is hidden. The one reach rule.
QRegion reachableRegion(const QWidget* widget);
// A finger at `point` (the widget's coordinates) lands on the widget, whatever covers the rest.
bool isReachableAt(const QWidget* widget, QPoint point);
// For input that carries no point (the steel keypad, a screen reader's Press, a replayed
// touch): the widget is reached when some part of it shows, as a finger could touch that part.
bool isReachable(const QWidget* widget);

} // namespace vexa
