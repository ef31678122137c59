#pragma once

// Where the panel's elements are, as the panel itself says with --list-elements: the bench
// touches them where they are drawn, whatever the layout or the scale.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace vexa::bench {

struct ElementPlace {
    QString kind;
    QRect rect; // in pixels, in the window's inner area
    bool visible = false;
};

// The element named `name` in a listing (one JSON object per line); nullopt with `why` said
// when it is not there, hidden, or the listing cannot be read.
std::optional<ElementPlace> findElement(const QString& listing, const QString& name, QString& why);

// Runs `panel --list-elements` with `panelOptions` (the same as the run to be touched, so that
// the places are at its scale) and gives the middle of the named element; nullopt with `why`
// said when it cannot.
std::optional<QPoint> elementMiddle(const QString& panel, const QStringList& panelOptions,
                                    const QString& name, QString& why);

} // namespace vexa::bench
