/*
 * Reads a trace from a device, one line at a time, into a Recording, and acts out one recorded
 * input on a form. Each non-blank line goes through a JSON parse and then through check, and
 * reading stops at the first bad line with a numbered message. Every accepted line moves the
 * recording's start and end, but only "in" lines become inputs. replayInput finds the input's
 * element by name, also in the masked "name(*)" form, and refuses it when a visitor could not
 * reach it or when the element turns the input down.
 */
#include "toolkit/recording.h"

#include "toolkit/element.h"
#include "toolkit/form.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cmath>

namespace vexa {

namespace {

// The only input kinds check accepts in an "in" line; anything else is refused and named in the
// error.
constexpr std::array kinds{"Click", "Text", "Value", "Focus"};
constexpr std::array lineTypes{"ev", "set", "prompt", "in"};

// A JSON number is always a double, so 3 passes and 2.5 fails; a string such as "3" fails because
// it is not a number at all.
bool isWhole(const QJsonValue& v) {
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}

// What is wrong with one line, or nothing.
QString check(const QJsonObject& o, Millis previous) {
    if (!isWhole(o.value(QLatin1String("t"))) || o.value(QLatin1String("t")).toDouble() < 0)
        return QStringLiteral("\"t\" must be a whole number of milliseconds");
    // `previous` is the last accepted line's t, 0 before any line has been read, so the first line
    // passes this test with any non-negative t.
    if (static_cast<Millis>(o.value(QLatin1String("t")).toDouble()) < previous)
        return QStringLiteral("\"t\" goes back in time");
    // Counts which of the four line keys are present: {"t":9} gives 0 and a line with both "ev"
    // and "set" gives 2, and both are refused.
    int types = 0;
    for (const char* type : lineTypes)
        types += o.contains(QLatin1String(type)) ? 1 : 0;
    if (types != 1)
        return QStringLiteral("a line needs exactly one of \"ev\", \"set\", \"prompt\" or \"in\"");
    // An "ev", "set" or "prompt" line needs nothing beyond t and its one key.
    if (!o.contains(QLatin1String("in")))
        return {};
    const QString kind = o.value(QLatin1String("in")).toString();
    if (std::find_if(kinds.begin(), kinds.end(), [&](const char* k) { return kind == QLatin1String(k); }) ==
        kinds.end())
        return QStringLiteral("unknown input \"%1\" (Click, Text, Value or Focus)").arg(kind);
    if (o.value(QLatin1String("el")).toString().isEmpty())
        return QStringLiteral("an input needs the element's name in \"el\"");
    if (kind == QLatin1String("Text") && !o.value(QLatin1String("v")).isString())
        return QStringLiteral("a Text input needs the text as a string in \"v\"");
    // Only wholeness is checked here, so 12 passes and "12" or 12.5 fails.
    if (kind == QLatin1String("Value") && !isWhole(o.value(QLatin1String("v"))))
        return QStringLiteral("a Value input needs a whole number in \"v\"");
    return {};
}

} // namespace

std::optional<Recording> readRecording(QIODevice& file, QString& error) {
    Recording recording;
    int number = 0;
    bool first = true;
    while (!file.atEnd()) {
        // readLine keeps the newline, and trimmed drops it along with surrounding spaces, so a
        // line of only spaces counts as blank.
        const QByteArray text = file.readLine().trimmed();
        // Counted before the blank test, so the numbers in messages match the file's own lines
        // even after skipped blank ones.
        ++number;
        if (text.isEmpty())
            continue;
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
        QString wrong;
        if (parse.error != QJsonParseError::NoError)
            wrong =
                QStringLiteral("not JSON (%1 at column %2)").arg(parse.errorString()).arg(parse.offset + 1);
        else if (!doc.isObject())
            wrong = QStringLiteral("not a JSON object");
        else
            wrong = check(doc.object(), recording.end);
        if (!wrong.isEmpty()) {
            error = QStringLiteral("line %1: %2").arg(number).arg(wrong);
            return std::nullopt;
        }
        const QJsonObject o = doc.object();
        // check has already made sure this is a whole, non-negative number, so the conversion
        // loses nothing.
        const auto t = static_cast<Millis>(o.value(QLatin1String("t")).toDouble());
        if (first)
            recording.start = t;
        first = false;
        recording.end = t;
        // Only "in" lines are kept as inputs; the other kinds only move start and end.
        if (o.contains(QLatin1String("in")))
            recording.inputs.push_back({t, o.value(QLatin1String("in")).toString(),
                                        o.value(QLatin1String("el")).toString(),
                                        o.value(QLatin1String("v")).toVariant(), number});
    }
    if (first) {
        error = QStringLiteral("line 1: the recording is empty");
        return std::nullopt;
    }
    return recording;
}

bool replayInput(Form& form, const RecordedInput& input, QString& error) {
    Element* element = form.find(input.element);
    if (!element && input.element.endsWith(QLatin1String("(*)"))) {
        // A masked touch: every member then does the same, so any one acts it out.
        const QString family = input.element.chopped(3);
        // Stands in member 0 only when such a member exists; otherwise the lookup fails below.
        if (form.find(family + QStringLiteral("(0)")))
            element = &form.family(family).member(0);
    }
    if (!element) {
        error = QStringLiteral("line %1: no element \"%2\"").arg(input.line).arg(input.element);
        return false;
    }
    // The same rule as for a finger: what a visitor could not reach then, a replay cannot.
    if (!element->reachable()) {
        error = QStringLiteral("line %1: %2 is hidden or covered: a visitor could not reach it")
                    .arg(input.line)
                    .arg(input.element);
        return false;
    }
    // The element itself decides whether it takes this kind and value; a false return is turned
    // into a numbered message.
    if (!element->replay(input.kind, input.value)) {
        error = QStringLiteral("line %1: %2 takes no %3 input like this one")
                    .arg(input.line)
                    .arg(input.element, input.kind);
        return false;
    }
    return true;
}

} // namespace vexa
