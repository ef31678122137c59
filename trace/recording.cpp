#include "trace/recording.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <array>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

constexpr std::array kinds{"Click", "Text", "Value", "Focus", "Directory", "Access", "Call"};
constexpr std::array lineTypes{"ev", "set", "prompt", "in"};

bool isWhole(const QJsonValue& v) {
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}

bool fitsInt(double v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Where a raw control character (U+0000 to U+001F) stands inside a string, from 0, or -1. JSON
// allows them there only escaped, and Qt's reader would take them as they are, a NUL byte
// among them; outside strings it refuses them itself (tabs and returns are only spacing there).
qsizetype rawControlInString(QByteArrayView line) {
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString && static_cast<unsigned char>(c) < 0x20)
            return i;
        if (inString && c == '\\')
            ++i; // the escaped character, a quote included
        else if (c == '"')
            inString = !inString;
    }
    return -1;
}

// What is wrong with one line, or nothing. `first` is the first line's t, or -1 on that line.
QString check(const QJsonObject& o, Millis first, Millis previous) {
    const QJsonValue t = o.value(QLatin1String("t"));
    if (!isWhole(t) || t.toDouble() < 0)
        return QStringLiteral("\"t\" must be a whole number of milliseconds");
    // Compared as doubles, before any conversion: a far larger t does not fit a Millis.
    if (t.toDouble() > static_cast<double>(Recording::latestTime))
        return QStringLiteral("\"t\" is beyond %1 ms").arg(Recording::latestTime);
    const auto ms = static_cast<Millis>(t.toDouble());
    if (ms < previous)
        return QStringLiteral("\"t\" goes back in time");
    if (first >= 0 && ms - first > Recording::longestSpan)
        return QStringLiteral(
            "\"t\" lies more than 7 days after the first line's: a recording covers a week at most");
    int types = 0;
    for (const char* type : lineTypes)
        types += o.contains(QLatin1String(type)) ? 1 : 0;
    if (types != 1)
        return QStringLiteral("a line needs exactly one of \"ev\", \"set\", \"prompt\" or \"in\"");
    if (!o.contains(QLatin1String("in")))
        return {};
    const QString kind = o.value(QLatin1String("in")).toString();
    if (std::find_if(kinds.begin(), kinds.end(), [&](const char* k) { return kind == QLatin1String(k); }) ==
        kinds.end())
        return QStringLiteral("unknown input \"%1\" (Click, Text, Value, Focus, Directory, Access or Call)")
            .arg(kind);
    if (o.value(QLatin1String("el")).toString().isEmpty())
        return QStringLiteral("an input needs the element's name in \"el\"");
    if ((kind == QLatin1String("Text") || kind == QLatin1String("Directory") ||
         kind == QLatin1String("Access") || kind == QLatin1String("Call")) &&
        !o.value(QLatin1String("v")).isString())
        return QStringLiteral("a %1 input needs the text as a string in \"v\"").arg(kind);
    if (kind == QLatin1String("Value") &&
        (!isWhole(o.value(QLatin1String("v"))) || !fitsInt(o.value(QLatin1String("v")).toDouble())))
        return QStringLiteral("a Value input needs a whole number from %1 to %2 in \"v\"")
            .arg(std::numeric_limits<int>::min())
            .arg(std::numeric_limits<int>::max());
    return {};
}

} // namespace

Result<Recording> readRecording(QByteArrayView bytes) {
    Recording recording;
    int number = 0;
    bool first = true;
    // The same few names come again and again: each is held once, shared by its inputs.
    QSet<QString> names;
    const auto held = [&names](const QString& name) { return *names.insert(name); };
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype newline = bytes.indexOf('\n', from);
        const qsizetype end = newline < 0 ? bytes.size() : newline;
        const QByteArrayView line = bytes.sliced(from, end - from);
        from = end + 1;
        ++number;
        if (line.size() > Recording::longestLine) {
            return Failure{
                QStringLiteral("line %1: longer than %2 bytes").arg(number).arg(Recording::longestLine)};
        }
        const QByteArray text = line.trimmed().toByteArray();
        if (text.isEmpty())
            continue;
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
        QString wrong;
        if (const qsizetype at = rawControlInString(text); at >= 0)
            wrong = QStringLiteral(
                        "a raw control character (0x%1) in a string at column %2; JSON writes it escaped")
                        .arg(uint(static_cast<unsigned char>(text[at])), 2, 16, QLatin1Char('0'))
                        .arg(at + 1);
        else if (parse.error != QJsonParseError::NoError)
            wrong =
                QStringLiteral("not JSON (%1 at column %2)").arg(parse.errorString()).arg(parse.offset + 1);
        else if (!doc.isObject())
            wrong = QStringLiteral("not a JSON object");
        else
            wrong = check(doc.object(), first ? -1 : recording.start, recording.end);
        if (!wrong.isEmpty()) {
            return Failure{QStringLiteral("line %1: %2").arg(number).arg(wrong)};
        }
        const QJsonObject o = doc.object();
        const auto t = static_cast<Millis>(o.value(QLatin1String("t")).toDouble());
        if (first)
            recording.start = t;
        first = false;
        recording.end = t;
        if (o.contains(QLatin1String("in"))) {
            const QString kind = o.value(QLatin1String("in")).toString();
            const QJsonValue v = o.value(QLatin1String("v"));
            // A value is handed on as the int the scroll bar takes, checked above to fit one.
            const QVariant value =
                kind == QLatin1String("Value") ? QVariant(static_cast<int>(v.toDouble())) : v.toVariant();
            recording.inputs.push_back(
                {t, held(kind), held(o.value(QLatin1String("el")).toString()), value, number});
        }
    }
    if (first) {
        return Failure{QStringLiteral("line 1: the recording is empty")};
    }
    return recording;
}

} // namespace vexa
