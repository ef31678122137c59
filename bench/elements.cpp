/*
 * Finds where a named panel element is drawn by reading the panel's own listing. elementMiddle
 * runs the panel offscreen with --list-elements, and findElement scans that output one JSON object
 * per line. placeFrom turns a matching object into a kind, a rectangle and a visibility flag.
 * Every failure leaves a reason in `why` and gives nullopt, so a caller can print why a touch
 * could not be placed.
 */
#include "elements.h"

#include "processes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace vexa::bench {
namespace {

// The four coordinates must be JSON numbers and "visible" a boolean, or there is no place at all;
// "kind" is not checked and becomes an empty string when absent.
std::optional<ElementPlace> placeFrom(const QJsonObject& o) {
    const char* numbers[] = {"x", "y", "width", "height"};
    for (const char* key : numbers)
        if (!o.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    if (!o.value(QLatin1String("visible")).isBool())
        return std::nullopt;
    return ElementPlace{
        .kind = o.value(QLatin1String("kind")).toString(),
        .rect = QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                      o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt()),
        .visible = o.value(QLatin1String("visible")).toBool()};
}

} // namespace

std::optional<ElementPlace> findElement(const QString& listing, const QString& name, QString& why) {
    int lineNumber = 0;
    for (const QString& line : listing.split(u'\n')) {
        ++lineNumber;
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Both text that fails to parse and valid JSON that is not an object, such as an array,
        // are refused here.
        if (!document.isObject()) {
            why = QStringLiteral("line %1 of the element list is not a JSON object (%2)")
                      .arg(lineNumber)
                      .arg(error.errorString());
            return std::nullopt;
        }
        const QJsonObject o = document.object();
        // Objects for other elements are not checked for a place, so only the named one has to be
        // complete.
        if (o.value(QLatin1String("name")).toString() != name)
            continue;
        const std::optional<ElementPlace> place = placeFrom(o);
        if (!place)
            why = QStringLiteral("line %1 of the element list lacks x, y, width, height or visible")
                      .arg(lineNumber);
        else if (!place->visible || place->rect.isEmpty())
            why = QStringLiteral("%1 is not shown at start-up").arg(name);
        else
            return place;
        // A found but unusable entry ends the search, rather than looking on for another line with
        // the same name.
        return std::nullopt;
    }
    why = QStringLiteral("%1 is not in the element list").arg(name);
    return std::nullopt;
}

std::optional<QPoint> elementMiddle(const QString& panel, const QStringList& panelOptions,
                                    const QString& name, QString& why) {
    // The listing run uses the offscreen platform, so it needs no X server of its own.
    const Captured listing = runToEnd(QStringList{panel, QStringLiteral("--list-elements")} + panelOptions,
                                      {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, 30000);
    if (!listing.succeeded()) {
        why = listing.failure(QStringLiteral("vexa-panel --list-elements"));
        return std::nullopt;
    }
    // Example: a rectangle at (164, 376) of 217x101 gives the middle (164 + 108, 376 + 50) = (272,
    // 426).
    const std::optional<ElementPlace> place = findElement(listing.out, name, why);
    if (!place)
        return std::nullopt;
    // QRect::center() rounds down from the last pixel inside; the middle of the area is wanted.
    return place->rect.topLeft() + QPoint(place->rect.width() / 2, place->rect.height() / 2);
}

} // namespace vexa::bench
